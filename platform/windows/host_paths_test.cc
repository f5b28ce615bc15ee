// The host paths the journal holds on Windows: the DOS path that reaches a
// host path through the drives as they are mapped now, the folder of a host
// path, and the host's own names for a DOS path.
#include "platform/windows/host_paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host.h"
#include "platform/windows/wide_text.h"
#include "testsupport/drive_sandbox.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct DosPathCase {
  const char* hostRest;  // below the sandbox, "" for the sandbox itself
  const char* mappedC;   // SIFTER_DRIVE_C below the sandbox, nullptr: unmapped
  const char* mappedD;   // SIFTER_DRIVE_D below the sandbox, nullptr: unmapped
  const char* dos;       // "<root>" stands for the sandbox's path on its own drive
};

TEST(DosPathOfHostPathTest, TheDeepestMappingElseTheOwnDriveElseNone) {
  testsupport::DriveSandbox box;
  fs::create_directories(fs::path(box.Host("bbs/c/VBBS/DATA")));
  // The sandbox's own drive (Z: under Wine): its letter and the rest.
  const std::string root = box.root();
  const std::string letter = root.substr(0, 1);
  const std::string rest = root.substr(2);
  const DosPathCase cases[] = {
      {"bbs\\c\\VBBS\\DATA", "bbs\\c", nullptr, "C:\\VBBS\\DATA"},
      {"bbs\\c\\VBBS\\DATA\\USERFILE.DAT", "bbs\\c", nullptr, "C:\\VBBS\\DATA\\USERFILE.DAT"},
      {"bbs\\c", "bbs\\c", nullptr, "C:\\"},
      // The deeper of two mappings that hold it wins.
      {"bbs\\c\\VBBS\\DATA", "bbs", "bbs\\c\\VBBS", "D:\\DATA"},
      // Held by no mapping: the path's own drive.
      {"bbs\\other", "bbs\\c", nullptr, "<root>\\bbs\\other"},
      {"", nullptr, nullptr, "<root>"},
  };
  for (const DosPathCase& c : cases) {
    SCOPED_TRACE(c.hostRest);
    if (c.mappedC)
      box.MapDrive('C', box.Host(c.mappedC));
    else
      box.UnmapDrive('C');
    if (c.mappedD)
      box.MapDrive('D', box.Host(c.mappedD));
    else
      box.UnmapDrive('D');
    std::string host = *c.hostRest ? root + "\\" + c.hostRest : root;
    std::string expected = c.dos;
    if (expected.starts_with("<root>")) expected = letter + ":" + rest + expected.substr(6);
    EXPECT_EQ(DosPathOfHostPath(host), expected);
  }
  box.UnmapDrive('C');
  box.UnmapDrive('D');
  // The path's own letter mapped to a folder elsewhere: no DOS path reaches it.
  box.MapDrive(letter[0], box.Host("bbs\\c"));
  EXPECT_EQ(DosPathOfHostPath(root + "\\bbs\\other"), "");
  box.UnmapDrive(letter[0]);
  // Not a full path on a drive.
  for (const char* host : {"", "bbs\\other", "\\bbs", "/memory/C/VBBS", "\\\\server\\share\\x"}) {
    EXPECT_EQ(DosPathOfHostPath(host), "") << host;
  }
}

// A host path read back from a journal is taken only as the run's own
// lookups write one: full, from a drive or a share, with no empty, "." or
// ".." part and no stream.
TEST(PlainHostPathTest, OnlyFullPathsWithoutStepsBack) {
  for (const char* plain :
       {"C:\\", "C:\\DOSBox\\c\\VBBS\\DATA", "z:/tmp/x/USERFILE.DAT", "\\\\server\\share\\bbs"}) {
    EXPECT_TRUE(IsPlainHostPath(plain)) << plain;
  }
  for (const char* other :
       {"", "DATA", "C:DATA", "\\DATA", "C:\\bbs\\DATA\\..\\..\\..\\victim", "C:\\bbs\\.\\x",
        "C:\\bbs\\\\x", "C:\\bbs\\", "C:\\bbs\\USERFILE.DAT:evil", "\\\\?\\C:\\bbs"}) {
    EXPECT_FALSE(IsPlainHostPath(other)) << other;
  }
  EXPECT_TRUE(SameHostPath("C:\\DOSBox\\VBBS", "c:\\dosbox\\vbbs"));
  EXPECT_FALSE(SameHostPath("C:\\DOSBox\\VBBS", "C:\\DOSBox\\VBBS2"));
  EXPECT_EQ(HostNameOf("C:\\bbs\\userfile.dat"), "userfile.dat");
}

