/*
 * Turns a program, its arguments and its environment into the null-terminated pointer arrays that
 * execve takes. The arrays point into strings held beside them, so those strings must stay alive
 * and unchanged until the exec.
 */
#include "testsupport/posix/command_line.h"

#include <unistd.h>

#include "testsupport/run_program.h"

namespace testsupport {

namespace {
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}
}  // namespace

void ExecProgram(const std::string& program, const std::vector<std::string>& args,
                 char* const* environment) {
  std::vector<std::string> words = LaunchCommand(program, args);
  std::vector<char*> argv = Pointers(words);
  execve(argv[0], argv.data(), environment != nullptr ? environment : environ);
}

// The class declares words_ and variables_ before argv_ and envp_, so the strings exist when
// Pointers takes their addresses. Keep that order.
PreparedCommand::PreparedCommand(const std::string& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& environment)
    : words_(LaunchCommand(program, args)),
      variables_(ChildEnvironment(environment)),
      argv_(Pointers(words_)),
      envp_(Pointers(variables_)) {}

void PreparedCommand::Exec() const { execve(argv_[0], argv_.data(), envp_.data()); }

}  // namespace testsupport
