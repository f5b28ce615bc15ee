#include "platform/posix/crash_restore.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "platform/posix/guarded_copy.h"

namespace platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP};

// Read by the signal handler: plain data set before arming.
volatile std::sig_atomic_t armed = 0;
int savedFd = -1;
termios savedMode{};
bool savedResetScreen = false;
struct sigaction previous[NSIG];

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  ResumeGuardedCopy(signal, info);  // does not return when it was the copy's
  if (armed) {
    armed = 0;
    if (savedFd >= 0) tcsetattr(savedFd, TCSANOW, &savedMode);
    if (savedResetScreen) {
      static const char kReset[] = "\x1b[r\x1b[0m\r\n";
      ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
      (void)ignored;
    }
  }
  // Hand the signal to whoever had it before. A fault that the kernel
  // raised comes again when the faulting instruction runs again on return,
  // so that handler (a sanitizer's) sees the fault itself; any other signal
  // is raised again, and arrives on return.
  sigaction(signal, &previous[signal], nullptr);
  bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
  if (!fault || info == nullptr || info->si_code <= 0) raise(signal);
}

}  // namespace

void CatchFatalSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, &previous[signal]);
}

void ArmCrashRestore(int ttyFd, const termios& mode, bool resetScreen) {
  armed = 0;
  savedFd = ttyFd;
  savedMode = mode;
  savedResetScreen = resetScreen;
  CatchFatalSignals();
  armed = 1;
}

void DisarmCrashRestore() { armed = 0; }

}  // namespace platform
