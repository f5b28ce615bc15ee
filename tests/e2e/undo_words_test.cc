// sifter-undo's lines as the sysop reads them, on the real programs: the
// purged users by number and handle, a user the run never purged, the
// journal's paths with one separator, a BBS moved since its run (--at),
// and on Windows the run's folder however its letters are typed.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "tests/e2e/sifter_e2e.h"

namespace e2e {
namespace {

// Six users, of whom 2 and 4 are selected by the default options, each with
// flags and a message.
BbsFixture TwoCandidates(uint32_t seed) {
  BbsFixture bbs = MakeBbs(6, seed);
  for (int n : {2, 4}) {
    MakeCandidate(bbs.users[static_cast<size_t>(n - 1)]);
    bbs.users[static_cast<size_t>(n - 1)].flags = "AB";
    bbs.email.push_back(MakeMail(bbs, n));
  }
  bbs.oldLog = "the log of the run before\r\n";
  return bbs;
}

std::string OnlyRun(const Sandbox& box) {
  std::vector<std::string> runs = box.JournalRuns();
  EXPECT_EQ(runs.size(), 1u);
  return runs.empty() ? "" : runs[0];
}

TEST(UndoWordsTest, TheListNamesEachPurgedUserByNumberAndHandle) {
  Sandbox box;
  box.bbs = TwoCandidates(31);
  box.Write();
  ASSERT_EQ(box.Run({}).exitCode, 0);
  RunResult list = box.Undo({});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_NE(list.out.find("    2 users purged, ended normally\n"
                          "        2 \"Caller number 2\", 4 \"Caller number 4\"\n"),
            std::string::npos)
      << list.out;
}

// Many purged users: the list's lines of them stay within 79 columns, and
// together name every one in order.
TEST(UndoWordsTest, AManyUsersLineIsWrapped) {
  Sandbox box;
  box.bbs = MakeBbs(40, 32);
  for (int n = 5; n <= 30; ++n) MakeCandidate(box.bbs.users[static_cast<size_t>(n - 1)]);
  box.Write();
  ASSERT_EQ(box.Run({}).exitCode, 0);
  RunResult list = box.Undo({});
  size_t at = list.out.find("    26 users purged, ended normally\n");
  ASSERT_NE(at, std::string::npos) << list.out;
  std::istringstream lines(list.out.substr(at));
  std::string line;
  std::getline(lines, line);
  std::string joined;
  int count = 0;
  while (std::getline(lines, line) && line.rfind("        ", 0) == 0) {
    EXPECT_LE(line.size(), 79u) << line;
    joined += (joined.empty() ? "" : " ") + line.substr(8);
    ++count;
  }
  EXPECT_GT(count, 1);
  std::string expected;
  for (int n = 5; n <= 30; ++n) {
    expected +=
        std::to_string(n) + " \"Caller number " + std::to_string(n) + "\"" + (n < 30 ? ", " : "");
  }
  // The comma ends a line where it wraps.
  EXPECT_EQ(joined, expected) << list.out;
}

// A user the run never purged: one line, on standard error, and nothing
// else; nothing is changed.
TEST(UndoWordsTest, AUserTheRunNeverPurgedIsSaidOnce) {
  Sandbox box;
  box.bbs = TwoCandidates(33);
  box.Write();
  ASSERT_EQ(box.Run({}).exitCode, 0);
  std::string run = OnlyRun(box);
  auto purged = ReadTree(box.root());
  for (bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "undo");
    std::vector<std::string> args = {run, "--user", "3"};
    if (dry) args.push_back("--dry-run");
    RunResult undo = box.Undo(args);
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(undo.out, "");
    EXPECT_EQ(undo.err, "sifter-undo: run " + run +
                            " purged no user 3: nothing was restored (sifter-undo lists the "
                            "users it purged)\n");
    EXPECT_EQ(ReadTree(box.root()), purged);
  }
  RunResult one = box.Undo({run, "--user", "4"});
  EXPECT_EQ(one.exitCode, 0) << one.out << one.err;
  EXPECT_NE(one.out.find("user 4 \"Caller number 4\": record: restored handle, flags, security "
                         "level, purge marks\n"),
            std::string::npos)
      << one.out;
}

// A journal folder given with a separator at its end, and with "/" on
// Windows: what sifter-undo writes of it has one separator between parts,
// the host's own.
TEST(UndoWordsTest, TheJournalsPathsAreWrittenWithOneSeparator) {
  Sandbox box;
  box.bbs = TwoCandidates(34);
  box.Write();
  fs::path folder = box.journal.path / "journal";
  std::string given = folder.string();
#ifdef _WIN32
  for (char& c : given) c = c == '\\' ? '/' : c;
#endif
  box.environment["SIFTER_JOURNAL"] = given + "/";
  ASSERT_EQ(box.Run({}).exitCode, 0);
  std::string run = OnlyRun(box);
  RunResult list = box.Undo({});
  EXPECT_EQ(
      list.out.rfind("Purge runs in the journal (" + folder.string() + "), oldest first:\n", 0), 0u)
      << list.out;
  RunResult forget = box.Undo({"--forget", run});
  EXPECT_EQ(forget.exitCode, 0) << forget.err;
  EXPECT_EQ(forget.out, "Forgot run " + run + ": its journal " +
                            (folder / (run + ".journal")).string() + " is deleted.\n");
}

// The BBS's tree moved to another folder after the run: --at puts the run
// back there, by the journaled folders rebased onto the new place, and
// leaves the old place alone.
TEST(UndoWordsTest, AtTheFolderTheBbsWasMovedTo) {
  Sandbox box;
  box.bbs = TwoCandidates(35);
  box.Write();
  auto before = box.TreeWithoutLog();
  ASSERT_EQ(box.Run({}).exitCode, 0);
  std::string run = OnlyRun(box);

  fs::path moved = box.root() / "moved";
  fs::create_directories(moved);
  fs::rename(box.root() / "c", moved / "c");
  fs::path newFolder = moved / "c" / "VBBS";
  RunRequest request{
      SIFTER_UNDO_PROGRAM, {run, "--at", newFolder.string()}, box.root(), box.environment, {}};
  RunResult undo = RunProgram(request);
  EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
  EXPECT_EQ(undo.out.rfind("Run " + run + ", started ", 0), 0u) << undo.out;
  EXPECT_NE(undo.out.find(" in " + box.CurrentDir().string() + " (now " + newFolder.string() +
                          "): 2 users purged, ended normally.\n"),
            std::string::npos)
      << undo.out;
  EXPECT_NE(undo.out.find("SIFTER.LOG: restored the log from before the run"), std::string::npos)
      << undo.out;
  // Every file as before the run, at the new place (the keys are relative).
  std::map<std::string, std::string> now;
  for (const auto& [key, bytes] : ReadTree(moved)) {
    if (key.find("SIFTER.LOG") == std::string::npos) now[key] = bytes;
  }
  std::map<std::string, std::string> was;
  for (const auto& [key, bytes] : before) {
    if (key != TreeKey(box.root(), box.Host("USERFILE.IDX"))) was[key] = bytes;
  }
  EXPECT_TRUE(SameTree(now, was));
  EXPECT_EQ(ReadBytes(moved / "c" / "VBBS" / "DATA" / "SIFTER.LOG"), *box.bbs.oldLog);
}

TEST(UndoWordsTest, AtRefusesWhatItCantPlace) {
  Sandbox box;
  box.bbs = TwoCandidates(36);
  box.Write();
  ASSERT_EQ(box.Run({}).exitCode, 0);
  std::string run = OnlyRun(box);
  auto purged = ReadTree(box.root());
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"last", "--at", box.root().string()},
       "sifter-undo: --at takes the run as the list names it, not \"last\": the run started "
       "elsewhere\n"},
      {{"--forget", run, "--at", box.root().string()},
       "sifter-undo: --at goes with a run to undo\n"},
      {{run, "--at"}, "sifter-undo: --at needs the folder the BBS was moved to\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    RunResult result = box.Undo(c.args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind(c.said, 0), 0u) << result.err;
  }
  EXPECT_EQ(ReadTree(box.root()), purged);
}

