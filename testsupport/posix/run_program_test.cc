// The process starter on POSIX, with the host's own shell and programs.
#include "testsupport/run_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "testsupport/temp_dir.h"

namespace testsupport {
namespace {

// Runs the host's own sh, cat and sleep through RunProgram and checks the exit code, both output
// streams, the timeout flag and the ending signal that come back.
TEST(RunProgramTest, PassesArgumentsEnvironmentDirectoryAndInput) {
  TempDir tmp;
  RunResult result =
      RunProgram({"/bin/sh",
                  {"-c", "pwd; echo \"$FOO\" \"$1\"; cat; echo oops >&2; exit 3", "sh", "arg"},
                  tmp.path,
                  {{"FOO", "bar"}},
                  std::string("in\0put", 6)});
  EXPECT_EQ(result.exitCode, 3);
  // pwd prints the resolved path, which tmp.path already is after fs::canonical. The input holds a
  // NUL, so its length 6 is spelled out.
  EXPECT_EQ(result.out, tmp.path.string() + "\nbar arg\n" + std::string("in\0put", 6));
  EXPECT_EQ(result.err, "oops\n");
  EXPECT_FALSE(result.timedOut);
}

TEST(RunProgramTest, NoInputIsEndOfFileAndATimeoutKills) {
  TempDir tmp;
  RunResult eof = RunProgram({"/bin/cat", {}, tmp.path, {}, std::nullopt});
  EXPECT_EQ(eof.exitCode, 0);
  EXPECT_EQ(eof.out, "");
  // The last field is timeoutSeconds: 1 s against a sleep of 30.
  RunResult hung = RunProgram({"/bin/sleep", {"30"}, tmp.path, {}, std::nullopt, 1});
  EXPECT_TRUE(hung.timedOut);
  EXPECT_EQ(hung.signal, SIGKILL);
}
}  // namespace
}  // namespace testsupport
