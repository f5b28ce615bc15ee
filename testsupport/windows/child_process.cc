// ChildProcess on Windows: CreateProcessW, in a process group of its own so
// that a console control event reaches the child alone.
#include "testsupport/child_process.h"

#include <windows.h>

#include <stdexcept>

#include "platform/windows/wide_text.h"
#include "testsupport/run_program.h"
#include "testsupport/windows/command_line.h"

namespace testsupport {

struct ChildProcess::Host {
  HANDLE process = nullptr;
  DWORD id = 0;
  bool killed = false;  // POSIX tells a kill by its signal
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& workingDirectory,
                           const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& outPath)
    : host_(std::make_unique<Host>()) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(outPath.wstring().c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    throw std::runtime_error("ChildProcess: can't open the standard handles");
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  std::wstring commandLine = CommandLine(LaunchCommand(program, args));
  std::wstring block = EnvironmentBlock(environment);
  std::wstring directory = workingDirectory.wstring();
  std::wstring path = platform::Utf8ToWide(program);
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, block.data(),
                                directory.c_str(), &startup, &process);
  DWORD error = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  if (!started) {
    throw std::runtime_error("ChildProcess: CreateProcessW failed with " + std::to_string(error));
  }
  CloseHandle(process.hThread);
  host_->process = process.hProcess;
  host_->id = process.dwProcessId;
  running_ = true;
}

ChildProcess::~ChildProcess() {
  if (running_) {
    Kill();
    Wait();
  }
  if (host_->process != nullptr) CloseHandle(host_->process);
}

void ChildProcess::Kill() {
  if (running_ && TerminateProcess(host_->process, 1)) host_->killed = true;
}

void ChildProcess::Break() {
  if (running_) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, host_->id);
}

void ChildProcess::Signal(int) { Kill(); }

namespace {
ChildEnd EndOf(HANDLE process, bool killed) {
  ChildEnd end;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  end.exitCode = killed ? -1 : static_cast<int>(code);
  return end;
}
}  // namespace

ChildEnd ChildProcess::Wait() {
  if (!running_) return end_;
  WaitForSingleObject(host_->process, INFINITE);
  running_ = false;
  end_ = EndOf(host_->process, host_->killed);
  return end_;
}

bool ChildProcess::Ended(ChildEnd* end) {
  if (running_) {
    if (WaitForSingleObject(host_->process, 0) != WAIT_OBJECT_0) return false;
    running_ = false;
    end_ = EndOf(host_->process, host_->killed);
  }
  *end = end_;
  return true;
}

}  // namespace testsupport
