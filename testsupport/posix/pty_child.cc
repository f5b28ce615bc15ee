/*
 * Runs a child on a pseudo terminal and serves the master side without a thread of its own. Start
 * opens the terminal and forks, and StartProgram is Start with a body that execs. Pump does all
 * the reading and types back the answers of onOutput; WaitFor and Wait are loops round it. A test
 * therefore has to keep calling one of these, or a child that awaits a terminal's reply or has
 * filled the terminal's buffer stands still.
 */
#include "testsupport/posix/pty_child.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "testsupport/posix/command_line.h"

namespace testsupport {

namespace {

std::string Hex(unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%#lx", value);
  return text;
}

}  // namespace

PtyChild::PtyChild(int rows, int columns) : rows_(rows), columns_(columns) {}

PtyChild::~PtyChild() {
  // Wait sets ended after it has reaped the child; signalling the pid after that could hit another
  // process.
  if (pid > 0 && !ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyChild::Start(const std::function<int()>& body, const char* termName) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Taken before the fork, so the child can't have changed the mode yet.
  if (tcgetattr(master_, &initialMode_) != 0) throw std::runtime_error("tcgetattr failed");
  pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(master_);
    if (login_tty(slave) != 0) _exit(92);
    setenv("TERM", termName, 1);
    unsetenv("NO_COLOR");
    // The child is a copy of the test process; _exit keeps it from running the test's exit
    // handlers or flushing its buffered output twice.
    _exit(body());
  }
  // While the parent held the slave side open, the master would never report that the child had
  // closed it.
  close(slave);
}

void PtyChild::StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& workingDirectory,
                            const std::map<std::string, std::string>& environment) {
  PreparedCommand command(program, args, environment);
  std::string directory = workingDirectory.string();
  // Capturing by reference is fine here: the child runs the body on its own copy of this stack
  // frame.
  Start([&] {
    if (chdir(directory.c_str()) != 0) return 125;
    command.Exec();
    return 127;
  });
}

bool PtyChild::Pump(int waitMs) {
  pollfd p{master_, POLLIN, 0};
  // A timeout counts as still open, so true doesn't mean that anything was read.
  if (poll(&p, 1, waitMs) <= 0) return true;
  char buffer[4096];
  ssize_t n = read(master_, buffer, sizeof buffer);
  // Linux reports a closed slave side as a read error (EIO) rather than as end of file, so both
  // end the pumping.
  if (n <= 0) return false;
  raw.append(buffer, static_cast<size_t>(n));
  if (onOutput) {
    Type(onOutput(std::string_view(buffer, static_cast<size_t>(n))));
  }
  return true;
}

bool PtyChild::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  // done is asked before the clock, so a condition that already holds succeeds with no patience at
  // all.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!Pump(50)) return done();
  }
  return true;
}

void PtyChild::Type(const std::string& bytes) {
  if (bytes.empty()) return;
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("typing to the terminal failed");
  }
}

int PtyChild::Wait(std::chrono::milliseconds patience) {
  using namespace std::chrono_literals;
  if (pid < 0) return -1;  // never started
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    // Reading while waiting keeps a child with much output from blocking before it can exit.
    bool open = Pump(50);
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // The rest of its output, until its side of the terminal closes.
      while (Pump(50) && std::chrono::steady_clock::now() < deadline) {
      }
      ended = true;
    } else if (!open) {
      // With the terminal closed Pump returns at once, and without this sleep the loop would spin
      // until the child exits.
      std::this_thread::sleep_for(10ms);
    }
  }
  if (!ended) return -1;
  // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string PtyChild::ModeChanges() const {
  termios now{};
  if (tcgetattr(master_, &now) != 0) return std::string("tcgetattr: ") + std::strerror(errno);
  std::string changes;
  auto flags = [&](const char* name, tcflag_t before, tcflag_t after) {
    if (before != after)
      changes += std::string(name) + " " + Hex(before) + " -> " + Hex(after) + "; ";
  };
  flags("c_lflag", initialMode_.c_lflag, now.c_lflag);
  flags("c_iflag", initialMode_.c_iflag, now.c_iflag);
  flags("c_oflag", initialMode_.c_oflag, now.c_oflag);
  // The control characters are an array, so only the fact that they differ is noted.
  if (std::memcmp(now.c_cc, initialMode_.c_cc, sizeof now.c_cc) != 0) changes += "c_cc; ";
  return changes;
}

}  // namespace testsupport
