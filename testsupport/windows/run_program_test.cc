// The process starter on Windows, where the host has no shell: a child of
// the test's own (sifter-test-child) does what the shell does on POSIX.
#include "testsupport/run_program.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testsupport/temp_dir.h"
#include "testsupport/windows/command_line.h"

namespace testsupport {
namespace {

TEST(RunProgramTest, PassesArgumentsEnvironmentDirectoryAndInput) {
  TempDir tmp;
  RunResult result = RunProgram({SIFTER_TEST_CHILD_PROGRAM,
                                 {"echo", "arg"},
                                 tmp.path,
                                 {{"FOO", "bar"}},
                                 std::string("in\0put", 6)});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.out, tmp.path.string() + "\nbar arg\n" + std::string("in\0put", 6));
  EXPECT_EQ(result.err, "oops\n");
  EXPECT_FALSE(result.timedOut);
}

TEST(RunProgramTest, NoInputIsEndOfFileAndATimeoutKills) {
  TempDir tmp;
  RunResult eof =
      RunProgram({SIFTER_TEST_CHILD_PROGRAM, {"echo", "x"}, tmp.path, {}, std::nullopt});
  EXPECT_EQ(eof.exitCode, 3);
  EXPECT_EQ(eof.out, tmp.path.string() + "\n x\n");
  RunResult hung =
      RunProgram({SIFTER_TEST_CHILD_PROGRAM, {"sleep"}, tmp.path, {}, std::nullopt, 1});
  EXPECT_TRUE(hung.timedOut);
  EXPECT_EQ(hung.exitCode, -1);
}

// The child has no console (which under Wine would mean a console host
// beside it that can outlive it, holding its output open).
TEST(RunProgramTest, TheChildHasNoConsole) {
  TempDir tmp;
  RunResult result = RunProgram({SIFTER_TEST_CHILD_PROGRAM, {"console"}, tmp.path, {}, {}});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "no console\n");
}

// Wine's internal error at a start is the one failed start that is tried
// again, a bounded number of times, each with a note.
TEST(StartAgainAfterTest, OnlyWinesInternalErrorAndABoundedNumberOfTimes) {
  testing::internal::CaptureStderr();
  bool first = StartAgainAfter(ERROR_INTERNAL_ERROR, 1, "x.exe", "wine: out of luck\n");
  bool last = StartAgainAfter(ERROR_INTERNAL_ERROR, kStartAttempts, "x.exe", "");
  bool other = StartAgainAfter(ERROR_FILE_NOT_FOUND, 1, "x.exe", "");
  std::string notes = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(first);
  EXPECT_FALSE(last);
  EXPECT_FALSE(other);
  EXPECT_EQ(notes.rfind("testsupport: CreateProcessW of x.exe failed with 1359", 0), 0u) << notes;
  EXPECT_NE(notes.find("attempt 1 of 5"), std::string::npos) << notes;
  EXPECT_NE(notes.find("the child wrote: wine: out of luck"), std::string::npos) << notes;
  EXPECT_EQ(notes.find("x.exe", 10), notes.rfind("x.exe")) << "one note only: " << notes;
}
}  // namespace
}  // namespace testsupport
