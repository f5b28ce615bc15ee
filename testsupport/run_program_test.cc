#include "testsupport/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/scoped_variable.h"
#include "testsupport/temp_dir.h"

namespace testsupport {
namespace {

// A program of this build (this very test) starts from a test, also in a
// cross build where only the emulator can run it; the host's own programs
// start as they are.
TEST(RunProgramTest, StartsTheBuildsOwnProgramsAndTheHosts) {
  TempDir tmp;
  const std::string self = ThisProgram();
  RunResult listed = RunProgram({self, {"--gtest_list_tests"}, tmp.path, {}, std::nullopt});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("StartsTheBuildsOwnProgramsAndTheHosts"), std::string::npos);
  EXPECT_EQ(LaunchCommand("/bin/sh", {"-c", "x"}),
            (std::vector<std::string>{"/bin/sh", "-c", "x"}));
  const std::vector<std::string> command = LaunchCommand(self, {"a"});
  EXPECT_EQ(command.end()[-2], self);
  EXPECT_EQ(command.back(), "a");
}

// A child's environment is the one asked for, with this process's clock
// zone and sanitizer settings added unless it sets them itself, and the
// journal off unless it names one.
TEST(ChildEnvironmentTest, AddsTheClockZoneAndSanitizerSettingsUnlessGiven) {
  ScopedVariable tz("TZ", "Europe/Vienna");
  ScopedVariable lsan("LSAN_OPTIONS", "report_objects=1");
  ScopedVariable asan("ASAN_OPTIONS", nullptr);
  ScopedVariable ubsan("UBSAN_OPTIONS", nullptr);
  ScopedVariable home("HOME", "/home/nobody");
  ScopedVariable journal("SIFTER_JOURNAL", "/home/nobody/journal");
  EXPECT_EQ(ChildEnvironment({{"PATH", "/bin"}, {"TZ", "UTC"}}),
            (std::vector<std::string>{"LSAN_OPTIONS=report_objects=1", "PATH=/bin",
                                      "SIFTER_JOURNAL=off", "TZ=UTC"}));
  EXPECT_EQ(ChildEnvironment({}),
            (std::vector<std::string>{"LSAN_OPTIONS=report_objects=1", "SIFTER_JOURNAL=off",
                                      "TZ=Europe/Vienna"}));
  EXPECT_EQ(ChildEnvironment({{"SIFTER_JOURNAL", "/tmp/j"}}),
            (std::vector<std::string>{"LSAN_OPTIONS=report_objects=1", "SIFTER_JOURNAL=/tmp/j",
                                      "TZ=Europe/Vienna"}));
}

}  // namespace
}  // namespace testsupport
