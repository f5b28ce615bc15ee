#include "platform/process.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace platform {

namespace {
volatile std::sig_atomic_t breakFlag = 0;

void OnBreakSignal(int) { breakFlag = 1; }
}  // namespace

void EndRun(int exitCode) { throw RunEnded{exitCode}; }

void RequestBreak() { breakFlag = 1; }
bool BreakRequested() { return breakFlag != 0; }
void ClearBreak() { breakFlag = 0; }

void InstallBreakHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a key read waiting in read() must wake up and see the break.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace platform
