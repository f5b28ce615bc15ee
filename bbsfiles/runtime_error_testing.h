// Test entry to the run-time error stop: its line (RuntimeErrorLine), which
// sifter-undo also shows for a run that ended so, is declared in
// bbsfiles/runtime_error.h.
#pragma once

#include "bbsfiles/runtime_error.h"
