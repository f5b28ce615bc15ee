// An environment variable of the test process changed for a scope: the
// value it had (or that it was unset) is put back when the owner goes.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

// Sets or removes a variable of this process's environment, where both the
// C library (getenv) and, on Windows, the host's own calls
// (GetEnvironmentVariableW) read it. (Each host half defines these.)
void SetVariable(const std::string& name, const std::string& value);
void UnsetVariable(const std::string& name);

// What separates the elements of PATH on this host: ":" on POSIX, ";" on
// Windows.
extern const char kPathListSeparator;

class ScopedVariable {
 public:
  // Remembers the variable's value and leaves it as it is.
  explicit ScopedVariable(std::string name);
  // Remembers it, then sets it to value, or unsets it when value is null.
  ScopedVariable(std::string name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

  void Set(const std::string& value);
  void Unset();

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace testsupport
