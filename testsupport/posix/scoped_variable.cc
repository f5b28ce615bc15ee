// The process's environment on POSIX: the C library's alone.
#include "testsupport/scoped_variable.h"

#include <stdlib.h>

namespace testsupport {

const char kPathListSeparator = ':';

void SetVariable(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void UnsetVariable(const std::string& name) { unsetenv(name.c_str()); }

}  // namespace testsupport
