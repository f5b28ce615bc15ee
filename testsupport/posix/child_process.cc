// ChildProcess on POSIX: fork and exec.
#include "testsupport/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "testsupport/posix/command_line.h"

namespace testsupport {

struct ChildProcess::Host {
  pid_t pid = -1;
};

namespace {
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
                           const std::filesystem::path& outPath)
    : host_(std::make_unique<Host>()) {
  // Made before the fork, so that the child only calls exec.
  PreparedCommand command(program, args, environment);
  std::string cwd = workingDirectory.string();
  std::string out = outPath.string();
  host_->pid = fork();
  if (host_->pid < 0) throw std::runtime_error("fork failed");
  if (host_->pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(o, 2) < 0) _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(125);
    command.Exec();
    _exit(127);
  }
  running_ = true;
}

ChildProcess::~ChildProcess() {
  if (running_) {
    Kill();
    Wait();
  }
}

void ChildProcess::Kill() { Signal(SIGKILL); }

void ChildProcess::Break() { Signal(SIGINT); }

void ChildProcess::Signal(int signal) {
  if (running_) kill(host_->pid, signal);
}

ChildEnd ChildProcess::Wait() {
  if (!running_) return end_;
  int status = 0;
  while (waitpid(host_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  running_ = false;
  end_ = EndOf(status);
  return end_;
}

bool ChildProcess::Ended(ChildEnd* end) {
  if (running_) {
    int status = 0;
    if (waitpid(host_->pid, &status, WNOHANG) != host_->pid) return false;
    running_ = false;
    end_ = EndOf(status);
  }
  *end = end_;
  return true;
}

}  // namespace testsupport
