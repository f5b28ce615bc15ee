// ChildProcess on POSIX: fork and exec.
#include "testsupport/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "testsupport/posix/command_line.h"

namespace testsupport {

struct ChildProcess::Host {
  // -1 in either field means there is none: no child yet, or no open input pipe.
  pid_t pid = -1;
  int input = -1;  // the test's end of the input pipe
};

namespace {
// A child either exits or is ended by a signal, so one field is set and the other keeps its
// default.
ChildEnd EndOf(int status) {
  ChildEnd end;
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}
}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& workingDirectory,
                           const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& outPath, bool pipedInput)
    : program_(program), host_(std::make_unique<Host>()) {
  // Made before the fork, so that the child only calls exec.
  PreparedCommand command(program, args, environment);
  std::string cwd = workingDirectory.string();
  std::string out = outPath.string();
  int inputPipe[2] = {-1, -1};
  if (pipedInput) {
    // A child that ends without reading all its input must not kill the test.
    signal(SIGPIPE, SIG_IGN);
    // Close-on-exec keeps both pipe ends out of the program. If it held the write end itself, it
    // would never see the end of its input. The copy that dup2 makes on descriptor 0 stays open.
    if (pipe2(inputPipe, O_CLOEXEC) != 0) throw std::runtime_error("ChildProcess: pipe failed");
  }
  host_->pid = fork();
  if (host_->pid < 0) {
    // Saved first, as the close calls may change errno.
    int error = errno;
    if (pipedInput) {
      close(inputPipe[0]);
      close(inputPipe[1]);
    }
    throw std::runtime_error("ChildProcess: fork failed with errno " + std::to_string(error));
  }
  if (host_->pid == 0) {
    // An ignored signal stays ignored across exec, so the program gets the default back.
    signal(SIGPIPE, SIG_DFL);
    int in = pipedInput ? inputPipe[0] : open("/dev/null", O_RDONLY);
    // Opened before chdir, so a relative outPath is taken from the test's own directory. Output
    // and error share this one open file and its offset, so neither overwrites the other.
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(o, 2) < 0) _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(125);
    command.Exec();
    _exit(127);
  }
  if (pipedInput) {
    close(inputPipe[0]);
    host_->input = inputPipe[1];
    // Without this a full pipe would block write, and Type couldn't keep its deadline.
    fcntl(host_->input, F_SETFL, O_NONBLOCK);
  }
  running_ = true;
}

ChildProcess::~ChildProcess() {
  CloseInput();
  // Waiting after the kill also reaps the child, so no zombie is left.
  if (running_) {
    Kill();
    Wait();
  }
}

void ChildProcess::Kill() { Signal(SIGKILL); }

void ChildProcess::Break() { Signal(SIGINT); }

void ChildProcess::Signal(int signal) {
  // Once the child is reaped its pid may belong to another process, so nothing is sent then.
  if (running_) kill(host_->pid, signal);
}

// True means that all bytes are in the pipe, not that the child has read them. Without an open
// pipe only an empty string succeeds.
bool ChildProcess::Type(const std::string& bytes) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  size_t written = 0;
  while (host_->input >= 0 && written < bytes.size()) {
    ssize_t put = write(host_->input, bytes.data() + written, bytes.size() - written);
    if (put > 0) {
      written += static_cast<size_t>(put);
    } else if (put < 0 && errno == EAGAIN) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd ready = {host_->input, POLLOUT, 0};
      // Waits at most 100 ms at a time, so the deadline is looked at again.
      poll(&ready, 1, 100);
    } else if (put < 0 && errno != EINTR) {
      return false;  // EPIPE: the child is gone
    }
  }
  return written == bytes.size();
}

void ChildProcess::CloseInput() {
  if (host_->input >= 0) close(host_->input);
  host_->input = -1;
}

ChildEnd ChildProcess::Wait(std::chrono::milliseconds patience) {
  if (!running_) return end_;
  // Polled, so that the wait is bounded; a short sleep at first, as most
  // children the tests wait for are about to end.
  auto deadline = std::chrono::steady_clock::now() + patience;
  // The nap doubles from 100 microseconds up to 3200 and then stays at 5000.
  auto nap = std::chrono::microseconds(100);
  ChildEnd end;
  while (!Ended(&end)) {
    if (std::chrono::steady_clock::now() > deadline) {
      NoteTimeout(patience);
      // Must come before running_ is cleared, as Signal does nothing afterwards.
      Kill();
      int status = 0;
      while (waitpid(host_->pid, &status, 0) < 0 && errno == EINTR) {
      }
      running_ = false;
      end_ = EndOf(status);
      end_.timedOut = true;
      return end_;
    }
    std::this_thread::sleep_for(nap);
    nap = std::min(nap * 2, std::chrono::microseconds(5000));
  }
  return end;
}

bool ChildProcess::Ended(ChildEnd* end) {
  if (running_) {
    int status = 0;
    pid_t got = waitpid(host_->pid, &status, WNOHANG);
    while (got < 0 && errno == EINTR) got = waitpid(host_->pid, &status, WNOHANG);
    // 0 means the child still runs. Once it is reaped, later calls answer from end_, since waitpid
    // can report an end just once.
    if (got != host_->pid) return false;
    running_ = false;
    end_ = EndOf(status);
  }
  *end = end_;
  return true;
}

}  // namespace testsupport
