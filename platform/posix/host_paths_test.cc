/*
 * Checks how the drive table is built from the environment and the host's current directory, and
 * how DOS paths are then resolved to host paths. The fixtures lay out folders in a sandbox, map
 * drives onto them and enter a directory; a table is a snapshot, so mapping and entering come
 * before the read that should see them. Most lookups go through a table built afresh, while one
 * test uses the kept table to prove that it notices changed variables. The last tests cover the
 * plain string helpers for host paths and touch no files.
 */
#include "platform/posix/host_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/posix/host_paths_testing.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/scoped_variable.h"

namespace platform {
namespace {

using testsupport::DriveSandbox;

// C: is the sandbox's c/, D: its c/bbs/ (nested inside C:).
class DriveTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.MakeDirectory("c/bbs/data");
    box.MakeDirectory("elsewhere");
    box.MapDrive('C', box.Host("c"));
    box.MapDrive('D', box.Host("c/bbs"));
  }
  std::string CurrentDirectoryOf(char drive) {
    std::string directory = "unset";
    return DriveCurrentDirectory(ReadDriveTable(), drive, &directory) ? directory : "<none>";
  }
  DriveSandbox box;
};

TEST_F(DriveTableTest, DeepestRootHoldingTheHostDirectoryIsCurrent) {
  // This directory lies under both C: (c) and D: (c/bbs). D: wins as the deeper root, and what is
  // left below it is "data".
  box.Enter(box.Host("c/bbs/data"));
  DriveTable drives = ReadDriveTable();
  EXPECT_EQ(drives.currentDrive, 'D');
  EXPECT_EQ(CurrentDirectoryOf('D'), "data");
  EXPECT_EQ(CurrentDirectoryOf('d'), "data");
  EXPECT_EQ(CurrentDirectoryOf('C'), "");  // not current: its root
  EXPECT_EQ(CurrentDirectoryOf('Z'), "");

  box.Enter(box.Host("c"));
  EXPECT_EQ(ReadDriveTable().currentDrive, 'C');
  EXPECT_EQ(CurrentDirectoryOf('C'), "");
}

TEST_F(DriveTableTest, OutsideEveryRootTheCurrentDriveIsZ) {
  box.Enter(box.Host("elsewhere"));
  EXPECT_EQ(ReadDriveTable().currentDrive, 'Z');
  // The root of Z: is "/", so dropping the first slash and turning the others round gives the DOS
  // form: /tmp/box/elsewhere would become tmp\box\elsewhere.
  std::string expected = box.Host("elsewhere").substr(1);
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(CurrentDirectoryOf('Z'), expected);
  EXPECT_EQ(CurrentDirectoryOf('E'), "<none>");  // unmapped
}

TEST_F(DriveTableTest, EqualRootsGoToTheEarlierLetter) {
  // D:, F: and B: now share one root. B: is mapped last yet must win, so the letter decides and
  // not the order of mapping.
  box.MapDrive('F', box.Host("c/bbs"));
  box.MapDrive('B', box.Host("c/bbs"));
  box.Enter(box.Host("c/bbs"));
  EXPECT_EQ(ReadDriveTable().currentDrive, 'B');
}

TEST_F(DriveTableTest, RelativeValuesAreTakenFromTheHostDirectory) {
  box.Enter(box.root());
  box.MapDrive('C', "c/bbs/../bbs");
  box.MapDrive('D', "");  // set but empty: unmapped
  DriveTable drives = ReadDriveTable();
  EXPECT_EQ(drives.roots['C' - 'A'], box.Host("c/bbs"));
  EXPECT_EQ(drives.roots['D' - 'A'], "");
}

TEST_F(DriveTableTest, ZIsAlwaysTheHostRoot) {
  box.MapDrive('Z', box.Host("c"));
  EXPECT_EQ(ReadDriveTable().roots['Z' - 'A'], "/");
}

TEST_F(DriveTableTest, RootThroughASymbolicLinkStillHoldsTheHostDirectory) {
  ASSERT_EQ(symlink(box.Host("c").c_str(), box.Host("link").c_str()), 0);
  box.MapDrive('C', box.Host("link"));
  // D: still points at c/bbs, a deeper root than the link, and would otherwise become the current
  // drive.
  box.UnmapDrive('D');
  box.Enter(box.Host("c/bbs"));
  EXPECT_EQ(ReadDriveTable().currentDrive, 'C');
  EXPECT_EQ(CurrentDirectoryOf('C'), "bbs");
}