// One folder however the sysop typed it: the drive letter in either case,
// "/" for "\\", a separator doubled or left at the end.
TEST(SameHostPathTest, OneFolderHoweverItIsWritten) {
  for (const char* same : {"c:\\dosbox\\c\\vbbs", "C:\\DOSBox\\c\\VBBS\\", "C:/DOSBox/c/VBBS",
                           "C:\\DOSBox\\\\c\\VBBS"}) {
    EXPECT_TRUE(SameHostPath(same, "C:\\DOSBox\\c\\VBBS")) << same;
  }
  for (const char* other : {"D:\\DOSBox\\c\\VBBS", "C:\\DOSBox\\c\\VBBS2", "C:\\DOSBox\\c"}) {
    EXPECT_FALSE(SameHostPath(other, "C:\\DOSBox\\c\\VBBS")) << other;
  }
}

TEST(OneSeparatorPathTest, TheHostsSeparatorOnceBetweenParts) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:/DOSBox/c\\VBBS", "C:\\DOSBox\\c\\VBBS"},
      {"C:\\journal\\\\", "C:\\journal"},
      {"C:\\", "C:\\"},
      {"C:/", "C:\\"},
      {"\\\\server\\share\\\\bbs", "\\\\server\\share\\bbs"},
  };
  for (const auto& [given, written] : cases) EXPECT_EQ(OneSeparatorPath(given), written) << given;
  EXPECT_EQ(HostPathIn("C:\\journal\\", "run.journal"), "C:\\journal\\run.journal");
  EXPECT_EQ(HostPathIn("C:\\", "run.journal"), "C:\\run.journal");
  EXPECT_EQ(HostPathIn("C:/new/c", "VBBS\\DATA"), "C:\\new\\c\\VBBS\\DATA");
}

TEST(HostFolderOfTest, TheFolderAsTheWorkingFolderIsWritten) {
  EXPECT_EQ(HostFolderOf("C:\\DOSBox\\c\\VBBS\\SYSPATHS.CFG"), "C:\\DOSBox\\c\\VBBS");
  EXPECT_EQ(HostFolderOf("C:\\SYSPATHS.CFG"), "C:\\");
  EXPECT_EQ(HostFolderOf("Z:/tmp/x"), "Z:/tmp");
  EXPECT_EQ(HostFolderOf("SYSPATHS.CFG"), "");
}

// The host's own names: two spellings of one folder give one host path,
// which is the working folder's when sifter-undo runs there.
TEST(HostPathOfTest, GivesTheHostsOwnNamesForWhatExists) {
  testsupport::DriveSandbox box;
  fs::create_directories(fs::path(box.Host("Bbs\\c\\VBBS")));
  std::ofstream(fs::path(box.Host("Bbs\\c\\VBBS\\SysPaths.Cfg"))) << "x";
  box.MapDrive('C', box.Host("bbs\\C"));
  std::string expectedFolder = box.root() + "\\Bbs\\c\\VBBS";
  std::wstring host;
  ASSERT_EQ(HostPathOf("c:\\vbbs\\syspaths.cfg", &host), 0);
  EXPECT_EQ(WideToUtf8(host), expectedFolder + "\\SysPaths.Cfg");
  // A last component that does not exist keeps its name as written.
  ASSERT_EQ(HostPathOf("C:\\VBBS\\new.log", &host), 0);
  EXPECT_EQ(WideToUtf8(host), expectedFolder + "\\new.log");
  EXPECT_EQ(HostPathOf("Q:\\x", &host) == 0, (GetLogicalDrives() & (1u << ('Q' - 'A'))) != 0);

  box.Enter(box.Host("BBS\\C\\vbbs"));
  EXPECT_EQ(HostWorkingFolder(), expectedFolder);
  EXPECT_EQ(HostFolderOf(expectedFolder + "\\SysPaths.Cfg"), HostWorkingFolder());
}

// set SIFTER_DRIVE_C="C:\DOSBox\c" keeps the quotes in the value: they are
// taken off, for the drive and for the setting the preview's command shows.
TEST(DriveSettingTest, AValueInQuotesHasThemTakenOff) {
  testsupport::DriveSandbox box;
  fs::create_directories(fs::path(box.Host("bbs\\c\\VBBS")));
  // As set SIFTER_DRIVE_C="..." && leaves it: with the blank before &&.
  box.MapDrive('C', "\"" + box.Host("bbs\\c") + "\" ");
  std::wstring host;
  ASSERT_EQ(HostPathOf("C:\\VBBS", &host), 0);
  EXPECT_EQ(WideToUtf8(host), box.root() + "\\bbs\\c\\VBBS");
  bool found = false;
  for (const HostDriveSetting& setting : HostDriveSettings()) {
    if (setting.name != "SIFTER_DRIVE_C") continue;
    found = true;
    EXPECT_EQ(setting.value, box.Host("bbs\\c"));
  }
  EXPECT_TRUE(found);
  box.MapDrive('C', "\"" + box.Host("bbs\\c"));  // a lone quote is no pair
  if (HostPathOf("C:\\VBBS", &host) == 0) {
    EXPECT_NE(WideToUtf8(host), box.root() + "\\bbs\\c\\VBBS");
  }
}

}  // namespace
}  // namespace platform
