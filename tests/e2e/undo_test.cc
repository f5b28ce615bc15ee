// sifter-undo as a sysop uses it, on the real programs: the list of runs,
// "last", a dry run, one user, forgetting a run; the journal's privacy and
// what sifter does when its journal can't be kept; and the changes made
// after a purge, which the undo keeps and reports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "journal/entries.h"
#include "tests/e2e/sifter_e2e.h"
#include "testsupport/host_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace e2e {
namespace {

// Five users, of whom 2 and 4 are selected by the default options, each
// with mail in both files, three voting topics (VOTE3.DAT holds only two
// slots, so purging user 4 extends it) and a log of the run before.
BbsFixture SmallBbs(uint32_t seed) {
  BbsFixture bbs = MakeBbs(5, seed);
  for (int n : {2, 4}) {
    MakeCandidate(bbs.users[static_cast<size_t>(n - 1)]);
    bbs.users[static_cast<size_t>(n - 1)].flags = "AB";
    bbs.email.push_back(MakeMail(bbs, n));
    bbs.oneline.push_back(MakeMail(bbs, n));
  }
  bbs.oldLog = "the log of the run before\r\n";
  return bbs;
}

std::map<std::string, std::string> WithoutIndex(const Sandbox& box,
                                                std::map<std::string, std::string> tree) {
  tree.erase(TreeKey(box.root(), box.Host("USERFILE.IDX")));
  return tree;
}

#ifdef _WIN32
// Windows' own words for "path not found" (ERROR_PATH_NOT_FOUND), without
// the full stop and line end.
std::string PathNotFoundWords() {
  wchar_t text[512] = {};
  DWORD got = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_PATH_NOT_FOUND, 0, text, 512, nullptr);
  std::wstring words(text, got);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L'.' || words.back() == L' ')) {
    words.pop_back();
  }
  return fs::path(words).string();
}
#else
std::string PathNotFoundWords() { return "Not a directory"; }

unsigned ModeOf(const fs::path& path) {
  struct stat info = {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}
#endif

TEST(UndoTest, ListsRunsAndPutsTheLastOneBack) {
  Sandbox box;
  box.bbs = SmallBbs(3);
  box.Write();
  auto before = box.TreeWithoutLog();
  ASSERT_EQ(box.Run({"/MAXSEC=3"}).exitCode, 0);  // purges nobody
  auto afterFirst = ReadTree(box.root());
  ASSERT_EQ(box.Run({}).exitCode, 0);
  std::vector<std::string> runs = box.JournalRuns();
  ASSERT_EQ(runs.size(), 2u);

  // The journal is private.
#ifdef _WIN32
  EXPECT_TRUE(OnlyTheUserMayOpen(box.JournalFolder()));
  EXPECT_TRUE(OnlyTheUserMayOpen(box.JournalFolder() / (runs[1] + ".journal")));
#else
  EXPECT_EQ(ModeOf(box.JournalFolder()), 0700u);
  EXPECT_EQ(ModeOf(box.JournalFolder() / (runs[1] + ".journal")), 0600u);
#endif

  RunResult list = box.Undo({});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  std::string folder = box.CurrentDir().string();
  EXPECT_NE(list.out.find(runs[0] + "\n    started "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(" in " + folder +
                          "\n    sifter /MAXSEC=3\n    0 users purged, ended "
                          "normally\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("\n    sifter\n    2 users purged, ended normally\n"), std::string::npos)
      << list.out;
  EXPECT_LT(list.out.find(runs[0]), list.out.find(runs[1]));

  // A dry run says what it would do and changes nothing.
  auto purged = ReadTree(box.root());
  RunResult dry = box.Undo({"last", "--dry-run"});
  EXPECT_EQ(dry.exitCode, 0) << dry.out << dry.err;
  EXPECT_NE(dry.out.find("user 4 \"Caller number 4\": record: would restore handle, flags, "
                         "security level, purge marks\n"),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("user 4 \"Caller number 4\": VOTE3.DAT: would cut back to its 4 bytes\n"),
            std::string::npos)
      << dry.out;
  EXPECT_EQ(ReadTree(box.root()), purged);

  // "last" is the newest run started here: the second one.
  RunResult undo = box.Undo({"last"});
  EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
  EXPECT_NE(undo.out.find("SIFTER.LOG: restored the log from before the run"), std::string::npos)
      << undo.out;
  EXPECT_TRUE(SameTree(WithoutIndex(box, ReadTree(box.root())), WithoutIndex(box, afterFirst)));
  // Again: everything is as it was, nothing to do.
  RunResult again = box.Undo({runs[1]});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.out.find("Restored 0 field(s)"), std::string::npos) << again.out;

  // The first run purged nobody, so undoing it leaves the files and puts
  // its own log's predecessor back.
  EXPECT_EQ(box.Undo({runs[0]}).exitCode, 0);
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), WithoutIndex(box, before)));
  EXPECT_EQ(box.Log(), *box.bbs.oldLog);

  // Forgotten runs are gone for good.
  RunResult forget = box.Undo({"--forget", runs[0]});
  EXPECT_EQ(forget.exitCode, 0) << forget.err;
  EXPECT_FALSE(fs::exists(box.JournalFolder() / (runs[0] + ".journal")));
  EXPECT_EQ(box.JournalRuns(), std::vector<std::string>{runs[1]});
  RunResult unknown = box.Undo({runs[0]});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("no run " + runs[0]), std::string::npos) << unknown.err;
}