TEST_F(DriveTableTest, RemovedHostDirectoryLeavesRelativePathsUnresolved) {
  box.MakeDirectory("c/gone");
  box.Enter(box.Host("c/gone"));
  // The process still stands in the removed directory, so the host can no longer name it. Relative
  // paths then fail with 3, while a path with drive and root needs no current directory and still
  // resolves.
  ASSERT_EQ(rmdir(box.Host("c/gone").c_str()), 0);
  DriveTable drives = ReadDriveTable();
  EXPECT_EQ(CurrentDirectoryOf('Z'), "<none>");
  std::string host;
  EXPECT_EQ(ToHostPath(drives, "USERFILE.DAT", Lookup::kExisting, &host), 3);
  EXPECT_EQ(ToHostPath(drives, "C:\\BBS", Lookup::kExisting, &host), 0);
  EXPECT_EQ(host, box.Host("c/bbs"));
}

// Resolving on the host, C: mapped to the sandbox's c/.
class ToHostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mixed-case names make the upper-case and lower-case paths in the tests miss the exact
    // match and take the case-insensitive one.
    box.MakeDirectory("c/Vbbs/Data");
    box.WriteFile("c/Vbbs/Data/UserFile.dat", "x");
    // Lies beside c/, so a lookup that climbed out of C: would find it and return 0 instead of 2.
    box.WriteFile("secret.dat", "outside the drive");
    box.MapDrive('C', box.Host("c"));
  }
  int Resolve(const std::string& dosPath, Lookup lookup = Lookup::kExisting) {
    // Cleared so that a path left by an earlier lookup can't satisfy a later expectation.
    host = "";
    return ToHostPath(ReadDriveTable(), dosPath, lookup, &host);
  }
  DriveSandbox box;
  std::string host;
};

TEST_F(ToHostPathTest, ComponentsMatchIgnoringCase) {
  ASSERT_EQ(Resolve("C:\\VBBS\\DATA\\USERFILE.DAT"), 0);
  EXPECT_EQ(host, box.Host("c/Vbbs/Data/UserFile.dat"));
  ASSERT_EQ(Resolve("c:/vbbs/data/"), 0);
  EXPECT_EQ(host, box.Host("c/Vbbs/Data"));
  ASSERT_EQ(Resolve("C:\\"), 0);
  EXPECT_EQ(host, box.Host("c"));
}

TEST_F(ToHostPathTest, ExactMatchFirstElseFirstInByteOrder) {
  // The four names differ only in case, so the test needs a host file system that keeps them
  // apart.
  for (const char* name : {"data.dat", "Data.dat", "DATA.dat", "dATA.DAT"}) {
    box.WriteFile(std::string("c/") + name, name);
  }
  ASSERT_EQ(Resolve("C:\\Data.dat"), 0);
  EXPECT_EQ(host, box.Host("c/Data.dat"));
  ASSERT_EQ(Resolve("C:\\DATA.DAT"), 0);
  EXPECT_EQ(host, box.Host("c/DATA.dat"));  // "DATA.dat" < "Data.dat" < "dATA.DAT" < "data.dat"
}

TEST_F(ToHostPathTest, CreatedNameReplacesACaseInsensitiveMatchOrIsKeptAsWritten) {
  // Creating SIFTER.LOG must land on this file; a second file differing only in case would make
  // later lookups ambiguous.
  box.WriteFile("c/Vbbs/Data/sifter.log", "old");
  ASSERT_EQ(Resolve("C:\\VBBS\\DATA\\SIFTER.LOG", Lookup::kCreate), 0);
  EXPECT_EQ(host, box.Host("c/Vbbs/Data/sifter.log"));
  ASSERT_EQ(Resolve("C:\\VBBS\\DATA\\NEW.Log", Lookup::kCreate), 0);
  EXPECT_EQ(host, box.Host("c/Vbbs/Data/NEW.Log"));
}

TEST_F(ToHostPathTest, DotDotNeverLeavesTheDrive) {
  // A ".." at the drive's root is dropped, so this becomes C:\SECRET.DAT, which c/ does not hold.
  EXPECT_EQ(Resolve("C:\\..\\SECRET.DAT"), 2);
  EXPECT_EQ(Resolve("C:\\VBBS\\..\\..\\..\\secret.dat"), 2);
  ASSERT_EQ(Resolve("C:\\VBBS\\..\\..\\VBBS\\DATA\\USERFILE.DAT"), 0);
  EXPECT_EQ(host, box.Host("c/Vbbs/Data/UserFile.dat"));
  ASSERT_EQ(Resolve("C:\\..\\SECRET.DAT", Lookup::kCreate), 0);
  EXPECT_EQ(host, box.Host("c/SECRET.DAT"));
}