#ifdef _WIN32
// The folder with every letter in lower case (lower) or upper case: one
// folder to Windows, typed two ways.
fs::path Spelled(const fs::path& folder, bool lower) {
  std::string text = folder.string();
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(lower ? std::tolower(u) : std::toupper(u));
  }
  return fs::path(text);
}

// Two runs in one folder, each started from it typed in other letters (the
// drive letter too): "last" from either spelling, or from the folder as
// the host names it, is the newer one.
TEST(UndoWordsTest, LastMatchesTheFolderWithoutLetterCase) {
  Sandbox box;
  box.bbs = NeutralBbs(5, 37, 0);
  box.bbs.users[1].flags = "A";
  box.bbs.users[3].flags = "B";
  box.Write();
  const fs::path lower = Spelled(box.CurrentDir(), true);
  const fs::path upper = Spelled(box.CurrentDir(), false);
  RunResult first = RunProgram({SIFTER_PROGRAM, {"/FLAG=A"}, lower, box.environment, {}});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  RunResult second = RunProgram({SIFTER_PROGRAM, {"/FLAG=B"}, upper, box.environment, {}});
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  std::vector<std::string> runs = box.JournalRuns();
  ASSERT_EQ(runs.size(), 2u);
  RunResult list = box.Undo({});
  const std::string& newer =
      list.out.find(runs[0] + "\n") < list.out.find(runs[1] + "\n") ? runs[1] : runs[0];
  for (const fs::path& from : {lower, upper, box.CurrentDir()}) {
    SCOPED_TRACE(from.string());
    RunResult dry =
        RunProgram({SIFTER_UNDO_PROGRAM, {"last", "--dry-run"}, from, box.environment, {}});
    EXPECT_EQ(dry.exitCode, 0) << dry.out << dry.err;
    EXPECT_EQ(dry.out.rfind("Run " + newer + ",", 0), 0u) << dry.out;
  }
}
#endif

}  // namespace
}  // namespace e2e
