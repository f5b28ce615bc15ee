// The portable part of starting a child: its environment. Each host half
// (testsupport/posix/, testsupport/windows/) starts the child its own way.
#include "testsupport/run_program.h"

#include <cstdlib>
#include <iostream>

namespace testsupport {

namespace {
// Variables passed through from the test's own environment.
constexpr const char* kPassedThrough[] = {"TZ", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};
}  // namespace

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& environment) {
  std::map<std::string, std::string> all = environment;
  for (const char* name : kPassedThrough) {
    const char* value = std::getenv(name);
    if (value != nullptr && all.count(name) == 0) all[name] = value;
  }
  // No program a test starts may keep a journal in the real home folder.
  all.try_emplace("SIFTER_JOURNAL", "off");
  std::vector<std::string> lines;
  for (const auto& [name, value] : all) lines.push_back(name + "=" + value);
  return lines;
}

void NoteTimeout(const RunRequest& request) {
  std::cerr << "RunProgram: " << request.program << " was still running after "
            << request.timeoutSeconds << " s: killed\n";
}

}  // namespace testsupport