TEST_F(ToHostPathTest, RelativePathsStartInTheCurrentDirectory) {
  box.Enter(box.Host("c/Vbbs"));
  ASSERT_EQ(Resolve("data\\userfile.dat"), 0);
  EXPECT_EQ(host, box.Host("c/Vbbs/Data/UserFile.dat"));
  // Without a backslash after the colon the path starts in C:'s current directory, Vbbs; the next
  // path, with a backslash but no drive, starts at the current drive's root.
  ASSERT_EQ(Resolve("C:DATA\\USERFILE.DAT"), 0);
  EXPECT_EQ(host, box.Host("c/Vbbs/Data/UserFile.dat"));
  ASSERT_EQ(Resolve("\\VBBS"), 0);
  EXPECT_EQ(host, box.Host("c/Vbbs"));
}

TEST_F(ToHostPathTest, MissingFileIsTwoAndEveryBrokenPathThree) {
  box.MapDrive('M', box.Host("no-such-root"));
  box.MapDrive('F', box.Host("secret.dat"));  // a file as a drive's root
  // The expected results for the two lookup modes. They differ only where the directory exists and
  // just the last name is absent: 2 for an existing file, 0 for one to be created.
  struct Case {
    const char* path;
    int existing;
    int create;
  } cases[] = {
      {"C:\\VBBS\\DATA\\MISSING.DAT", 2, 0},
      {"C:\\VBBS\\NODIR\\USERFILE.DAT", 3, 3},
      {"C:\\VBBS\\DATA\\USERFILE.DAT\\X", 3, 3},  // through a regular file
      {"E:\\USERFILE.DAT", 3, 3},                 // unmapped
      {"M:\\USERFILE.DAT", 3, 3},                 // root missing
      {"M:\\", 3, 3},
      {"F:\\X", 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.path), c.existing) << c.path;
    EXPECT_EQ(Resolve(c.path, Lookup::kCreate), c.create) << c.path;
  }
}

// A file found by a relative name and then named in full is the same file,
// also when a sibling folder differs from the current one only in case.
TEST_F(ToHostPathTest, TheCurrentDirectoryKeepsItsHostSpelling) {
  box.MakeDirectory("c/vbbs");
  box.MakeDirectory("c/VBBS");
  box.WriteFile("c/vbbs/SYSPATHS.CFG", "x");
  box.Enter(box.Host("c/vbbs"));
  ASSERT_EQ(Resolve("SYSPATHS.CFG"), 0);
  EXPECT_EQ(host, box.Host("c/vbbs/SYSPATHS.CFG"));
  // VBBS matches the sibling c/VBBS exactly, but the path names the current directory, so the
  // spelling c/vbbs must win over the exact match.
  ASSERT_EQ(Resolve("C:\\VBBS\\SYSPATHS.CFG"), 0);
  EXPECT_EQ(host, box.Host("c/vbbs/SYSPATHS.CFG"));
  ASSERT_EQ(Resolve("C:\\VBBS"), 0);
  EXPECT_EQ(host, box.Host("c/vbbs"));
}

// The resolved roots are remembered between calls: a root made after the
// first look, or a variable given a new value, must still be seen at once.
TEST_F(ToHostPathTest, RootsMadeOrRemappedLaterAreSeenAtOnce) {
  box.MapDrive('M', box.Host("made-later"));
  EXPECT_EQ(Resolve("M:\\FILE.DAT"), 3);
  // The variable keeps its value here, so a remembered failure for this root would go unnoticed
  // unless the root is looked for again.
  box.MakeDirectory("made-later");
  box.WriteFile("made-later/FILE.DAT", "x");
  ASSERT_EQ(Resolve("M:\\FILE.DAT"), 0);
  EXPECT_EQ(host, box.Host("made-later/FILE.DAT"));
  box.MakeDirectory("other");
  box.WriteFile("other/FILE.DAT", "y");
  box.MapDrive('M', box.Host("other"));
  ASSERT_EQ(Resolve("m:\\file.dat"), 0);
  EXPECT_EQ(host, box.Host("other/FILE.DAT"));
}

