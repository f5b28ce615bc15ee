// An environment variable of the test process changed for a scope: the
// value it had (or that it was unset) is put back when the owner goes.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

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
