// A program started as a child process that keeps running while the test
// acts on it (kills it, breaks it, changes its files), on either host (each
// host half defines it: testsupport/posix/, testsupport/windows/).
//
// The child gets LaunchCommand(program, args), ChildEnvironment(environment),
// the working directory, the null device as standard input and outPath
// (made anew) as standard output and error: never a terminal or console.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// How a child ended.
struct ChildEnd {
  int exitCode = -1;  // -1 when it did not exit by itself (a signal, a kill)
  int signal = 0;     // POSIX: the signal that ended it
  bool Exited() const { return exitCode >= 0; }
};

class ChildProcess {
 public:
  // Throws std::runtime_error when the child can't be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& workingDirectory,
               const std::map<std::string, std::string>& environment,
               const std::filesystem::path& outPath);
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

  // Waits for the end; the child is gone afterwards.
  ChildEnd Wait();
  // True, with *end, once the child has ended.
  bool Ended(ChildEnd* end);

 private:
  bool running_ = false;
  ChildEnd end_;
  // What the host keeps of the child (each host half defines it).
  struct Host;
  std::unique_ptr<Host> host_;
};

}  // namespace testsupport
