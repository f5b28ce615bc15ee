/*
 * Runs a hand-back function when the process crashes. The exception filter and the SIGABRT handler
 * share one pointer, which arming sets and disarming or the first crash clears.
 */
#include "platform/windows/crash_restore.h"

#include <windows.h>

#include <csignal>

namespace platform {

namespace {

// Read by the crash's handlers: set before arming.
void (*armedHandBack)() = nullptr;

void HandBackOnce() {
  void (*handBack)() = armedHandBack;
  // Cleared before the call, so a crash inside handBack cannot run it again.
  armedHandBack = nullptr;
  if (handBack != nullptr) handBack();
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  HandBackOnce();
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal) {
  HandBackOnce();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void ArmCrashRestore(void (*handBack)()) {
  static bool installed = false;
  if (!installed) {
    SetUnhandledExceptionFilter(OnCrash);
    std::signal(SIGABRT, OnAbort);
    installed = true;
  }
  armedHandBack = handBack;
}

void DisarmCrashRestore() { armedHandBack = nullptr; }

}  // namespace platform
