// Runs a program as a child process and collects what it wrote.
//
// The child gets exactly the environment given (plus TZ and the sanitizers'
// *SAN_OPTIONS variables when the test process has them, so that the child
// reads the same local clock and a sanitizer run keeps its settings), the
// given working directory, and the given bytes on standard input through a
// pipe that is closed after them; without input bytes standard input is
// /dev/null. Standard output and standard error are pipes, never terminals.
// A child still running after the timeout is killed with SIGKILL.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RunRequest {
  std::string program;
  std::vector<std::string> args;  // without the program name
  std::filesystem::path workingDirectory;
  std::map<std::string, std::string> environment;
  std::optional<std::string> input;  // nullopt: /dev/null
  int timeoutSeconds = 20;
};

struct RunResult {
  int exitCode = -1;  // -1 when the child did not exit normally
  int signal = 0;     // the signal that ended it, else 0
  bool timedOut = false;
  std::string out;  // standard output bytes
  std::string err;  // standard error bytes
};

// Throws std::runtime_error only when the child can't be started at all; an
// exec failure shows as exit code 127 with a message on standard error.
RunResult RunProgram(const RunRequest& request);

}  // namespace testsupport
