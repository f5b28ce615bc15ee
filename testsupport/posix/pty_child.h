// A child process on the slave side of a pseudo terminal, for tests of what
// a program does on a real terminal; the test holds the master side.
//
// The child leads a session of its own with the terminal as its
// controlling terminal and as its standard input, output and error. Every
// byte it writes is kept in raw and handed to onOutput, whose answer (a
// terminal emulator's replies, such as a cursor position report) is typed
// back to the child. A child still running when the PtyChild goes is
// killed. What can't be done as asked (no terminal, no child, bytes that
// can't all be typed) throws std::runtime_error, which fails the test.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class PtyChild {
 public:
  // Patience for the waits below: generous, as CI machines are loaded.
  static constexpr std::chrono::seconds kPatience{60};

  PtyChild(int rows, int columns);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // Runs body in the child, which ends with its result as exit code; TERM is
  // termName there and NO_COLOR is unset.
  void Start(const std::function<int()>& body, const char* termName = "xterm-256color");
  // Starts program with args through LaunchCommand in workingDirectory, with
  // ChildEnvironment(environment) as its environment (so TERM is what
  // environment says): everything execve needs is made before the fork. An
  // exec that fails ends the child with 127, a missing directory with 125.
  void StartProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& workingDirectory,
                    const std::map<std::string, std::string>& environment);

  // Reads what the child wrote for up to waitMs milliseconds. False once
  // the child's side of the terminal is closed.
  bool Pump(int waitMs);
  // Pumps until done() holds (true) or patience runs out or the child's
  // side closed without done() (false).
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience);
  // Sends bytes to the child as typed.
  void Type(const std::string& bytes);
  // Waits for the child's end and its last output: its exit code, 128 + the
  // signal that ended it, or -1 when it is still running after patience.
  int Wait(std::chrono::milliseconds patience = kPatience);

  // What differs between the terminal's mode now and before the child ran
  // (local, input and output flags, control characters); empty when
  // nothing does.
  std::string ModeChanges() const;

  // Read by the tests as they go.
  pid_t pid = -1;
  std::string raw;  // every byte the child wrote
  std::function<std::string(std::string_view)> onOutput;
  int status = 0;  // the wait status, once the child has ended
  bool ended = false;

 private:
  int rows_;
  int columns_;
  int master_ = -1;
  termios initialMode_{};  // the terminal's mode before the child ran
};

}  // namespace testsupport
