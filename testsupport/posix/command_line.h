// What execve needs to start a program as the tests start them: its words
// and its environment, made before a fork so that the child only execs.
// (The Windows half's command_line.h makes the same for CreateProcessW.)
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testsupport {

// In a child after fork: replaces it by program with args, started through
// LaunchCommand, with environment ("NAME=value" each) or, when it is null,
// this process's own. Returns only when the exec failed.
void ExecProgram(const std::string& program, const std::vector<std::string>& args,
                 char* const* environment = nullptr);

// Everything execve needs to start program with args (through
// LaunchCommand) and ChildEnvironment(environment), made before a fork so
// that the child has only to call Exec.
class PreparedCommand {
 public:
  PreparedCommand(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& environment);
  PreparedCommand(const PreparedCommand&) = delete;
  PreparedCommand& operator=(const PreparedCommand&) = delete;

  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }
  // execve; returns only when it failed. Async-signal-safe.
  void Exec() const;

 private:
  std::vector<std::string> words_;
  std::vector<std::string> variables_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

}  // namespace testsupport
