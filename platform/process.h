// Ending the run, and the operator's break.
//
// A run ends by EndRun(code): it throws RunEnded, which only the program's
// entry point (RunSifter) catches; it tidies up (the log, the terminal) and
// returns the code as the process's exit code. This keeps every stop testable
// inside one process: a test calls RunSifter and reads the code it returns.
#pragma once

#include <cstdint>

namespace platform {

// What ended a run that did not end normally, as the journal records it.
enum class EndCause : uint8_t {
  kProgramStop = 1,    // one of the program's own stops, exit code 0
  kNoSystemPaths = 2,  // "SYSPATHS.CFG not found"
  kBadOption = 3,      // "Parameter format incorrect"
  kNoUserFile = 4,     // "USERFILE Not Found!"
  kRuntimeError = 5,   // the run-time error stop, at location
  kBreak = 6,          // the operator's break, or the end of input at a question
  kNeighbour = 7,      // a program of the DOSBox family held a file the run would change
  kNotKept = 8,        // the run went to its end, but some of its changes did not stay
};

struct RunEnded {
  int exitCode;
  EndCause cause = EndCause::kProgramStop;
  uint32_t location = 0;  // the run-time error stop's segment << 16 | offset
};

// Ends the run with exitCode (a program stop). Never returns.
[[noreturn]] void EndRun(int exitCode);
// Ends the run as ending says. Never returns.
[[noreturn]] void EndRun(const RunEnded& ending);

// Set by the operator's break, caught once the screen has started
// (platform/host.h): Ctrl-C, on POSIX also SIGTERM and SIGHUP (Ctrl-C is
// SIGINT), on Windows Ctrl-Break and closing the console, logging off and
// shutting down (console control events); and Ctrl-C read from a raw-mode
// keyboard. The screen acts on it at its next write or key read.
void RequestBreak();
bool BreakRequested();
void ClearBreak();

}  // namespace platform
