// The process's environment on Windows: the C library keeps a copy of its
// own, so both it and the host's are changed. (For the C library an empty
// value removes the variable; the host keeps it empty.)
#include "testsupport/scoped_variable.h"

#include <stdlib.h>
#include <windows.h>

#include "platform/windows/wide_text.h"

namespace testsupport {

const char kPathListSeparator = ';';

void SetVariable(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
  SetEnvironmentVariableW(platform::Utf8ToWide(name).c_str(), platform::Utf8ToWide(value).c_str());
}

void UnsetVariable(const std::string& name) {
  _putenv_s(name.c_str(), "");
  SetEnvironmentVariableW(platform::Utf8ToWide(name).c_str(), nullptr);
}

}  // namespace testsupport