// The drive variables are looked for again only when the environment's
// entries have moved. Each way the process can change them must still be
// seen at the next lookup, also the one that leaves as many entries as
// there were (the last one removed, a drive variable added).
TEST_F(ToHostPathTest, EveryChangeOfTheDriveVariablesIsSeenAtTheNextLookup) {
  for (const char* folder : {"a", "b", "n"}) {
    box.MakeDirectory(folder);
    box.WriteFile(std::string(folder) + "/FILE.DAT", folder);
  }
  // Uses CurrentDriveTable, unlike Resolve, because the reuse of the kept table is what is tested
  // here.
  auto found = [](const std::string& dosPath) {
    std::string hostPath;
    int error = ToHostPath(CurrentDriveTable(), dosPath, Lookup::kExisting, &hostPath);
    return error == 0 ? hostPath : "error " + std::to_string(error);
  };
  // Set before M: so that removing it later can shift M:'s entry in the environment while its
  // value stays the same.
  testsupport::ScopedVariable before("SIFTER_TEST_BEFORE", "1");
  box.MapDrive('M', box.Host("a"));
  EXPECT_EQ(found("M:\\FILE.DAT"), box.Host("a/FILE.DAT"));
  box.MapDrive('M', box.Host("b"));
  EXPECT_EQ(found("M:\\FILE.DAT"), box.Host("b/FILE.DAT")) << "a value replaced";
  before.Unset();
  EXPECT_EQ(found("M:\\FILE.DAT"), box.Host("b/FILE.DAT")) << "moved down over a removed one";
  testsupport::ScopedVariable last("SIFTER_TEST_LAST", "1");
  // This lookup makes the kept table match the environment with SIFTER_TEST_LAST in it. One
  // variable then goes and one comes, so a check of the entry count alone would see no change.
  EXPECT_EQ(found("N:\\FILE.DAT"), "error 3");
  last.Unset();
  box.MapDrive('N', box.Host("n"));
  EXPECT_EQ(found("N:\\FILE.DAT"), box.Host("n/FILE.DAT")) << "as many entries as before";
  box.UnmapDrive('M');
  EXPECT_EQ(found("M:\\FILE.DAT"), "error 3") << "a variable removed";
}

TEST_F(ToHostPathTest, TooLongComponentIsPathNotFound) {
  EXPECT_EQ(Resolve("C:\\" + std::string(300, 'A') + "\\X"), 3);
  // Even as the last component, a name the host refuses as too long gives 3, not the 2 of an
  // absent file.
  EXPECT_EQ(Resolve("C:\\" + std::string(300, 'A')), 3);
}

// A host path read back from a journal is taken only as the run's own
// lookups write one: full, with no empty, "." or ".." part.
TEST(PlainHostPathTest, OnlyFullPathsWithoutStepsBack) {
  // Only parts that are exactly "." or ".." are refused; "..x" and ".y" are ordinary names.
  for (const char* plain : {"/", "/srv/bbs/DATA", "/srv/bbs/DATA/USERFILE.DAT", "/a b/..x/.y"}) {
    EXPECT_TRUE(IsPlainHostPath(plain)) << plain;
  }
  for (const char* other : {"", "DATA", "./DATA", "/srv/bbs/DATA/../../../victim", "/srv/./bbs",
                            "/srv//bbs", "/srv/bbs/", "/srv/bbs/..", "/srv/bbs/."}) {
    EXPECT_FALSE(IsPlainHostPath(other)) << other;
  }
  // The length of 11 keeps the zero byte inside the string: 8 bytes of path, the zero, then "/x".
  // A host call would stop at the zero and act on /srv/bbs.
  EXPECT_FALSE(IsPlainHostPath(std::string("/srv/bbs\0/x", 11)));
  EXPECT_TRUE(SameHostPath("/srv/bbs", "/srv/bbs"));
  // Host paths compare by exact bytes, unlike the DOS lookup.
  EXPECT_FALSE(SameHostPath("/srv/bbs", "/srv/BBS"));
  EXPECT_EQ(HostNameOf("/srv/bbs/userfile.dat"), "userfile.dat");
  EXPECT_EQ(HostNameOf("/"), "");
}

TEST(OneSeparatorPathTest, OneSlashBetweenParts) {
  EXPECT_EQ(OneSeparatorPath("/srv//bbs/"), "/srv/bbs");
  EXPECT_EQ(OneSeparatorPath("/"), "/");
  // A backslash is a POSIX name's own byte.
  EXPECT_EQ(OneSeparatorPath("/srv/b\\\\bs"), "/srv/b\\\\bs");
  // The folder may or may not end in a slash; the join yields one separator either way, also for
  // the root.
  EXPECT_EQ(HostPathIn("/state/sifter/", "run.journal"), "/state/sifter/run.journal");
  EXPECT_EQ(HostPathIn("/", "run.journal"), "/run.journal");
}

}  // namespace
}  // namespace platform
