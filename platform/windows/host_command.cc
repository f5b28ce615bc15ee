// What a command pasted into the command prompt needs of the host: the
// journal's setting, and how to name a program of this installation.
#include <windows.h>

#include <vector>

#include "platform/host.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

std::wstring Variable(const wchar_t* name) {
  // Without a buffer the call returns the size with the closing NUL, or 0 for a variable that is
  // not set.
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return L"";
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(name, value.data(), size);
  // If the variable grew between the calls, got is the size now needed, not a length, and the
  // value counts as empty.
  value.resize(got < size ? got : 0);
  return value;
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Drops quotes and skips empty parts, so A;;"B" gives A and B. CommandPromptFinds relies on this
// when it calls back() on a folder.
std::vector<std::wstring> Split(const std::wstring& list) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    std::wstring part;
    for (wchar_t c : list.substr(start, end - start)) {
      if (c != L'"') part += c;
    }
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Whether the command prompt finds a program called name: in the working
// folder first, then along PATH, with each of PATHEXT's extensions.
bool CommandPromptFinds(const std::wstring& name) {
  std::wstring extensions = Variable(L"PATHEXT");
  if (extensions.empty()) extensions = L".COM;.EXE;.BAT;.CMD";
  std::vector<std::wstring> folders = {L"."};
  for (const std::wstring& folder : Split(Variable(L"PATH"))) folders.push_back(folder);
  for (const std::wstring& folder : folders) {
    std::wstring base = folder;
    if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
    base += name;
    for (const std::wstring& extension : Split(extensions)) {
      if (IsFile(base + extension)) return true;
    }
  }
  return false;
}

std::wstring RunningProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (got == 0) return L"";
    // A path that does not fit is cut and got equals the buffer's size, so only a smaller value
    // means a whole path.
    if (got < path.size()) {
      path.resize(got);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string HostJournalSetting() { return WideToUtf8(Variable(L"SIFTER_JOURNAL")); }

// Gives the full path only where the bare name would not do. With C:\T\a.exe running and the name
// b, the result is C:\T\b.exe if that file exists and the command prompt finds no b; otherwise it
// is b.
std::string HostProgramCommand(const std::string& name) {
  std::wstring running = RunningProgram();
  size_t slash = running.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return name;
  std::wstring wide = Utf8ToWide(name);
  std::wstring beside = running.substr(0, slash + 1) + wide + L".exe";
  if (!IsFile(beside) || CommandPromptFinds(wide)) return name;
  return WideToUtf8(beside);
}

}  // namespace platform
