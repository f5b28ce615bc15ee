// Symbolic links that another user could have planted to aim Sifter's
// writes. Run as root on a BBS whose folders others can write, sifter
// would follow a link at SIFTER.LOG and overwrite its target (a root-only
// file), keep that file's bytes in its journal as "the log before", and
// sifter-undo would write them back through the link. A link on the way
// to a file Sifter changes is followed only when it and its folder belong
// to the user running it or to root and no one else can write the folder;
// otherwise sifter stops with 5 before it changes anything, the hint names
// the link, its owner and the folder's mode, and sifter-preview foresees
// the stop. A sysop's own link in a folder only the sysop can write is
// followed as before.
//
// The links are planted as another user with lchown, which needs root:
// without it the tests are skipped (CI runs as root).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/e2e/sifter_e2e.h"

namespace e2e {
namespace {

constexpr uid_t kOtherUser = 12345;

#define SKIP_UNLESS_ROOT()                                                                  \
  if (geteuid() != 0) {                                                                     \
    GTEST_SKIP() << "needs root: the links are planted as another user (uid " << kOtherUser \
                 << ") with lchown";                                                        \
  }

// Users 2 and 4 of six are selected by the default options, with mail in
// both files, and a log of the run before.
BbsFixture LinkBbs(uint32_t seed) {
  BbsFixture bbs = MakeBbs(6, seed);
  for (int n : {2, 4}) {
    MakeCandidate(bbs.users[static_cast<size_t>(n - 1)]);
    bbs.email.push_back(MakeMail(bbs, n));
    bbs.oneline.push_back(MakeMail(bbs, n));
  }
  bbs.oldLog = "the log of the run before\r\n";
  return bbs;
}

// Replaces path by a symbolic link to target, owned by owner.
void PlantLink(const fs::path& path, const fs::path& target, uid_t owner) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
  fs::create_symlink(target, path);
  ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
}

std::string Mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

std::string Unfolded(std::string text) {
  for (size_t at; (at = text.find("\n    ")) != std::string::npos;) text.replace(at, 5, " ");
  return text;
}

struct LinkCase {
  const char* name;
  const char* file;   // the fixture's file the link takes the place of
  uid_t linkOwner;    // of the link
  mode_t folderMode;  // of the folder holding it (root's)
  uid_t folderOwner;
  const char* stop;  // the run-time error line
};

class UntrustedLinkTest : public testing::TestWithParam<LinkCase> {};

// The link's target is a file outside the BBS that a purge writing through
// the link would change: for SIFTER.LOG a root-only file, for the others a
// copy of the file in its place.
TEST_P(UntrustedLinkTest, StopsWithFiveBeforeAnyChangeAndThePreviewForeseesIt) {
  SKIP_UNLESS_ROOT();
  const LinkCase& c = GetParam();
  Sandbox box;
  box.bbs = LinkBbs(31);
  box.Write();
  fs::path place = box.Host(c.file);
  fs::path folder = place.parent_path();
  fs::path target = box.root() / "target";
  WriteBytes(target,
             c.file == std::string("SIFTER.LOG") ? "root's own secret\n" : ReadBytes(place));
  chmod(target.c_str(), 0600);
  PlantLink(place, target, c.linkOwner);
  ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
  ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
  const auto before = ReadTree(box.root());
  const std::string reason = place.string() + " is a symbolic link of user " +
                             std::to_string(c.linkOwner) + (c.linkOwner == 0 ? " (root)" : "") +
                             " in " + folder.string() + " (mode " + Mode(c.folderMode) +
                             ", of user " + std::to_string(c.folderOwner) +
                             (c.folderOwner == 0 ? " (root)" : "") + "): it is not followed";

  RunResult preview =
      RunProgram({SIFTER_PREVIEW_PROGRAM, {}, box.CurrentDir(), box.environment, {}, 20});
  EXPECT_EQ(preview.exitCode, 5) << preview.out;
  EXPECT_NE(Unfolded(preview.out)
                .find("*** Error: sifter stops at its start: " + std::string(c.stop) + " "),
            std::string::npos)
      << preview.out;
  EXPECT_NE(Unfolded(preview.out).find(reason), std::string::npos) << preview.out;

  RunResult run = box.Run({});
  EXPECT_EQ(run.exitCode, 5) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - std::string(c.stop).size() - 2),
            std::string(c.stop) + "\r\n");
  EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
  // Nothing changed, the target least of all; no journal holds its bytes.
  EXPECT_EQ(ReadTree(box.root()), before);
  EXPECT_TRUE(box.JournalRuns().empty());
}

INSTANTIATE_TEST_SUITE_P(Places, UntrustedLinkTest,
                         testing::Values(
                             // Another user's link at the log, in a data folder anyone can write.
                             LinkCase{"LogByAnotherUser", "SIFTER.LOG", kOtherUser, 0777, 0,
                                      "Runtime error 005 at 1100:0020."},
                             // root's own link, but in a folder others can write: anyone could
                             // have put it there, or can swap it.
                             LinkCase{"RootsLinkInAFolderOthersWrite", "SIFTER.LOG", 0, 0777, 0,
                                      "Runtime error 005 at 1100:0020."},
                             // Another user's link in root's own folder.
                             LinkCase{"AnotherUsersLinkInRootsFolder", "EMAIL.DAT", kOtherUser,
                                      0755, 0, "Runtime error 005 at 1300:0010."},
                             // A folder of another user's, group-writable.
                             LinkCase{"VoteFileInAnotherUsersFolder", "VOTE2.DAT", 0, 0775,
                                      kOtherUser, "Runtime error 005 at 1600:0010."},
                             LinkCase{"UserFile", "USERFILE.DAT", kOtherUser, 0777, 0,
                                      "Runtime error 005 at 1200:0010."}),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                           return std::string(info.param.name);
                         });

