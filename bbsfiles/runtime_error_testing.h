// Test entry to the run-time error stop: its line (RuntimeErrorLine), which
// the preview also uses to name the stops it foresees and sifter-undo shows
// for a run that ended so, is declared in
// bbsfiles/runtime_error.h.
#pragma once

#include "bbsfiles/runtime_error.h"
