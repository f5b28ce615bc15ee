#include "platform/posix/crash_restore.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP};

// Read by the signal handler: plain data set before arming.
volatile std::sig_atomic_t armed = 0;
int savedFd = -1;
termios savedMode{};
bool savedResetScreen = false;
struct sigaction previous[NSIG];

void OnFatalSignal(int signal) {
  if (armed) {
    armed = 0;
    if (savedFd >= 0) tcsetattr(savedFd, TCSANOW, &savedMode);
    if (savedResetScreen) {
      static const char kReset[] = "\x1b[r\x1b[0m\r\n";
      ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
      (void)ignored;
    }
  }
  // Hand the signal to whoever had it before; it is raised again on return.
  sigaction(signal, &previous[signal], nullptr);
  raise(signal);
}

void InstallOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, &previous[signal]);
}

}  // namespace

void ArmCrashRestore(int ttyFd, const termios& mode, bool resetScreen) {
  armed = 0;
  savedFd = ttyFd;
  savedMode = mode;
  savedResetScreen = resetScreen;
  InstallOnce();
  armed = 1;
}

void DisarmCrashRestore() { armed = 0; }

}  // namespace platform
