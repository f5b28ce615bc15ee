#include "undo/moved_run.h"

#include <gtest/gtest.h>

#include <variant>

#include "platform/host.h"

namespace undo {
namespace {

namespace j = journal;

// A host path written with "/", in this host's form.
std::string Host(const std::string& path) { return platform::OneSeparatorPath(path); }

// A run started in /old/c/VBBS with drive C: in /old/c and D: in /disk/d;
// the data folder on C:\DATA, beside the start folder; the mail folder on
// mail (the host path the journal holds for it).
j::DecodedJournal RunWithFolders(const std::string& mail) {
  j::DecodedJournal journal;
  j::StartEntry start;
  start.startTime = "2026-12-24 09:07:10";
  start.hostFolder = Host("/old/c/VBBS");
  start.drives = {{'C', Host("/old/c")}, {'D', Host("/disk/d")}};
  start.sysPathsHostPath = Host("/old/c/VBBS/SYSPATHS.CFG");
  journal.entries.push_back({0, 0, start});
  journal.entries.push_back({0, 0,
                             j::FoldersEntry{{"C:\\DATA", Host("/old/c/DATA")},
                                             {"C:\\VBBS\\MAIL", mail},
                                             {"C:\\VBBS", Host("/old/c/VBBS")}}});
  journal.entries.push_back(
      {0, 0, j::UserFileEntry{"C:\\DATA\\USERFILE.DAT", Host("/old/c/DATA/USERFILE.DAT")}});
  return journal;
}

template <typename Entry>
const Entry& Find(const j::DecodedJournal& journal) {
  for (const j::FoundEntry& found : journal.entries) {
    if (const auto* e = std::get_if<Entry>(&found.entry)) return *e;
  }
  static const Entry none{};
  ADD_FAILURE() << "no such entry";
  return none;
}

TEST(MovedRunTest, TheStartFolderAndItsDriveMoveAlike) {
  std::string error;
  auto moved = MovedRun(RunWithFolders(Host("/old/c/VBBS/MAIL")), Host("/new/c/VBBS"), &error);
  ASSERT_TRUE(moved) << error;
  const auto& folders = Find<j::FoldersEntry>(*moved);
  EXPECT_EQ(folders.data.hostFolder, Host("/new/c/DATA"));
  EXPECT_EQ(folders.mail.hostFolder, Host("/new/c/VBBS/MAIL"));
  EXPECT_EQ(folders.system.hostFolder, Host("/new/c/VBBS"));
  EXPECT_EQ(folders.data.dirText, "C:\\DATA");
  EXPECT_EQ(Find<j::UserFileEntry>(*moved).hostPath, Host("/new/c/DATA/USERFILE.DAT"));
  const auto& start = Find<j::StartEntry>(*moved);
  EXPECT_EQ(start.hostFolder, Host("/new/c/VBBS"));
  EXPECT_EQ(start.sysPathsHostPath, Host("/new/c/VBBS/SYSPATHS.CFG"));
  // D: held nothing of the start folder: it has no place now.
  ASSERT_EQ(start.drives.size(), 1u);
  EXPECT_EQ(start.drives[0], std::make_pair('C', Host("/new/c")));
}

TEST(MovedRunTest, AFolderOnAnotherDriveIsRefused) {
  std::string error;
  auto moved = MovedRun(RunWithFolders(Host("/disk/d/MAIL")), Host("/new/c/VBBS"), &error);
  EXPECT_FALSE(moved);
  EXPECT_EQ(error, "its mail folder " + Host("/disk/d/MAIL") +
                       " is neither in the folder the run started in (" + Host("/old/c/VBBS") +
                       ") nor on a drive whose folder held that one, so it has no place in " +
                       Host("/new/c/VBBS"));
}

// Moved under another name, the start folder keeps its place below the
// drive's folder no more: only what was below the start folder moves.
TEST(MovedRunTest, ARenamedStartFolderTakesOnlyWhatItHeld) {
  std::string error;
  auto moved = MovedRun(RunWithFolders(Host("/old/c/VBBS/MAIL")), Host("/new/c/BBS2"), &error);
  EXPECT_FALSE(moved);
  EXPECT_NE(error.find("its data folder " + Host("/old/c/DATA")), std::string::npos) << error;
  j::DecodedJournal inside = RunWithFolders(Host("/old/c/VBBS/MAIL"));
  for (j::FoundEntry& found : inside.entries) {
    if (auto* f = std::get_if<j::FoldersEntry>(&found.entry)) f->data.hostFolder = "";
    if (auto* f = std::get_if<j::UserFileEntry>(&found.entry)) {
      f->hostPath = Host("/old/c/VBBS/USERFILE.DAT");
    }
  }
  moved = MovedRun(inside, Host("/new/c/BBS2"), &error);
  ASSERT_TRUE(moved) << error;
  EXPECT_EQ(Find<j::FoldersEntry>(*moved).mail.hostFolder, Host("/new/c/BBS2/MAIL"));
  EXPECT_EQ(Find<j::FoldersEntry>(*moved).data.hostFolder, "");
}

// A path that steps back out of the start folder moves with its steps; the
// restore's own rules then refuse it (no "." or ".." part).
TEST(MovedRunTest, StepsBackAreKeptForTheRestoreToRefuse) {
  std::string error;
  auto moved = MovedRun(RunWithFolders(Host("/old/c/VBBS/../../etc")), Host("/new/c/VBBS"), &error);
  ASSERT_TRUE(moved) << error;
  std::string mail = Find<j::FoldersEntry>(*moved).mail.hostFolder;
  EXPECT_EQ(mail, Host("/new/c/VBBS/../../etc"));
  EXPECT_FALSE(platform::IsPlainHostPath(mail));
}

TEST(MovedRunTest, AJournalWithoutItsStartIsRefused) {
  std::string error;
  EXPECT_FALSE(MovedRun(j::DecodedJournal{}, Host("/new"), &error));
  EXPECT_EQ(error, "the journal does not say which folder the run started in");
}

}  // namespace
}  // namespace undo
