#include "platform/windows/host_file_holders.h"

#include <windows.h>
// After windows.h.
#include <restartmanager.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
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

// The processes the Restart Manager says have any of the files open.
std::vector<RM_PROCESS_INFO> HoldersOf(const std::vector<std::wstring>& paths) {
  std::vector<RM_PROCESS_INFO> holders;
  if (paths.empty()) return holders;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (RmStartSession(&session, 0, key) != ERROR_SUCCESS) return holders;
  std::vector<LPCWSTR> files;
  for (const std::wstring& path : paths) files.push_back(path.c_str());
  if (RmRegisterResources(session, static_cast<UINT>(files.size()), files.data(), 0, nullptr, 0,
                          nullptr) == ERROR_SUCCESS) {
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

using Clock = std::chrono::steady_clock;

// The process list before a user is taken at most this share of the time,
// and no more often than every so long: under Wine, and on a busy machine,
// it costs more than a purge.
constexpr int kListShare = 20;
constexpr auto kListInterval = std::chrono::milliseconds(100);

class RestartManagerSource : public HolderSource {
 public:
  HolderReport Watch(const std::vector<WatchedFile>& files) override {
    files_ = files;
    listed_ = Clock::now();
    listCost_ = {};
    return Look();
  }

  HolderReport Check(bool thorough) override {
    if (files_.empty()) return last_;
    if (thorough) return Look();
    Clock::time_point now = Clock::now();
    if (now - listed_ < std::max<Clock::duration>(kListInterval, kListShare * listCost_)) {
      return last_;
    }
    std::vector<std::pair<DWORD, std::string>> running = RunningProcesses();
    listed_ = Clock::now();
    listCost_ = listed_ - now;
    for (const auto& [pid, name] : running) {
      if (pid != self_ && IsBufferingProgram(name)) return Look();
    }
    return last_;
  }

  void Stop() override {
    files_.clear();
    last_ = {};
  }

 private:
  // One session for all the files first; only when it names somebody, one
  // for each file, to tell which it holds.
  HolderReport Look() {
    self_ = GetCurrentProcessId();
    HolderReport report;
    std::vector<std::pair<size_t, std::wstring>> existing;
    std::vector<std::wstring> paths;
    for (size_t i = 0; i < files_.size(); ++i) {
      std::string hostPath;
      if (CurrentEnv().HostPathOf(files_[i].dosPath, &hostPath) != 0) continue;
      std::wstring path = Utf8ToWide(hostPath);
      DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        continue;
      existing.emplace_back(i, path);
      paths.push_back(path);
    }
    std::vector<RM_PROCESS_INFO> anybody = HoldersOf(paths);
    bool others = std::any_of(anybody.begin(), anybody.end(), [this](const RM_PROCESS_INFO& info) {
      return info.Process.dwProcessId != self_;
    });
    std::vector<std::pair<DWORD, std::string>> running;
    for (const auto& [i, path] : others ? existing : decltype(existing){}) {
      for (const RM_PROCESS_INFO& info : HoldersOf({path})) {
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
  Clock::time_point listed_;  // the last process list
  Clock::duration listCost_{};
};

}  // namespace

HolderSource& HostHolderSource() {
  static RestartManagerSource source;
  return source;
}

}  // namespace platform
