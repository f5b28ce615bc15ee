// Runs a program as a child process and collects what it wrote; and the
// parts of that which other ways of starting a child share: its command and
// its environment.
//
// The child gets exactly the environment given (plus TZ and the sanitizers'
// *SAN_OPTIONS variables when the test process has them, and
// SIFTER_JOURNAL=off unless the environment names it, see
// ChildEnvironment), the given working directory, and the given bytes on
// standard input through a pipe that is closed after them; without input
// bytes standard input is the null device. Standard output and standard
// error are pipes, never terminals or consoles. A child still running after
// the timeout is killed (SIGKILL; TerminateProcess on Windows), with a note
// on this process's standard error. Under Wine a start that fails with
// Wine's internal error is tried again (see ChildProcess).
//
// Each host half (testsupport/posix/, testsupport/windows/) starts the
// child; the POSIX half's command_line.h also starts one after a fork.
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
  std::optional<std::string> input;  // nullopt: the null device
  // A guard against a hung child, not a measure of speed: generous, as CI
  // machines are loaded, and Wine on a loaded machine is many times slower.
  int timeoutSeconds = 120;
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
// The program is started through LaunchCommand.
RunResult RunProgram(const RunRequest& request);

// The path of the program this code runs in.
std::string ThisProgram();

// The words that start program with args. In a cross build (SIFTER_LAUNCHER,
// the build's CMAKE_CROSSCOMPILING_EMULATOR such as qemu-aarch64) a program
// for the build's own machine, an ELF file like this test, gets the emulator
// in front; the host's programs (/bin/sh, cmake) and scripts start as they
// are. On Windows the words are program and args as they are.
std::vector<std::string> LaunchCommand(const std::string& program,
                                       const std::vector<std::string>& args);

// The environment ("NAME=value" each) of a child that is to run with
// exactly environment: those variables, and TZ, ASAN_OPTIONS, UBSAN_OPTIONS
// and LSAN_OPTIONS with this process's values where environment does not
// set them and this process has them, so that the child reads the same
// local clock and a sanitizer run keeps its settings in the child; and
// SIFTER_JOURNAL=off where environment does not name it, so that no sifter
// a test starts keeps a journal in the real home folder.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& environment);

// For the host halves: the note on standard error that the request's child
// ran out of time and was killed.
void NoteTimeout(const RunRequest& request);

}  // namespace testsupport