TEST(UndoTest, OneUserAlone) {
  Sandbox box;
  box.bbs = SmallBbs(4);
  box.Write();
  ASSERT_EQ(box.Run({}).exitCode, 0);
  std::string run = box.JournalRuns().at(0);
  RunResult one = box.Undo({run, "--user", "2"});
  EXPECT_EQ(one.exitCode, 0) << one.out << one.err;
  EXPECT_NE(one.out.find("SIFTER.LOG: left as it is"), std::string::npos) << one.out;
  auto expected = box.TreeAfterPass({4});
  expected.erase(TreeKey(box.root(), box.Host("USERFILE.IDX")));
  EXPECT_TRUE(SameTree(WithoutIndex(box, box.TreeWithoutLog()), expected));
  RunResult none = box.Undo({run, "--user=3"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("purged no user 3"), std::string::npos) << none.err;
}

struct UsageCase {
  std::vector<std::string> args;
  int exitCode;
  const char* said;  // on standard output for 0, else standard error
};

TEST(UndoTest, HelpVersionAndUsageErrors) {
  Sandbox box;
  box.Write();
  const UsageCase cases[] = {
      {{"--help"}, 0, "Usage: sifter-undo "},
      {{"-h"}, 0, "Usage: sifter-undo "},
      {{"/?"}, 0, "Usage: sifter-undo "},
      {{"--version"}, 0, "sifter-undo "},
      // Among other words a help word restores nothing.
      {{"last", "--help"}, 1, "sifter-undo: --help counts only alone on the command line\nUsage: "},
      {{"/?", "--dry-run"}, 1, "/? counts only alone"},
      {{"--bogus"}, 1, "sifter-undo: unknown option --bogus\nUsage: "},
      {{"a", "b"}, 1, "one run at a time"},
      {{"--forget"}, 1, "which run?"},
      {{"last", "--user", "x"}, 1, "not a user number: x"},
      {{"last"}, 1, "no run in the journal was started in this folder"},
      {{}, 0, "No purge runs in the journal"},
  };
  for (const UsageCase& c : cases) {
    RunResult result = box.Undo(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_NE((c.exitCode == 0 ? result.out : result.err).find(c.said), std::string::npos)
        << result.out << result.err;
  }
  box.environment["SIFTER_JOURNAL"] = "off";
  RunResult off = box.Undo({});
  EXPECT_EQ(off.exitCode, 1);
  EXPECT_NE(off.err.find("turned off"), std::string::npos);
}

// A journal folder that is not there yet is no stop: the preview leaves it
// to sifter to make.
TEST(UndoTest, ThePreviewMakesNoJournalFolder) {
  Sandbox box;
  box.bbs = SmallBbs(7);
  box.Write();
  RunResult preview =
      RunProgram({SIFTER_PREVIEW_PROGRAM, {}, box.CurrentDir(), box.environment, {}});
  EXPECT_EQ(preview.exitCode, 0) << preview.out;
  EXPECT_NE(preview.out.find("To purge them:"), std::string::npos) << preview.out;
  EXPECT_FALSE(fs::exists(box.JournalFolder()));
  EXPECT_EQ(box.Run({}).exitCode, 0);
  EXPECT_EQ(box.JournalRuns().size(), 1u);
}

TEST(UndoTest, TheJournalTurnedOffIsTheDesignedRunAlone) {
  Sandbox box;
  box.bbs = SmallBbs(5);
  box.Write();
  box.environment["SIFTER_JOURNAL"] = "off";
  RunResult run = box.Run({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({2, 4})));
  EXPECT_FALSE(fs::exists(box.journal.path / "journal"));
}

// A journal folder that others may write, or a journal that can't be
// created at all: the run stops before the log is created, with the
// run-time error stop at the journal's location and one line on standard
// error that names the folder and the reason. Nothing is changed.
TEST(UndoTest, AJournalThatCantBeKeptStopsTheRunBeforeAnyChange) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* stop;
    const char* reason;  // nullptr: the host's words for a path through a file
  };
  const Case cases[] = {
#ifdef _WIN32
      // (The access lists of a folder already there are not checked on
      // Windows: see the journal store.)
      {"Link",
       [](const fs::path& folder) {
         fs::create_directories(folder.parent_path() / "elsewhere");
         ASSERT_TRUE(MakeFolderLink(folder, folder.parent_path() / "elsewhere"));
       },
       "Runtime error 005 at 1900:0020.",
       "the journal folder is a link or junction, which is not followed"},
      {"FileInThePath",
       [](const fs::path& folder) { std::ofstream(folder.parent_path() / "x") << "a file"; },
       "Runtime error 003 at 1900:0020.", nullptr},
#else
      {"WritableByOthers",
       [](const fs::path& folder) {
         fs::create_directories(folder);
         chmod(folder.c_str(), 0777);
       },
       "Runtime error 005 at 1900:0020.",
       "the journal folder can be written by group or others (chmod go-w)"},
      {"SymbolicLink",
       [](const fs::path& folder) {
         fs::create_directories(folder.parent_path() / "elsewhere");
         fs::create_directory_symlink(folder.parent_path() / "elsewhere", folder);
       },
       "Runtime error 005 at 1900:0020.",
       "the journal folder is a symbolic link, which is not followed"},
      {"FileInThePath",
       [](const fs::path& folder) { std::ofstream(folder.parent_path() / "x") << "a file"; },
       "Runtime error 003 at 1900:0020.", nullptr},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.bbs = SmallBbs(6);
    box.Write();
    fs::path folder = box.JournalFolder();
    if (std::string(c.name) == "FileInThePath") folder = folder.parent_path() / "x" / "journal";
    box.environment["SIFTER_JOURNAL"] = folder.string();
    c.spoil(std::string(c.name) == "FileInThePath" ? folder.parent_path() : folder);
    std::string reason = c.reason ? c.reason : PathNotFoundWords();
    auto before = ReadTree(box.root());
    // The preview foresees the stop, with the same number, and makes nothing.
    RunResult preview =
        RunProgram({SIFTER_PREVIEW_PROGRAM, {}, box.CurrentDir(), box.environment, {}});
    std::string shown = preview.out;
    for (size_t at; (at = shown.find("\n    ")) != std::string::npos;) shown.replace(at, 5, " ");
    EXPECT_NE(
        shown.find("*** Error: sifter stops at its start: " + std::string(c.stop) +
                   " it can't create its journal in " + folder.string() + ": " + reason + "\n"),
        std::string::npos)
        << preview.out;
    EXPECT_EQ(preview.exitCode, std::stoi(std::string(c.stop).substr(14, 3)));
    EXPECT_EQ(ReadTree(box.root()), before);
    RunResult run = box.Run({});
    EXPECT_EQ(run.exitCode, preview.exitCode);
    EXPECT_EQ(run.out, std::string(c.stop) + "\r\n");
    EXPECT_EQ(run.err,
              "sifter: can't create the journal in " + folder.string() + ": " + reason + "\n");
    EXPECT_EQ(ReadTree(box.root()), before);
  }
}

