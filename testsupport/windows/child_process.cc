// ChildProcess on Windows: CreateProcessW, in a process group of its own so
// that a console control event reaches the child alone.
#include "testsupport/child_process.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "platform/windows/wide_text.h"
#include "testsupport/run_program.h"
#include "testsupport/windows/command_line.h"

namespace testsupport {

struct ChildProcess::Host {
  HANDLE process = nullptr;
  DWORD id = 0;
  HANDLE input = nullptr;  // the test's end of the input pipe
  bool killed = false;     // POSIX tells a kill by its signal
};

namespace {

// The child's standard handles for one start: the null device or a pipe's
// read end as input, outPath made anew as output; and the test's end of the
// pipe. Each is closed when it goes, unless taken.
struct StartHandles {
  // Two values mean "no handle" here: CreateFileW fails with INVALID_HANDLE_VALUE, while the pipe
  // end starts as null. The destructor has to pass over both.
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE input = nullptr;

  StartHandles(const std::filesystem::path& outPath, bool pipedInput) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (pipedInput) {
      HANDLE read = nullptr;
      if (CreatePipe(&read, &input, &inherit, 64 * 1024)) {
        in = read;
        // CreatePipe made both ends inheritable. If the child inherited this writing end, its own
        // copy would keep the pipe open and it would never read end of input after CloseInput.
        SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
      }
    } else {
      in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
    }
    // CREATE_ALWAYS empties the file, so a repeated start does not keep the output of the failed
    // one. The sharing flags let a test read the file while the child still writes to it.
    out = CreateFileW(outPath.wstring().c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~StartHandles() {
    for (HANDLE handle : {in, out, input}) {
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
  }
  bool Made() const { return in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE; }
  // Leaves null behind, so the destructor does not close the end that now belongs to the
  // ChildProcess.
  HANDLE TakeInput() { return std::exchange(input, nullptr); }
};

// Binary mode keeps the child's line ends as written; a file that can't be opened gives an empty
// text.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

// Tries until the child runs or StartAgainAfter declines, with new handles for each attempt. When
// it throws, the destructor of ChildProcess does not run, but handles has closed what was opened
// and no process is left to end.
ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& workingDirectory,
                           const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& outPath, bool pipedInput)
    : program_(program), host_(std::make_unique<Host>()) {
  std::wstring commandLine = CommandLine(LaunchCommand(program, args));
  std::wstring block = EnvironmentBlock(environment);
  std::wstring directory = workingDirectory.wstring();
  std::wstring path = platform::Utf8ToWide(program);
  for (int attempt = 1;; ++attempt) {
    StartHandles handles(outPath, pipedInput);
    if (!handles.Made()) throw std::runtime_error("ChildProcess: can't open the standard handles");
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles.in;
    startup.hStdOutput = handles.out;
    // Output and errors share one handle and so one file position: they land in outPath in the
    // order written, neither overwriting the other.
    startup.hStdError = handles.out;
    PROCESS_INFORMATION process = {};
    std::wstring line = commandLine;  // CreateProcessW may write to it
    BOOL started = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                                  CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP,
                                  block.data(), directory.c_str(), &startup, &process);
    // Taken at once, before CloseHandle or the file reading below can change the last error.
    DWORD error = GetLastError();
    if (started) {
      CloseHandle(process.hThread);
      host_->process = process.hProcess;
      host_->id = process.dwProcessId;
      // The child holds inherited copies of its standard handles, so this process's own may close
      // with handles on return; only the typing end is kept.
      host_->input = handles.TakeInput();
      running_ = true;
      return;
    }
    CloseHandle(handles.out);
    // Marked as gone, or the destructor of handles would close it a second time.
    handles.out = INVALID_HANDLE_VALUE;
    std::string childSaid = FileText(outPath);
    if (!StartAgainAfter(error, attempt, program, childSaid)) {
      throw std::runtime_error("ChildProcess: CreateProcessW failed with " + std::to_string(error) +
                               " (attempt " + std::to_string(attempt) + ")" +
                               (childSaid.empty() ? "" : "; the child wrote: " + childSaid));
    }
  }
}

// A child still running is killed and waited for, so that it does not outlive its owner. The
// process handle is closed last because Kill and Wait both use it.
ChildProcess::~ChildProcess() {
  CloseInput();
  if (running_) {
    Kill();
    Wait();
  }
  if (host_->process != nullptr) CloseHandle(host_->process);
}

void ChildProcess::Kill() {
  // killed is set only when the termination was accepted, and makes EndOf report -1 instead of the
  // 1 passed here. running_ stays true until Wait or Ended has collected the end.
  if (running_ && TerminateProcess(host_->process, 1)) host_->killed = true;
}

void ChildProcess::Break() {
  // The process id also names the group, because the child was started with
  // CREATE_NEW_PROCESS_GROUP. Ctrl+C can't be sent to a single group, Ctrl+Break can.
  if (running_) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, host_->id);
}

// The signal's number makes no difference here: each one ends the child as Kill does.
void ChildProcess::Signal(int) { Kill(); }

// The pipe holds 64 KiB: the few keys a test types at a time never wait
// for the child.
bool ChildProcess::Type(const std::string& bytes) {
  // Goes on after a partial write from where it stopped. Once the input is closed, or if it was
  // never piped, the loop does not run and the result is false unless bytes is empty.
  size_t written = 0;
  while (host_->input != nullptr && written < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(host_->input, bytes.data() + written, static_cast<DWORD>(bytes.size() - written),
                   &n, nullptr)) {
      return false;  // the child is gone
    }
    written += n;
  }
  return written == bytes.size();
}

void ChildProcess::CloseInput() {
  if (host_->input != nullptr) CloseHandle(host_->input);
  // Null makes a second call harmless and tells Type that there is nothing to write to.
  host_->input = nullptr;
}

namespace {
ChildEnd EndOf(HANDLE process, bool killed) {
  ChildEnd end;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  end.exitCode = killed ? -1 : static_cast<int>(code);
  return end;
}
}  // namespace

// The first call to see the end stores it in end_, and later calls return that without touching
// the process. When patience runs out the child is killed, and the end is marked timedOut.
ChildEnd ChildProcess::Wait(std::chrono::milliseconds patience) {
  if (!running_) return end_;
  bool timedOut = false;
  if (WaitForSingleObject(host_->process, static_cast<DWORD>(patience.count())) != WAIT_OBJECT_0) {
    NoteTimeout(patience);
    timedOut = true;
    Kill();
    // TerminateProcess returns before the process is gone, and until then GetExitCodeProcess would
    // give STILL_ACTIVE rather than the final code.
    WaitForSingleObject(host_->process, INFINITE);
  }
  running_ = false;
  end_ = EndOf(host_->process, host_->killed);
  end_.timedOut = timedOut;
  return end_;
}

bool ChildProcess::Ended(ChildEnd* end) {
  if (running_) {
    // A wait of 0 only polls. While the child runs, *end is left as it was.
    if (WaitForSingleObject(host_->process, 0) != WAIT_OBJECT_0) return false;
    running_ = false;
    end_ = EndOf(host_->process, host_->killed);
  }
  *end = end_;
  return true;
}

}  // namespace testsupport
