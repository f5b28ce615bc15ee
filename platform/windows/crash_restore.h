// The console handed back when the process dies of a crash it cannot
// survive (an unhandled exception, an abort): the terminal half's hand-back
// runs once, then the crash takes its course as before (the host's report,
// the abort's exit code).
#pragma once

namespace platform {

// From now on, a crash first calls handBack (once). The filter and the
// abort's handler are installed on the first call, once per process.
void ArmCrashRestore(void (*handBack)());

// The console was handed back the ordinary way: nothing left to do.
void DisarmCrashRestore();

}  // namespace platform
