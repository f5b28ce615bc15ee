#include "platform/process.h"

#include <csignal>

namespace platform {

namespace {
// Set from a signal handler (platform/host.h), so no more than a flag.
volatile std::sig_atomic_t breakFlag = 0;
}  // namespace

void EndRun(int exitCode) { throw RunEnded{exitCode}; }
void EndRun(const RunEnded& ending) { throw ending; }

void RequestBreak() { breakFlag = 1; }
bool BreakRequested() { return breakFlag != 0; }
void ClearBreak() { breakFlag = 0; }

}  // namespace platform
