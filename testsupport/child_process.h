// A program started as a child process that keeps running while the test
// acts on it (kills it, breaks it, changes its files, types to it), on
// either host (each host half defines it: testsupport/posix/,
// testsupport/windows/).
//
// The child gets LaunchCommand(program, args), ChildEnvironment(environment),
// the working directory, outPath (made anew) as standard output and error,
// and as standard input the null device, or with pipedInput a pipe that
// Type writes to: never a terminal or console.
//
// Under Wine a start that fails with Wine's internal error (the new process
// ended before any of the program ran) is tried again a few times, each with
// a note on this process's standard error (see StartAgainAfter in
// testsupport/windows/command_line.h).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// How a child ended.
struct ChildEnd {
  int exitCode = -1;      // -1 when it did not exit by itself (a signal, a kill)
  int signal = 0;         // POSIX: the signal that ended it
  bool timedOut = false;  // still running when the wait ran out of patience: killed then
  bool Exited() const { return exitCode >= 0; }
};

class ChildProcess {
 public:
  // How long Wait waits by default: a guard against a hung child, generous
  // because CI machines are loaded (and Wine on a loaded machine is slow).
  static constexpr std::chrono::seconds kPatience{120};

  // Throws std::runtime_error when the child can't be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& workingDirectory,
               const std::map<std::string, std::string>& environment,
               const std::filesystem::path& outPath, bool pipedInput = false);
  // A child still running is killed and waited for.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Ends the child at once, with no chance to tidy up (SIGKILL,
  // TerminateProcess).
  void Kill();
  // The operator's break: SIGINT on POSIX; on Windows Ctrl-Break, the
  // console control event, sent to the child's process group (which needs
  // a console that the test and the child share).
  void Break();
  // POSIX only: sends the signal.
  void Signal(int signal);

  // With pipedInput: writes the bytes to the child's standard input, as
  // typed keys. False when the child no longer takes them (it ended, or
  // its input stayed full for kPatience).
  bool Type(const std::string& bytes);
  // With pipedInput: the end of the child's input.
  void CloseInput();

  // Waits for the end; the child is gone afterwards. A child still running
  // after patience is killed, with a note on this process's standard error,
  // and its end says timedOut.
  ChildEnd Wait(std::chrono::milliseconds patience = kPatience);
  // True, with *end, once the child has ended.
  bool Ended(ChildEnd* end);

 private:
  void NoteTimeout(std::chrono::milliseconds patience) const;

  std::string program_;
  bool running_ = false;
  ChildEnd end_;
  // What the host keeps of the child (each host half defines it).
  struct Host;
  std::unique_ptr<Host> host_;
};

}  // namespace testsupport
