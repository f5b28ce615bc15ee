// Ending the run, and the operator's break.
//
// A run ends by EndRun(code): it throws RunEnded, which only the program's
// entry point (RunSifter) catches; it tidies up (the log, the terminal) and
// returns the code as the process's exit code. This keeps every stop testable
// inside one process: a test calls RunSifter and reads the code it returns.
#pragma once

namespace platform {

struct RunEnded {
  int exitCode;
};

// Ends the run with exitCode. Never returns.
[[noreturn]] void EndRun(int exitCode);

// Set by the operator's break: Ctrl-C (SIGINT), SIGTERM and SIGHUP, caught
// once the screen has started (platform/host.h), and Ctrl-C read from a
// raw-mode keyboard. The screen acts on it at its next write or key read.
void RequestBreak();
bool BreakRequested();
void ClearBreak();

}  // namespace platform
