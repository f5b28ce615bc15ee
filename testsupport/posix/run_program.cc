// RunProgram on POSIX: fork and exec, with pipes for the standard handles.
#include "testsupport/run_program.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testsupport/posix/command_line.h"

namespace testsupport {

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int fds[2];
  // Close-on-exec leaves the program with just the copies made by dup2. Otherwise it would hold
  // the write end of its own input and never see that input end.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {fds[0], fds[1]};
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  // Cleared so that closing twice does nothing and poll passes over the entry.
  fd = -1;
}

#ifdef SIFTER_LAUNCHER
// Words to put in front of a program, split at white space by LaunchCommand.
constexpr const char* kLauncher = SIFTER_LAUNCHER;
#else
constexpr const char* kLauncher = "";
#endif

// The ELF machine that this code was built for.
#if defined(__aarch64__)
constexpr uint16_t kOwnMachine = EM_AARCH64;
#elif defined(__x86_64__)
constexpr uint16_t kOwnMachine = EM_X86_64;
#elif defined(__arm__)
constexpr uint16_t kOwnMachine = EM_ARM;
#elif defined(__i386__)
constexpr uint16_t kOwnMachine = EM_386;
#else
constexpr uint16_t kOwnMachine = EM_NONE;
#endif

// True when the file is a little-endian ELF program for kOwnMachine.
bool IsOwnMachinesProgram(const std::string& program) {
  std::ifstream file(program, std::ios::binary);
  // The 20 bytes reach just past the machine field at offsets 18 and 19. A missing or shorter file
  // fails the read and counts as no match.
  unsigned char header[20] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  if (std::memcmp(header, ELFMAG, SELFMAG) != 0 || header[EI_DATA] != ELFDATA2LSB) return false;
  // The low byte comes first: 0x3e, 0x00 gives 62, which is EM_X86_64.
  return static_cast<uint16_t>(header[18] | (header[19] << 8)) == kOwnMachine;
}

// In the child: only async-signal-safe calls from here to exec.
[[noreturn]] void StartChild(const RunRequest& request, const PreparedCommand& command, int in,
                             int out, int err) {
  // RunProgram ignores SIGPIPE, and that would outlast both fork and exec.
  signal(SIGPIPE, SIG_DFL);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (chdir(request.workingDirectory.c_str()) != 0) {
    const char message[] = "RunProgram: chdir failed\n";
    // Descriptor 2 is the error pipe by now, so the message ends up in the result's err. write is
    // used because stdio isn't async-signal-safe.
    ssize_t ignored = write(2, message, sizeof message - 1);
    (void)ignored;
    _exit(127);
  }
  command.Exec();
  const char message[] = "RunProgram: exec failed\n";
  ssize_t ignored = write(2, message, sizeof message - 1);
  (void)ignored;
  _exit(127);
}

// Feeds the input and drains both output pipes until the child closes them
// or the deadline passes. Returns false on timeout.
bool Exchange(const std::string& input, int& inFd, int& outFd, int& errFd, RunResult& result,
              std::chrono::steady_clock::time_point deadline) {
  size_t written = 0;
  // With nothing to feed, the child sees the end of its input at once.
  if (input.empty()) CloseFd(inFd);
  // The end of both outputs ends the loop, not the exit of the child; a grandchild that keeps a
  // pipe open holds it until the deadline.
  while (outFd >= 0 || errFd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // poll ignores negative descriptors and gives them no events, so closed pipes can keep their
    // places here. Serving all three in one loop prevents a deadlock in which the child waits for
    // room in its output while the test waits for room in its input.
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    int ready = poll(fds, 3, static_cast<int>(left.count()));
    // The time left is worked out anew, so signals don't lengthen the wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw std::runtime_error("poll failed");
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data counts as an event too; read then returns 0 and the pipe is closed
      // below.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        CloseFd(i == 0 ? outFd : errFd);
      }
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      ssize_t put = write(inFd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      if (put < 0 && errno != EINTR && errno != EAGAIN) CloseFd(inFd);  // the child stopped reading
      // Closing after the last byte is what tells the child that its input is complete.
      if (written == input.size()) CloseFd(inFd);
    }
  }
  return true;
}

}  // namespace

RunResult RunProgram(const RunRequest& request) {
  // A child that exits without reading all its input must not kill the test.
  signal(SIGPIPE, SIG_IGN);

  PreparedCommand command(request.program, request.args, request.environment);

  Pipe in{-1, -1};
  // No input at all means /dev/null, while an empty string means a pipe that Exchange closes at
  // once.
  if (request.input) {
    in = MakePipe();
  } else {
    in.read = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in.read < 0) throw std::runtime_error("can't open /dev/null");
  }
  Pipe out = MakePipe();
  Pipe err = MakePipe();

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) StartChild(request, command, in.read, out.write, err.write);

  // The child has its own copies. If the parent kept the write ends of the output pipes, Exchange
  // would never see them end.
  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  // POLLOUT promises only some room, so a blocking write of a long input could stall the draining
  // of the outputs.
  if (in.write >= 0) fcntl(in.write, F_SETFL, O_NONBLOCK);

  RunResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.timeoutSeconds);
  bool finished =
      Exchange(request.input.value_or(""), in.write, out.read, err.read, result, deadline);
  if (!finished) {
    result.timedOut = true;
    NoteTimeout(request);
    // The waitpid below has no time limit, so a child that overran must be killed first.
    kill(pid, SIGKILL);
  }
  CloseFd(in.write);
  CloseFd(out.read);
  CloseFd(err.read);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal leaves exitCode at its default; after a timeout, timedOut is set as
  // well.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// On Linux this link leads to the running executable, whatever name it was started by.
std::string ThisProgram() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::vector<std::string> LaunchCommand(const std::string& program,
                                       const std::vector<std::string>& args) {
  std::vector<std::string> words;
  // Scripts and programs for another machine are started without the launcher. For a launcher
  // "tool -q", program p and argument a, the words are tool, -q, p, a.
  if (*kLauncher != '\0' && IsOwnMachinesProgram(program)) {
    std::istringstream launcher(kLauncher);
    for (std::string word; launcher >> word;) words.push_back(word);
  }
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

}  // namespace testsupport
