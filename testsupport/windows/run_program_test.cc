// The process starter on Windows, where the host has no shell: a child of
// the test's own (sifter-test-child) does what the shell does on POSIX.
#include "testsupport/run_program.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/temp_dir.h"

namespace testsupport {
namespace {

TEST(RunProgramTest, PassesArgumentsEnvironmentDirectoryAndInput) {
  TempDir tmp;
  RunResult result = RunProgram({SIFTER_TEST_CHILD_PROGRAM,
                                 {"echo", "arg"},
                                 tmp.path,
                                 {{"FOO", "bar"}},
                                 std::string("in\0put", 6),
                                 10});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.out, tmp.path.string() + "\nbar arg\n" + std::string("in\0put", 6));
  EXPECT_EQ(result.err, "oops\n");
  EXPECT_FALSE(result.timedOut);
}

TEST(RunProgramTest, NoInputIsEndOfFileAndATimeoutKills) {
  TempDir tmp;
  RunResult eof =
      RunProgram({SIFTER_TEST_CHILD_PROGRAM, {"echo", "x"}, tmp.path, {}, std::nullopt, 10});
  EXPECT_EQ(eof.exitCode, 3);
  EXPECT_EQ(eof.out, tmp.path.string() + "\n x\n");
  RunResult hung =
      RunProgram({SIFTER_TEST_CHILD_PROGRAM, {"sleep"}, tmp.path, {}, std::nullopt, 1});
  EXPECT_TRUE(hung.timedOut);
  EXPECT_EQ(hung.exitCode, -1);
}
}  // namespace
}  // namespace testsupport
