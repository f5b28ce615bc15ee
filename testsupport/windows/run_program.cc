// RunProgram on Windows: CreateProcessW with pipes for the standard handles.
#include "testsupport/run_program.h"

#include <windows.h>

#include <stdexcept>
#include <thread>

#include "platform/windows/wide_text.h"
#include "testsupport/windows/command_line.h"

namespace testsupport {

namespace {

// Owns one handle, with null for none. Copying is disabled because two owners would close the same
// handle twice; Close may be called repeatedly since it resets h.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE value) : h(value == INVALID_HANDLE_VALUE ? nullptr : value) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void Close() {
    if (h != nullptr) CloseHandle(h);
    h = nullptr;
  }
};

// A pipe whose child end alone is inherited.
void MakePipe(Handle& read, Handle& write, bool childReads) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (!CreatePipe(&r, &w, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  // Both ends start out inheritable; this takes the parent's end back. A child holding the write
  // end of its own input would never see that input end.
  SetHandleInformation(childReads ? w : r, HANDLE_FLAG_INHERIT, 0);
  read.h = r;
  write.h = w;
}

// Reads until ReadFile fails, as it does once the last write end of the pipe is closed and the
// data is used up.
void Drain(HANDLE pipe, std::string* into) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into->append(buffer, got);
}

}  // namespace

std::string ThisProgram() {
  wchar_t path[32768];
  DWORD got = GetModuleFileNameW(nullptr, path, 32768);
  return std::filesystem::path(std::wstring(path, got)).string();
}

std::vector<std::string> LaunchCommand(const std::string& program,
                                       const std::vector<std::string>& args) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

namespace {

// What is waiting in a pipe whose writers are gone, without waiting.
std::string Available(HANDLE pipe) {
  std::string bytes;
  DWORD waiting = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
    std::string part(waiting, '\0');
    DWORD got = 0;
    if (!ReadFile(pipe, part.data(), waiting, &got, nullptr) || got == 0) break;
    bytes.append(part, 0, got);
  }
  return bytes;
}

}  // namespace

RunResult RunProgram(const RunRequest& request) {
  std::wstring commandLine = CommandLine(LaunchCommand(request.program, request.args));
  std::wstring environment = EnvironmentBlock(request.environment);
  std::wstring directory = request.workingDirectory.wstring();
  std::wstring program = platform::Utf8ToWide(request.program);
  RunResult result;
  for (int attempt = 1;; ++attempt) {
    Handle inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (request.input) {
      MakePipe(inRead, inWrite, true);
    } else {
      SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
      inRead.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
      if (inRead.h == INVALID_HANDLE_VALUE) throw std::runtime_error("can't open NUL");
    }
    MakePipe(outRead, outWrite, false);
    MakePipe(errRead, errWrite, false);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead.h;
    startup.hStdOutput = outWrite.h;
    startup.hStdError = errWrite.h;
    PROCESS_INFORMATION process = {};
    std::wstring line = commandLine;  // CreateProcessW may write to it
    // Without a console: one of its own (CREATE_NO_WINDOW) has Wine start a
    // console host beside the child, which inherits the child's handles and,
    // when the child is killed while it starts, lives on with them, so that
    // the output pipes never end (8 of 45 kills in the first 40 ms).
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, environment.data(),
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
      DWORD error = GetLastError();
      outWrite.Close();
      errWrite.Close();
      std::string childSaid = Available(outRead.h) + Available(errRead.h);
      if (StartAgainAfter(error, attempt, request.program, childSaid)) continue;
      // As a failed exec shows on POSIX.
      result.exitCode = 127;
      result.err = "RunProgram: CreateProcessW failed with " + std::to_string(error) +
                   " (attempt " + std::to_string(attempt) + ")\n" + childSaid;
      return result;
    }
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);
    inRead.Close();
    outWrite.Close();
    errWrite.Close();

    std::thread outReader(Drain, outRead.h, &result.out);
    std::thread errReader(Drain, errRead.h, &result.err);
    std::thread inWriter([&] {
      if (inWrite.h == nullptr) return;
      const std::string& input = *request.input;
      size_t written = 0;
      while (written < input.size()) {
        DWORD n = 0;
        if (!WriteFile(inWrite.h, input.data() + written,
                       static_cast<DWORD>(input.size() - written), &n, nullptr)) {
          break;  // the child stopped reading
        }
        written += n;
      }
      inWrite.Close();
    });
    DWORD limit = static_cast<DWORD>(request.timeoutSeconds) * 1000;
    if (WaitForSingleObject(processHandle.h, limit) == WAIT_TIMEOUT) {
      result.timedOut = true;
      NoteTimeout(request);
      TerminateProcess(processHandle.h, 1);
      WaitForSingleObject(processHandle.h, INFINITE);
    }
    inWriter.join();
    outReader.join();
    errReader.join();
    DWORD code = 0;
    GetExitCodeProcess(processHandle.h, &code);
    // As a child killed after the timeout shows on POSIX.
    result.exitCode = result.timedOut ? -1 : static_cast<int>(code);
    return result;
  }
}

}  // namespace testsupport
