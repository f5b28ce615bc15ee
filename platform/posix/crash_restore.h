// The terminal handed back when the process dies of a signal it cannot
// survive (a crash, an abort): the keyboard mode restored and, for the
// full-screen form, the scrolling region and colours reset. The signal then
// takes its course as before (a sanitizer's report, a core dump).
//
// Its handler is the process's one handler of these signals, so that a
// SIGBUS of a guarded copy from a file mapping (platform/posix/guarded_copy.h)
// resumes that copy whichever of the two was installed first, and is never
// taken for a crash.
#pragma once

#include <termios.h>

namespace platform {

// From now on, a fatal signal puts mode back on ttyFd (when ttyFd >= 0) and,
// when resetScreen, writes the reset sequences to standard output.
void ArmCrashRestore(int ttyFd, const termios& mode, bool resetScreen);

// The terminal was handed back the ordinary way: nothing left to do.
void DisarmCrashRestore();

// Installs the handler, once per process, without arming it: for a guarded
// copy, which needs it to catch its SIGBUS.
void CatchFatalSignals();

}  // namespace platform
