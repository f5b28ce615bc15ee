// What sifter says on standard error once the terminal is handed back: how
// many users the run purged, the user a stop left half purged, and the way
// back; and that the command it names, pasted, puts every file back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/long_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// How a case's run ended: its exit code and everything it wrote, standard
// error last (a run in the background writes both to one file).
struct Ended {
  int exitCode = -1;
  std::string out;
};

// Waits until the screen's lines hold the question `count` times.
bool WaitForQuestions(BackgroundRun& run, size_t count) {
  auto deadline = std::chrono::steady_clock::now() + ChildProcess::kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    std::string out = fs::exists(run.outPath, error) ? run.Out() : "";
    size_t found = 0;
    for (size_t at = out.find("Delete this user?"); at != std::string::npos;
         at = out.find("Delete this user?", at + 1)) {
      ++found;
    }
    if (found >= count) return true;
    ChildEnd end;
    if (run.Ended(&end)) return false;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

void MakeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

Ended RunToItsEnd(Sandbox& box) {
  RunResult run = box.Run({});
  return {run.exitCode, run.out + run.err};
}

// Under /PROMPT: yes to user 2; once user 4 is asked about, EMAIL.DAT is
// made read-only, and yes to user 4, whose record is blanked before the
// mail's open fails.
Ended StopDuringTheSecondPurge(Sandbox& box) {
  BackgroundRun run(box, {"/PROMPT"}, true);
  EXPECT_TRUE(run.Type("y"));
  // The question about user 4 comes once user 2's purge is done (its log
  // line comes before its changes).
  EXPECT_TRUE(WaitForQuestions(run, 2)) << run.Out();
  MakeReadOnly(box.Host("EMAIL.DAT"));
  EXPECT_TRUE(run.Type("y"));
  ChildEnd end = run.Wait();
  return {end.exitCode, run.Out()};
}

// Under /PROMPT: yes to user 2, then the operator's break at the question
// about user 4 (on Windows, where a test can't send a console's break, the
// end of the input there, which ends the run as the break does).
Ended BreakAtTheSecondQuestion(Sandbox& box) {
  BackgroundRun run(box, {"/PROMPT"}, true);
  EXPECT_TRUE(run.Type("y"));
  EXPECT_TRUE(WaitForQuestions(run, 2)) << run.Out();
#ifdef _WIN32
  run.child.CloseInput();
#else
  run.Break();
#endif
  ChildEnd end = run.Wait();
  return {end.exitCode, run.Out()};
}

struct SummaryCase {
  const char* name;
  std::function<void(Sandbox&)> prepare;  // after the fixture is written
  std::function<Ended(Sandbox&)> run;
  int exitCode;
  std::function<std::string(const Sandbox&)> summary;  // the end of what the run wrote
  bool undoable;                                       // the summary names a command
};

std::string Handle(const Sandbox& box, int32_t userNumber) {
  std::string handle = box.bbs.users[static_cast<size_t>(userNumber - 1)].handle;
  return handle.erase(handle.find_last_not_of(' ') + 1);
}

const SummaryCase kCases[] = {
    {"Normal", nullptr, RunToItsEnd, 0,
     [](const Sandbox& box) {
       return "sifter: purged 2 users\nsifter: to put them back: " +
              UndoCommandOf(box, box.JournalRuns().back()) + "\n";
     },
     true},
    {"NonePurged", nullptr,
     [](Sandbox& box) {
       RunResult run = box.Run({"/ULK=-5"});
       return Ended{run.exitCode, run.out + run.err};
     },
     0, [](const Sandbox&) { return std::string("sifter: purged no users\n"); }, false},
    {"JournalOff", [](Sandbox& box) { box.environment["SIFTER_JOURNAL"] = "off"; }, RunToItsEnd, 0,
     [](const Sandbox&) {
       return std::string(
           "sifter: purged 2 users\n"
           "sifter: this run can't be undone: the journal is off (SIFTER_JOURNAL=off)\n");
     },
     false},
    // Every purge whole, the index can't be deleted: a stop between users.
    {"StopAfterThePurges", [](Sandbox& box) { MakeReadOnly(box.Host("USERFILE.IDX")); },
     RunToItsEnd, 5,
     [](const Sandbox& box) {
       return "sifter: purged 2 users before the stop\nsifter: to put the run back: " +
              UndoCommandOf(box, "last") + " (from this folder)\n";
     },
     true},
    {"StopDuringAPurge", nullptr, StopDuringTheSecondPurge, 5,
     [](const Sandbox& box) {
       return "sifter: purged 1 user before the stop, and left user 4 (" + Handle(box, 4) +
              ") half purged\nsifter: to put the run back: " + UndoCommandOf(box, "last") +
              " (from this folder)\n";
     },
     true},
    {"Break", nullptr, BreakAtTheSecondQuestion, 255,
     [](const Sandbox& box) {
       return "sifter: purged 1 user before the break\nsifter: to put the run back: " +
              UndoCommandOf(box, "last") + " (from this folder)\n";
     },
     true},
    {"JournalOffAndAStopDuringAPurge",
     [](Sandbox& box) { box.environment["SIFTER_JOURNAL"] = "off"; }, StopDuringTheSecondPurge, 5,
     [](const Sandbox& box) {
       return "sifter: purged 1 user before the stop, and left user 4 (" + Handle(box, 4) +
              ") half purged\n"
              "sifter: this run can't be undone: the journal is off (SIFTER_JOURNAL=off)\n";
     },
     false},
};

class RunSummaryTest : public testing::TestWithParam<SummaryCase> {};

// The command of the summary's last line, as the sysop would copy it.
std::string PastedCommand(const std::string& out) {
  size_t start = out.rfind("sifter: to put ");
  if (start == std::string::npos) return "";
  start = out.find(": ", start + 15) + 2;
  std::string command = out.substr(start, out.find('\n', start) - start);
  const std::string here = " (from this folder)";
  if (command.ends_with(here)) command.resize(command.size() - here.size());
  return command;
}

// Runs the pasted command in a shell from the BBS's folder, with nothing
// of the run's environment but PATH: it must name its journal itself.
RunResult RunPasted(const Sandbox& box, const std::string& command) {
#ifdef _WIN32
  // The command prompt's "set "SIFTER_JOURNAL=..." && program RUN", run
  // by its parts: the variable, then the program with its one argument.
  size_t set = command.find("set \"SIFTER_JOURNAL=");
  size_t setEnd = command.find("\" && ");
  std::map<std::string, std::string> environment = {{"PATH", HostPathList("/usr/bin:/bin")}};
  std::string rest = command;
  if (set == 0 && setEnd != std::string::npos) {
    environment["SIFTER_JOURNAL"] = command.substr(20, setEnd - 20);
    rest = command.substr(setEnd + 5);
  }
  size_t blank = rest.rfind(' ');
  return RunProgram(
      {rest.substr(0, blank), {rest.substr(blank + 1)}, box.CurrentDir(), environment, {}, 60});
#else
  return RunProgram(
      {"/bin/sh", {"-c", command}, box.CurrentDir(), {{"PATH", "/usr/bin:/bin"}}, {}, 60});
#endif
}

TEST_P(RunSummaryTest, EndsWithTheCountAndTheWayBack) {
  const SummaryCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(5, 23);
  MakeCandidate(box.bbs.users[1]);
  MakeCandidate(box.bbs.users[3]);
  box.bbs.email.push_back(MakeMail(box.bbs, 4));
  box.bbs.oldLog = "the log of the run before\r\n";
  box.Write();
  auto before = ReadTree(box.root());
  if (c.prepare) c.prepare(box);

  Ended run = c.run(box);

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
  std::string summary = c.summary(box);
  EXPECT_TRUE(run.out.ends_with(summary)) << "expected at the end:\n" << summary << run.out;
  std::string command = PastedCommand(run.out);
  EXPECT_EQ(!command.empty(), c.undoable) << run.out;
  if (command.empty()) return;

  if (testsupport::LaunchCommand(SIFTER_PROGRAM, {}).size() > 1) {
    GTEST_SKIP() << "a cross build: the shell can't start the program itself";
  }
  fs::permissions(box.Host("EMAIL.DAT"), fs::perms::owner_write, fs::perm_options::add);
  RunResult undo = RunPasted(box, command);
  // The index the run deleted is the BBS's to rebuild; every other file
  // is as it was, byte for byte, the log of the run before included.
  bool indexStays = std::string(c.name) == "StopAfterThePurges";
  EXPECT_EQ(undo.exitCode, indexStays ? 1 : 0) << command << "\n" << undo.out << undo.err;
  auto withoutIndex = [&](std::map<std::string, std::string> tree) {
    tree.erase(TreeKey(box.root(), box.Host("USERFILE.IDX")));
    return tree;
  };
  EXPECT_TRUE(SameTree(withoutIndex(ReadTree(box.root())), withoutIndex(before))) << undo.out;
}

INSTANTIATE_TEST_SUITE_P(Runs, RunSummaryTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SummaryCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
