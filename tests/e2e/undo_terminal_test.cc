// sifter-undo --forget on a terminal: it asks first, and deletes only on
// "y"; --yes deletes without asking. (Without a terminal it asks nothing:
// tests/e2e/undo_test.cc.)
#include <gtest/gtest.h>

#include "tests/e2e/sifter_e2e.h"
#include "testsupport/posix/pty_child.h"

namespace e2e {
namespace {

// One row of the forget test, run as its own purge, journal and terminal session. The typed text
// does double duty: it is what gets sent to the program, and whether it is empty decides if the
// question must appear at all.
struct ForgetCase {
  const char* name;
  std::vector<std::string> extra;  // after --forget RUN
  const char* typed;               // "" : nothing is asked
  bool forgotten;
  int exitCode;
};

class UndoTerminalTest : public testing::TestWithParam<ForgetCase> {};

TEST_P(UndoTerminalTest, ForgetAsksFirst) {
  const ForgetCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(5, 41);
  MakeCandidate(box.bbs.users[1]);
  box.Write();
  // The question below says "1 user purged", so this run must purge exactly the one candidate,
  // user 2 (index 1).
  ASSERT_EQ(box.Run({}).exitCode, 0);
  std::string run = box.JournalRuns().at(0);
  const std::string question = "Forget run " + run + " for good (1 user purged)? Its journal " +
                               (box.JournalFolder() / (run + ".journal")).string() +
                               " is deleted, and the run can't be undone any more. [y/N] ";
  std::vector<std::string> args = {"--forget", run};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  testsupport::PtyChild child(25, 200);
  child.onOutput = [](std::string_view) { return std::string(); };
  child.StartProgram(SIFTER_UNDO_PROGRAM, args, box.CurrentDir(), box.environment);
  if (*c.typed != '\0') {
    // Typing waits for the tail of the question, so the answer can't come before it; if it never
    // shows, the test ends here.
    ASSERT_TRUE(child.WaitFor([&] { return child.raw.find("[y/N] ") != std::string::npos; }))
        << child.raw;
    child.Type(c.typed);
  }
  EXPECT_EQ(child.Wait(), c.exitCode) << child.raw;
  // Checked only after the program has ended, when a deletion would be complete.
  EXPECT_EQ(fs::exists(box.JournalFolder() / (run + ".journal")), !c.forgotten) << child.raw;
  bool asked = child.raw.find(question) != std::string::npos;
  // Works both ways: the full question must appear in the three rows that type something, and must
  // be absent with --yes.
  EXPECT_EQ(asked, *c.typed != '\0') << child.raw;
  if (c.forgotten) {
    EXPECT_NE(child.raw.find("Forgot run " + run), std::string::npos) << child.raw;
  } else {
    EXPECT_NE(child.raw.find("sifter-undo: run " + run + " is kept: nothing was deleted"),
              std::string::npos)
        << child.raw;
  }
  EXPECT_EQ(child.ModeChanges(), "");
}

INSTANTIATE_TEST_SUITE_P(Answers, UndoTerminalTest,
                         testing::Values(ForgetCase{"Yes", {}, "y", true, 0},
                                         ForgetCase{"No", {}, "n", false, 1},
                                         ForgetCase{"EnterIsNo", {}, "\r", false, 1},
                                         ForgetCase{"YesOption", {"--yes"}, "", true, 0}),
                         [](const testing::TestParamInfo<ForgetCase>& info) {
                           // Becomes the last part of the test's name, as in
                           // Answers/UndoTerminalTest.ForgetAsksFirst/EnterIsNo, so each row needs
                           // a unique name of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
