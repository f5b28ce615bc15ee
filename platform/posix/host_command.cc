// What a command pasted into a POSIX shell needs of the host: the journal's
// setting, and how to name a program of this installation.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/host.h"

namespace platform {

namespace {

bool IsProgram(const std::string& path) {
  struct stat info = {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The running program's own file, from the kernel (symbolic links resolved).
std::string RunningProgram() {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath("/proc/self/exe", nullptr),
                                                       &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// Whether the shell finds a program called name along PATH, as execvp does
// (an empty element is the working folder).
bool OnPath(const std::string& name) {
  const char* value = std::getenv("PATH");
  if (value == nullptr) return false;
  std::string path = value;
  size_t start = 0;
  while (true) {
    size_t end = path.find(':', start);
    std::string element = path.substr(start, end == std::string::npos ? end : end - start);
    if (IsProgram((element.empty() ? "." : element) + "/" + name)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

}  // namespace

std::string HostJournalSetting() {
  const char* value = std::getenv("SIFTER_JOURNAL");
  return value == nullptr ? "" : value;
}

std::string HostProgramCommand(const std::string& name) {
  std::string running = RunningProgram();
  size_t slash = running.rfind('/');
  if (slash == std::string::npos) return name;
  std::string beside = running.substr(0, slash + 1) + name;
  if (!IsProgram(beside) || OnPath(name)) return name;
  return beside;
}

}  // namespace platform
