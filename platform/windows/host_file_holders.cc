#include "platform/windows/host_file_holders.h"

#include <windows.h>
// After windows.h.
#include <restartmanager.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

std::string FileNameOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return WideToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

// The executable's file name of a process; "" when it can't be asked.
std::string ExecutableName(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return "";
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  bool named = QueryFullProcessImageNameW(process, 0, path.data(), &size) != 0;
  CloseHandle(process);
  if (!named) return "";
  path.resize(size);
  return FileNameOf(path);
}

// The executable file names of the running processes, by pid.
std::vector<std::pair<DWORD, std::string>> RunningProcesses() {
  std::vector<std::pair<DWORD, std::string>> processes;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return processes;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    processes.emplace_back(entry.th32ProcessID, WideToUtf8(entry.szExeFile));
  }
  CloseHandle(snapshot);
  return processes;
}

// The processes the Restart Manager says have the file open.
std::vector<RM_PROCESS_INFO> HoldersOf(const std::wstring& path) {
  std::vector<RM_PROCESS_INFO> holders;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (RmStartSession(&session, 0, key) != ERROR_SUCCESS) return holders;
  LPCWSTR files[] = {path.c_str()};
  if (RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
    // The list may grow between the calls: asked again until it fits.
    for (int tries = 0; tries < 4; ++tries) {
      UINT needed = 0;
      UINT count = static_cast<UINT>(holders.size());
      DWORD reasons = 0;
      DWORD result = RmGetList(session, &needed, &count, holders.data(), &reasons);
      if (result == ERROR_SUCCESS) {
        holders.resize(std::min<size_t>(count, holders.size()));
        break;
      }
      if (result != ERROR_MORE_DATA) {
        holders.clear();
        break;
      }
      holders.resize(needed + 4);
    }
  }
  RmEndSession(session);
  return holders;
}

class RestartManagerSource : public HolderSource {
 public:
  HolderReport Watch(const std::vector<WatchedFile>& files) override {
    files_ = files;
    return Look();
  }

  HolderReport Check(bool thorough) override {
    if (files_.empty()) return last_;
    if (thorough) return Look();
    for (const auto& [pid, name] : RunningProcesses()) {
      if (pid != self_ && IsBufferingProgram(name)) return Look();
    }
    return last_;
  }

  void Stop() override {
    files_.clear();
    last_ = {};
  }

 private:
  HolderReport Look() {
    self_ = GetCurrentProcessId();
    HolderReport report;
    std::vector<std::pair<DWORD, std::string>> running;
    for (size_t i = 0; i < files_.size(); ++i) {
      std::string hostPath;
      if (CurrentEnv().HostPathOf(files_[i].dosPath, &hostPath) != 0) continue;
      std::wstring path = Utf8ToWide(hostPath);
      DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        continue;
      for (const RM_PROCESS_INFO& info : HoldersOf(path)) {
        DWORD pid = info.Process.dwProcessId;
        if (pid == self_) continue;
        std::string program = ExecutableName(pid);
        if (program.empty()) {
          if (running.empty()) running = RunningProcesses();
          for (const auto& [id, name] : running) {
            if (id == pid) program = name;
          }
        }
        if (program.empty()) program = WideToUtf8(info.strAppName);
        report.holders.push_back({static_cast<uint32_t>(pid), program, i});
      }
    }
    std::sort(report.holders.begin(), report.holders.end(),
              [](const FileHolder& a, const FileHolder& b) {
                return a.pid != b.pid ? a.pid < b.pid : a.file < b.file;
              });
    last_ = report;
    return report;
  }

  std::vector<WatchedFile> files_;
  DWORD self_ = 0;
  HolderReport last_;
};

}  // namespace

HolderSource& HostHolderSource() {
  static RestartManagerSource source;
  return source;
}

}  // namespace platform
