// Test entry to the run-time error stop: RuntimeErrorLine, the stop's line,
// is declared with the stop itself.
#pragma once

#include "bbsfiles/runtime_error.h"
