#include "testsupport/scoped_variable.h"

#include <stdlib.h>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/wide_text.h"
#endif

namespace testsupport {

ScopedVariable::ScopedVariable(std::string name) : name_(std::move(name)) {
  if (const char* value = std::getenv(name_.c_str())) saved_ = value;
}

ScopedVariable::ScopedVariable(std::string name, const char* value)
    : ScopedVariable(std::move(name)) {
  if (value != nullptr) {
    Set(value);
  } else {
    Unset();
  }
}

ScopedVariable::~ScopedVariable() {
  if (saved_) {
    Set(*saved_);
  } else {
    Unset();
  }
}

void ScopedVariable::Set(const std::string& value) { SetVariable(name_, value); }

void ScopedVariable::Unset() { UnsetVariable(name_); }

#ifdef _WIN32
// The C library keeps a copy of its own: both are changed. (For the C
// library an empty value removes the variable; the host keeps it empty.)
void SetVariable(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
  SetEnvironmentVariableW(platform::Utf8ToWide(name).c_str(), platform::Utf8ToWide(value).c_str());
}

void UnsetVariable(const std::string& name) {
  _putenv_s(name.c_str(), "");
  SetEnvironmentVariableW(platform::Utf8ToWide(name).c_str(), nullptr);
}
#else
void SetVariable(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void UnsetVariable(const std::string& name) { unsetenv(name.c_str()); }
#endif

}  // namespace testsupport
