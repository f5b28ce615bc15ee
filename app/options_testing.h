// Test entry to the option parsing.
#pragma once

#include "support/extended.h"

namespace app {

// A ratio option's value as its 32-bit float: the nearest float, ties to
// even. A magnitude too large for a finite float stops the run with
// run-time error 205.
float StoreRatio(support::Extended value);

}  // namespace app