// After the purge a second process (the BBS, the sysop) changes a purged
// user's record, mail and a vote slot, and records of users who were not
// purged. The undo keeps each of those changes, reports every one that
// touches what the purge wrote, and restores everything else.
TEST(UndoTest, KeepsAndReportsWhatChangedSinceThePurge) {
  Sandbox box;
  box.bbs = MakeBbs(8, 9);
  BbsFixture& bbs = box.bbs;
  for (int n : {2, 4, 6}) {
    MakeCandidate(bbs.users[static_cast<size_t>(n - 1)]);
    bbs.email.push_back(MakeMail(bbs, n));
    bbs.email.push_back(MakeMail(bbs, n));
    bbs.oneline.push_back(MakeMail(bbs, n));
  }
  bbs.oldLog = "the log of the run before\r\n";
  box.Write();
  ASSERT_EQ(box.Run({}).exitCode, 0);
  std::string run = box.JournalRuns().at(0);

  auto patch = [&](const std::string& name, size_t at, const std::string& bytes) {
    std::fstream file(box.Host(name), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  auto recordAt = [&](const std::string& name, size_t size, int32_t owner, int which) {
    const auto& mails = name == "EMAIL.DAT" ? bbs.email : bbs.oneline;
    for (size_t k = 0; k < mails.size(); ++k) {
      if (mails[k].userNumber == owner && which-- == 0) return k * size;
    }
    ADD_FAILURE() << "no such record";
    return size_t{0};
  };
  // User 2's blank slot taken by a new user: a new handle and security level.
  patch("USERFILE.DAT", 1048 + 0, "New Caller");
  patch("USERFILE.DAT", 1048 + 373, std::string("\x0A\x00", 2));
  // Users who were not purged: a byte no purge writes (user 3's callCount)
  // among them.
  patch("USERFILE.DAT", 0 * 1048 + 0, "Renamed Sysop");
  patch("USERFILE.DAT", 2 * 1048 + 385, "\x07");
  patch("USERFILE.DAT", 4 * 1048 + 373, std::string("\x63\x00", 2));
  // User 4's first message given another mark, user 6's first one moved to
  // user 8 (the slot reused for a new message).
  size_t marked = recordAt("EMAIL.DAT", 582, 4, 0);
  patch("EMAIL.DAT", marked + 332, std::string("\x02\x00", 2));
  size_t moved = recordAt("EMAIL.DAT", 582, 6, 0);
  patch("EMAIL.DAT", moved + 4, std::string("\x08\x00\x00\x00", 4));
  // User 6 voted in topic 1 again.
  patch("VOTE1.DAT", 5 * 2, std::string("\x03\x00", 2));
  // The sysop wrote a note at the end of the log.
  std::ofstream(box.Host("SIFTER.LOG"), std::ios::app | std::ios::binary) << "checked\r\n";
  auto changed = ReadTree(box.root());

  RunResult undo = box.Undo({run});
  EXPECT_EQ(undo.exitCode, 2) << undo.out << undo.err;
  for (const std::string& conflict :
       {"conflict: user 2 \"Caller number 2\" is now \"New Caller\": the number went to a new "
        "caller since the "
        "purge; nothing of the old user was restored (sifter-undo " +
            run + " --user 2 --force restores it anyway)",
        "conflict: user 4 \"Caller number 4\": EMAIL.DAT record " + std::to_string(marked / 582) +
            ": deleted mark is 2, not the 1 the purge wrote (it was 0): kept",
        "conflict: user 6 \"Caller number 6\": EMAIL.DAT record " + std::to_string(moved / 582) +
            ": it now belongs to user 8: kept",
        std::string("conflict: user 6 \"Caller number 6\": VOTE1.DAT: slot is 3, not the 0 the "
                    "purge wrote (it "
                    "was ") +
            std::to_string(bbs.votes[0][5]) + "): kept",
        std::string("conflict: SIFTER.LOG: it holds other text than the run wrote: kept")}) {
    EXPECT_NE(undo.out.find(conflict + "\n"), std::string::npos) << conflict << "\n" << undo.out;
  }
  EXPECT_NE(undo.out.find("5 conflict(s) kept"), std::string::npos) << undo.out;

  // What to expect: the files as they were, with every later change on top,
  // and user 2, whose number went to the new caller, as the purge left it.
  auto expected = box.TreeAfterPass({2});
  auto take = [&](const std::string& name, size_t at, size_t size) {
    std::string key = TreeKey(box.root(), box.Host(name));
    expected[key].replace(at, size, changed[key].substr(at, size));
  };
  take("USERFILE.DAT", 1048, 1048);  // the new caller's record, as it is
  take("USERFILE.DAT", 2 * 1048 + 385, 1);
  take("USERFILE.DAT", 0, 13);
  take("USERFILE.DAT", 4 * 1048 + 373, 2);
  take("EMAIL.DAT", marked + 332, 2);
  take("EMAIL.DAT", moved, 582);
  take("VOTE1.DAT", 10, 2);
  auto now = ReadTree(box.root());
  now.erase(TreeKey(box.root(), box.Host("SIFTER.LOG")));
  EXPECT_TRUE(SameTree(now, expected));
  EXPECT_EQ(box.Log(), ReadBytes(box.Host("SIFTER.LOG")));
  EXPECT_EQ(ReadBytes(box.Host("SIFTER.LOG")),
            changed[TreeKey(box.root(), box.Host("SIFTER.LOG"))]);
}

// Many BBSes give a blank record's number to the next new caller. After
// the purge a new caller is laid into user 35's record: the undo leaves
// that record, and the old user's mail and vote slots under the number,
// exactly as they are, says so once and ends with the conflict code;
// every other purged user comes back. --user 35 --force brings the old
// user back on purpose.
TEST(UndoTest, ANumberGivenToANewCallerIsLeftAlone) {
  Sandbox box;
  box.bbs = MakeBbs(40, 35);
  BbsFixture& bbs = box.bbs;
  for (int n : {10, 35}) MakeCandidate(bbs.users[static_cast<size_t>(n - 1)]);
  for (int i = 0; i < 6; ++i) bbs.email.push_back(MakeMail(bbs, 35));
  bbs.oneline.push_back(MakeMail(bbs, 35));
  bbs.email.push_back(MakeMail(bbs, 10));
  bbs.votes[0][34] = 3;  // user 35 had voted in topic 1
  bbs.oldLog = "the log of the run before\r\n";
  box.Write();
  ASSERT_EQ(box.Run({}).exitCode, 0);
  std::string run = box.JournalRuns().at(0);

  FixtureUser caller;
  caller.handle = "New Caller";
  caller.securityLevel = 10;
  caller.flags = "";
  caller.clearedOnPurge = 0;
  caller.markedOnPurge = 0;
  for (size_t i = 0; i < caller.raw.bytes.size(); ++i) {
    caller.raw.bytes[i] = static_cast<uint8_t>(bbs.random());
  }
  const std::string callerBytes = UserBytes(caller);
  {
    std::fstream file(box.Host("USERFILE.DAT"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(34 * 1048);
    file.write(callerBytes.data(), static_cast<std::streamsize>(callerBytes.size()));
  }
  auto expected = box.TreeAfterPass({35});
  std::string users = TreeKey(box.root(), box.Host("USERFILE.DAT"));
  expected[users].replace(34 * 1048, 1048, callerBytes);

  RunResult undo = box.Undo({"last"});
  EXPECT_EQ(undo.exitCode, 2) << undo.out << undo.err;
  const std::string line =
      "conflict: user 35 \"Caller number 35\" is now \"New Caller\": the number went to a new "
      "caller since the purge; nothing of the old user was restored "
      "(sifter-undo " +
      run + " --user 35 --force restores it anyway)\n";
  EXPECT_NE(undo.out.find(line), std::string::npos) << undo.out;
  EXPECT_EQ(undo.out.find("user 35"), undo.out.find(line) + 10) << undo.out;
  EXPECT_EQ(undo.out.find("user 35", undo.out.find(line) + line.size()), std::string::npos)
      << undo.out;
  EXPECT_TRUE(SameTree(WithoutIndex(box, box.TreeWithoutLog()), WithoutIndex(box, expected)));
  EXPECT_EQ(box.Log(), *bbs.oldLog);

  // On purpose: the old user's five fields over the new caller's, and its
  // mail and vote back; the new caller's other bytes stay.
  RunResult forced = box.Undo({run, "--user", "35", "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.out << forced.err;
  auto back = box.TreeAfterPass({});
  std::string oldUser = UserBytes(bbs.users[34]);
  std::string mixed = callerBytes;
  for (auto [at, size] :
       {std::pair<size_t, size_t>{0, 40}, {343, 26}, {369, 4}, {373, 2}, {381, 2}}) {
    mixed.replace(at, size, oldUser.substr(at, size));
  }
  back[users].replace(34 * 1048, 1048, mixed);
  EXPECT_TRUE(SameTree(WithoutIndex(box, box.TreeWithoutLog()), WithoutIndex(box, back)));
}

// A journal rewritten with valid checksums (the framing seals any entry)
// names places outside the BBS: USERFILE.DAT's host path climbs out of the
// data folder to a file that looks like a purged user file, and the mail
// folder climbs out to a folder holding a marked EMAIL.DAT. The undo takes
// a host path only as the run could have opened it (the journaled folder
// of its role, no "." or ".." part, the designed name): it writes nothing
// there, shows nothing of those paths or their bytes, and says it skipped.
TEST(UndoTest, AForgedJournalPathOutsideTheBbsIsNeitherWrittenNorShown) {
  Sandbox box;
  box.bbs = SmallBbs(11);
  box.Write();
  ASSERT_EQ(box.Run({}).exitCode, 0);
  std::string run = box.JournalRuns().at(0);
  fs::path journalFile = box.JournalFolder() / (run + ".journal");

  // A file that an undo writing there would change: the purged user file
  // with a handle of its own in user 2's blank record.
  fs::path victim = box.root() / "victim";
  std::string victimBytes = ReadBytes(box.Host("USERFILE.DAT"));
  victimBytes.replace(1048, 13, "VICTIM-SECRET");
  WriteBytes(victim, victimBytes);
  fs::create_directories(box.root() / "elsewhere");
  fs::path victimMail = box.root() / "elsewhere" / "EMAIL.DAT";
  WriteBytes(victimMail, ReadBytes(box.Host("EMAIL.DAT")));
  auto before = box.TreeWithoutLog();

  journal::DecodedJournal decoded = journal::DecodeJournal(ReadBytes(journalFile));
  std::string forged;
  for (journal::FoundEntry& found : decoded.entries) {
    if (auto* file = std::get_if<journal::UserFileEntry>(&found.entry)) {
      file->hostPath = box.Host("USERFILE.DAT").parent_path().string() + "/../../../victim";
    }
    if (auto* folders = std::get_if<journal::FoldersEntry>(&found.entry)) {
      folders->mail.hostFolder += "/../../../elsewhere";
    }
    forged += journal::EncodeEntry(found.entry);
  }
  {
    std::ofstream out(journalFile, std::ios::binary | std::ios::trunc);
    out << forged;
  }

  for (bool dry : {true, false}) {
    SCOPED_TRACE(dry ? "dry run" : "undo");
    RunResult undo =
        box.Undo(dry ? std::vector<std::string>{run, "--dry-run"} : std::vector<std::string>{run});
    EXPECT_EQ(undo.exitCode & 4, 4) << undo.out << undo.err;
    EXPECT_EQ(undo.exitCode & 1, 0) << undo.out << undo.err;
    // (The log, in the data folder the journal holds truly, comes back.)
    EXPECT_TRUE(SameTree(box.TreeWithoutLog(), before));
    for (const char* never : {"victim", "VICTIM", "elsewhere", ".."}) {
      EXPECT_EQ((undo.out + undo.err).find(never), std::string::npos) << never << "\n"
                                                                      << undo.out << undo.err;
    }
    EXPECT_NE(
        undo.out.find(
            "skipped: user 2 \"Caller number 2\": the journal holds no host path of USERFILE.DAT "
            "that the run could have opened: nothing of the user was restored\n"),
        std::string::npos)
        << undo.out;
  }
}

#ifndef _WIN32
// A BBS and a journal in folders whose names hold escape sequences (a POSIX
// host takes any byte but "/" in a name): sifter-undo's list and report
// show them as \x1b and send no control byte to the terminal.
TEST(UndoTest, ControlBytesInFolderNamesAreShownNotSent) {
  Sandbox box;
  box.bbs = SmallBbs(12);
  box.bbs.systemDir = "C:\\VB\x1b[2JBS";
  box.bbs.dataDir = box.bbs.systemDir + "\\DATA";
  box.bbs.mailDir = box.bbs.systemDir + "\\MAIL";
  box.bbs.currentDir = box.bbs.systemDir;
  box.Write();
  box.environment["SIFTER_JOURNAL"] = (box.journal.path / "jour\x1b]0;owned\x07nal").string();
  auto noControlBytes = [](const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
      return (static_cast<unsigned char>(c) < 32 && c != '\n') || c == 127;
    });
  };
  // The preview's command to purge names the folder too.
  RunResult preview =
      RunProgram({SIFTER_PREVIEW_PROGRAM, {}, box.CurrentDir(), box.environment, {}, 20});
  EXPECT_TRUE(noControlBytes(preview.out + preview.err)) << preview.out << preview.err;
  EXPECT_NE(preview.out.find("cd '" + box.root().string() + "/c/VB\\x1b[2JBS' &&"),
            std::string::npos)
      << preview.out;

  ASSERT_EQ(box.Run({}).exitCode, 0);
  fs::permissions(box.Host("EMAIL.DAT"), fs::perms::owner_read);  // an error line names it

  RunResult list = box.Undo({});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_TRUE(noControlBytes(list.out)) << list.out;
  EXPECT_NE(list.out.find("jour\\x1b]0;owned\\x07nal"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(" in " + box.root().string() + "/c/VB\\x1b[2JBS\n"), std::string::npos)
      << list.out;
  RunResult undo = box.Undo({"last"});
  EXPECT_EQ(undo.exitCode, 1) << undo.out;
  EXPECT_TRUE(noControlBytes(undo.out + undo.err)) << undo.out << undo.err;
  EXPECT_NE(undo.out.find("error: can't open EMAIL.DAT (Z:"), std::string::npos) << undo.out;
  EXPECT_NE(undo.out.find("\\VB\\x1b[2JBS\\MAIL\\EMAIL.DAT): access denied (5)"), std::string::npos)
      << undo.out;
}
#endif

// Three runs on the same files: A purges user 2, B user 4 (both extend
// VOTE3.DAT), and a nightly run C purges nobody. A can't be undone before
// B: the undo says which run to undo first and changes nothing. "last"
// passes over C, which changed only the log, and walks back B, then A;
// every file is then as before the runs, and the list says what was undone.
TEST(UndoTest, RunsAreUndoneNewestFirst) {
  Sandbox box;
  box.bbs = NeutralBbs(5, 21, 0);
  box.bbs.users[1].flags = "A";
  box.bbs.users[3].flags = "B";
  box.bbs.votes[2].resize(1);  // VOTE3.DAT: both purges extend it
  for (int n : {2, 4}) box.bbs.email.push_back(MakeMail(box.bbs, n));
  box.bbs.oldLog = "the log of the run before\r\n";
  box.Write();
  auto before = box.TreeWithoutLog();
  ASSERT_EQ(box.Run({"/FLAG=A"}).exitCode, 0);
  ASSERT_EQ(box.Run({"/FLAG=B"}).exitCode, 0);
  ASSERT_EQ(box.Run({"/FLAG=Z"}).exitCode, 0);
  std::vector<std::string> runs = box.JournalRuns();
  ASSERT_EQ(runs.size(), 3u);
  RunResult list = box.Undo({});
  // The journal's names sort as the runs ran (-2 and -3 within a second).
  for (const std::string& id : runs) ASSERT_NE(list.out.find(id), std::string::npos);
  std::sort(runs.begin(), runs.end(), [&](const std::string& a, const std::string& b) {
    return list.out.find(a + "\n") < list.out.find(b + "\n");
  });
  const std::string& a = runs[0];
  const std::string& b = runs[1];
  const std::string& c = runs[2];

  auto purged = ReadTree(box.root());
  RunResult early = box.Undo({a});
  EXPECT_EQ(early.exitCode, 1) << early.out << early.err;
  EXPECT_NE(early.err.find("sifter-undo: run " + b + ", started "), std::string::npos) << early.err;
  EXPECT_NE(early.err.find(" changed the same files after run " + a +
                           " and is not undone: undo it first (sifter-undo " + b + ")\n"),
            std::string::npos)
      << early.err;
  EXPECT_EQ(early.err.find("run " + c), std::string::npos) << early.err;
  EXPECT_EQ(ReadTree(box.root()), purged);

  RunResult first = box.Undo({"last"});
  EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(first.out.rfind("Run " + b + ",", 0), 0u) << first.out;
  EXPECT_NE(first.out.find("SIFTER.LOG: left as it is: run " + c + " replaced it since"),
            std::string::npos)
      << first.out;
  RunResult second = box.Undo({"last"});
  EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(second.out.rfind("Run " + a + ",", 0), 0u) << second.out;
  EXPECT_EQ(second.out.find("conflict:"), std::string::npos) << second.out;
  EXPECT_TRUE(SameTree(WithoutIndex(box, box.TreeWithoutLog()), WithoutIndex(box, before)));

  RunResult none = box.Undo({"last"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("is undone already"), std::string::npos) << none.err;
  list = box.Undo({});
  for (const std::string& id : {a, b}) {
    EXPECT_NE(list.out.find(id + "\n"), std::string::npos);
    size_t at = list.out.find(id + "\n");
    size_t next = list.out.find("\n\n", at);
    EXPECT_NE(list.out.substr(at, next - at).find("\n    undone 20"), std::string::npos)
        << list.out;
  }
  EXPECT_EQ(list.out.substr(list.out.find(c + "\n")).find("undone"), std::string::npos) << list.out;
  // The journal folder holds the records of the undoing beside the journals.
  EXPECT_TRUE(fs::exists(box.JournalFolder() / (a + ".undone")));
  EXPECT_EQ(box.JournalRuns().size(), 3u);
  RunResult forget = box.Undo({"--forget", a});
  EXPECT_EQ(forget.exitCode, 0) << forget.err;
  EXPECT_FALSE(fs::exists(box.JournalFolder() / (a + ".undone")));
}

}  // namespace
}  // namespace e2e
