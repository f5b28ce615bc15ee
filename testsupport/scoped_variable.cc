/*
 * Saves a variable's value on construction and restores it on destruction, through the host's
 * SetVariable and UnsetVariable.
 */
#include "testsupport/scoped_variable.h"

#include <cstdlib>

namespace testsupport {

ScopedVariable::ScopedVariable(std::string name) : name_(std::move(name)) {
  if (const char* value = std::getenv(name_.c_str())) saved_ = value;
}

// The delegated constructor saves the old value before the body changes it.
ScopedVariable::ScopedVariable(std::string name, const char* value)
    : ScopedVariable(std::move(name)) {
  if (value != nullptr) {
    Set(value);
  } else {
    Unset();
  }
}

ScopedVariable::~ScopedVariable() {
  // Empty saved_ means the variable was unset.
  if (saved_) {
    Set(*saved_);
  } else {
    Unset();
  }
}

void ScopedVariable::Set(const std::string& value) { SetVariable(name_, value); }

void ScopedVariable::Unset() { UnsetVariable(name_); }

}  // namespace testsupport
