// Test entry to the run-time error stop.
#pragma once

#include <string>

#include "bbsfiles/runtime_error.h"

namespace bbsfiles {

// The stop's line without its line end: "Runtime error 002 at 1500:0010."
std::string RuntimeErrorLine(int errorNumber, FileRole role, FileStep step);

}  // namespace bbsfiles
