// Standard output, the keyboard's raw mode and the break signals on POSIX.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/posix/crash_restore.h"
#include "platform/posix/host_terminal_testing.h"
#include "platform/process.h"

namespace platform {

namespace {

// The terminal whose mode StartRawKeyboard changed, and that mode as found.
struct RawKeyboard {
  int fd = -1;  // -1 while the mode is the terminal's own
  termios savedMode{};
};
RawKeyboard rawKeyboard;

void OnBreakSignal(int) { RequestBreak(); }

void InstallBreakHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a key read waiting in read() must wake up and see the break.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool NoColour() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

bool DumbTerminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0;
}

}  // namespace

HostTerminal StartHostTerminal() {
  static bool handlersInstalled = false;
  if (!handlersInstalled) {
    InstallBreakHandlers();
    signal(SIGPIPE, SIG_IGN);  // a closed pipe must not kill a purge half done
    handlersInstalled = true;
  }
  HostTerminal terminal;
  terminal.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  terminal.inputIsTerminal = isatty(STDIN_FILENO) == 1;
  winsize size{};
  if (terminal.outputIsTerminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    terminal.rows = size.ws_row;
    terminal.columns = size.ws_col;
  }
  terminal.dumb = DumbTerminal();
  terminal.noColour = NoColour();
  return terminal;
}

namespace {
void WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // a closed pipe or a full disk: the screen reports no errors
    }
  }
}
}  // namespace

void WriteHostOutput(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

void WriteHostErrorOutput(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }

bool StartRawKeyboard() {
  const int fd = STDIN_FILENO;
  RestoreKeyboardMode();
  // A job in the background (sifter ... > list.txt &) would be stopped by
  // SIGTTOU for changing the mode; such a run may never read a key, so the
  // terminal is left as it is and a key read, if one comes, stops the job
  // with SIGTTIN the way a shell expects.
  if (tcgetpgrp(fd) != getpgrp()) return false;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return false;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  // Ctrl-C still raises SIGINT, so that a break typed while the screen is
  // being written is seen at the next write, not only at a key read; the
  // screen output already sent is not thrown away by it.
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VINTR] = 3;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  rawKeyboard = {fd, saved};
  return true;
}

void RestoreKeyboardMode() {
  if (rawKeyboard.fd < 0) return;
  // The run may have been moved to the background meanwhile; the mode is
  // handed back all the same instead of stopping the job on its way out.
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetattr(rawKeyboard.fd, TCSANOW, &rawKeyboard.savedMode);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  rawKeyboard.fd = -1;
}

void DiscardTypedKeys() {
  if (rawKeyboard.fd >= 0) tcflush(rawKeyboard.fd, TCIFLUSH);
}

int ReadHostInput(int timeoutMs) { return ReadByteFromFd(STDIN_FILENO, timeoutMs); }

void ArmTerminalRestore(bool resetScreen) {
  ArmCrashRestore(rawKeyboard.fd, rawKeyboard.savedMode, resetScreen);
}

void DisarmTerminalRestore() { DisarmCrashRestore(); }

namespace {

// The break signals are held back from the test of the break flag until the
// wait has begun, and the wait lets them in again: a break that comes just
// before the wait still ends it. Raw mode keeps ISIG on, so a Ctrl-C is a
// signal and never a byte that would end a plain read.
int WaitForInput(int fd, int timeoutMs) {
  sigset_t breakSignals;
  sigemptyset(&breakSignals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&breakSignals, signal);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &breakSignals, &previous);
  int ready = -1;
  errno = EINTR;
  if (!BreakRequested()) {
    pollfd p{fd, POLLIN, 0};
    timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    ready = ppoll(&p, 1, timeoutMs >= 0 ? &limit : nullptr, &previous);
  }
  int waitError = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (ready < 0) return waitError == EINTR ? kInterrupted : kEndOfInput;
  if (ready == 0) return kTimedOut;
  return 0;
}

}  // namespace

int ReadByteFromFd(int fd, int timeoutMs) {
  if (int waited = WaitForInput(fd, timeoutMs); waited != 0) return waited;
  unsigned char b = 0;
  ssize_t n = read(fd, &b, 1);
  if (n == 1) return b;
  if (n < 0 && errno == EINTR) return kInterrupted;
  if (n < 0 && errno == EAGAIN) return kTimedOut;
  return kEndOfInput;
}

}  // namespace platform