// A link that stands for a folder on the way: the data folder itself,
// planted by another user in a folder anyone can write.
TEST(UntrustedLinkTest, ALinkForAFolderOnTheWayStopsTheRunToo) {
  SKIP_UNLESS_ROOT();
  Sandbox box;
  box.bbs = LinkBbs(32);
  box.Write();
  fs::path data = box.Host("USERFILE.DAT").parent_path();
  fs::path elsewhere = box.root() / "elsewhere";
  fs::copy(data, elsewhere, fs::copy_options::recursive);
  PlantLink(data, elsewhere, kOtherUser);
  chmod(data.parent_path().c_str(), 0777);
  const auto before = ReadTree(box.root());
  RunResult run = box.Run({});
  EXPECT_EQ(run.exitCode, 5) << run.out;
  EXPECT_NE(run.out.find("Runtime error 005 at 1100:0020."), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(data.string() + " is a symbolic link of user 12345 in " +
                         data.parent_path().string() + " (mode 0777"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadTree(box.root()), before);
}

// The sysop's own links, in folders only the sysop can write, are followed:
// the data folder moved elsewhere and a link in its place, EMAIL.DAT a
// link to the file kept in another folder.
TEST(UntrustedLinkTest, TheSysopsOwnLinksAreFollowed) {
  SKIP_UNLESS_ROOT();
  Sandbox box;
  box.bbs = LinkBbs(33);
  box.Write();
  auto purged = box.TreeAfterPass({2, 4});
  fs::path mail = box.Host("EMAIL.DAT");
  fs::path kept = box.root() / "kept" / "EMAIL.DAT";
  fs::create_directories(kept.parent_path());
  fs::rename(mail, kept);
  PlantLink(mail, kept, 0);
  ASSERT_EQ(chmod(mail.parent_path().c_str(), 0755), 0);
  RunResult run = box.Run({});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err, EndedRunSummary(box, 2));
  EXPECT_EQ(ReadBytes(kept), purged.at(TreeKey(box.root(), mail)));
  // And the undo writes through them as well.
  RunResult undo = box.Undo({"last"});
  EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
  EXPECT_EQ(ReadBytes(kept), FileBytes(box.bbs, "EMAIL.DAT"));
}

// After a run, another user plants links where sifter-undo will write: at
// the log and at USERFILE.DAT. The undo writes through neither (each is an
// error, 5) and restores the rest.
TEST(UntrustedLinkTest, SifterUndoWritesThroughNoLinkAnotherUserPlanted) {
  SKIP_UNLESS_ROOT();
  Sandbox box;
  box.bbs = LinkBbs(34);
  box.Write();
  ASSERT_EQ(box.Run({}).exitCode, 0);
  fs::path data = box.Host("USERFILE.DAT").parent_path();
  chmod(data.c_str(), 0777);
  fs::path secret = box.root() / "secret";
  WriteBytes(secret, "root's own secret\n");
  fs::path users = box.root() / "users";
  WriteBytes(users, ReadBytes(box.Host("USERFILE.DAT")));
  PlantLink(box.Host("SIFTER.LOG"), secret, kOtherUser);
  PlantLink(box.Host("USERFILE.DAT"), users, kOtherUser);
  const std::string usersBefore = ReadBytes(users);
  RunResult undo = box.Undo({"last"});
  EXPECT_EQ(undo.exitCode, 1) << undo.out;
  EXPECT_NE(undo.out.find("error: can't open USERFILE.DAT ("), std::string::npos) << undo.out;
  EXPECT_NE(undo.out.find("access denied (5)"), std::string::npos) << undo.out;
  EXPECT_EQ(ReadBytes(secret), "root's own secret\n");
  EXPECT_EQ(ReadBytes(users), usersBefore);
}

// The journal's folder below a link another user planted in a folder
// anyone can write: sifter keeps no journal there and stops, before the
// first change, as for any journal it can't keep.
TEST(UntrustedLinkTest, TheJournalIsKeptBelowNoLinkAnotherUserPlanted) {
  SKIP_UNLESS_ROOT();
  Sandbox box;
  box.bbs = LinkBbs(35);
  box.Write();
  fs::path shared = box.journal.path / "shared";
  fs::create_directories(shared);
  chmod(shared.c_str(), 0777);
  fs::path elsewhere = box.journal.path / "elsewhere";
  fs::create_directories(elsewhere);
  PlantLink(shared / "state", elsewhere, kOtherUser);
  box.environment["SIFTER_JOURNAL"] = (shared / "state" / "sifter").string();
  const auto before = ReadTree(box.root());
  RunResult preview =
      RunProgram({SIFTER_PREVIEW_PROGRAM, {}, box.CurrentDir(), box.environment, {}, 20});
  EXPECT_EQ(preview.exitCode, 5) << preview.out;
  RunResult run = box.Run({});
  EXPECT_EQ(run.exitCode, 5) << run.out;
  EXPECT_EQ(run.out, "Runtime error 005 at 1900:0020.\r\n");
  EXPECT_NE(run.err.find((shared / "state").string() + " is a symbolic link of user 12345"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(ReadTree(box.root()), before);
}

}  // namespace
}  // namespace e2e

#else
// Windows: reparse points have an owner of their own; see platform/windows/
// host_env.cc and its tests.
TEST(UntrustedLinkTest, IsPosixOnly) { GTEST_SKIP() << "symbolic links of other users: POSIX"; }
#endif
