// The host's own files as the tests see them on Windows.
#include "testsupport/host_files.h"

#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <system_error>

#include "testsupport/memory_env.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The attributes are those of the link itself, not of its target, so a link whose target is
// missing counts as well.
bool IsReparsePoint(const fs::path& path) {
  DWORD attributes = GetFileAttributesW(path.wstring().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Wine's CreateSymbolicLinkW makes nothing; its processes can start the
// host's own programs, so there the host's ln makes the link.
bool MakeLinkWithHostLn(const fs::path& link, const fs::path& target) {
  const wchar_t* ln = L"Z:\\bin\\ln";
  if (GetFileAttributesW(ln) == INVALID_FILE_ATTRIBUTES) return false;
  auto unixPath = [](const fs::path& path) {
    std::wstring text = fs::absolute(path).wstring();
    // Only a path on Z:, which stands for the host's root, can be rewritten: Z:\tmp\a becomes
    // /tmp/a. Others are passed on as they are.
    if (text.size() < 2 || (text[0] != L'Z' && text[0] != L'z') || text[1] != L':') return text;
    text = text.substr(2);
    for (wchar_t& c : text) c = c == L'\\' ? L'/' : c;
    return text;
  };
  std::wstring command = L"ln -s \"" + unixPath(target) + L"\" \"" + unixPath(link) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(ln, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Wine does not wait for a host program it starts: the link is there
  // once ln has made it.
  for (int waited = 0; waited < 10000 && !IsReparsePoint(link); waited += 10) Sleep(10);
  // True says only that ln was started. The wait ends after about ten seconds even without a link,
  // so the caller has to look for itself.
  return true;
}

}  // namespace

bool MakeFolderLink(const fs::path& link, const fs::path& target) {
  std::error_code error;
  fs::create_directory_symlink(target, link, error);
  // The link is looked for instead of trusting error, since a call that makes nothing need not
  // report a failure. The second look below covers ln in the same way.
  if (!IsReparsePoint(link)) MakeLinkWithHostLn(link, target);
  return IsReparsePoint(link);
}

// Walks the path's access list and answers true only if its plain allow entries all name this
// process's user or the system account. A failure to read the list or the user gives false.
bool OnlyTheUserMayOpen(const fs::path& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  // This first call has no buffer and is meant to fail: it only fills in the size needed.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string user(size, '\0');
  bool known = GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  // self points into the buffer held by user, which therefore has to outlive the loop.
  PSID self = known ? reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid : nullptr;
  PSID system = nullptr;
  // S-1-5-18 is the well-known SID of the local system account.
  ConvertStringSidToSidW(L"S-1-5-18", &system);
  // No list at all lets everyone in.
  bool only = known && dacl != nullptr;
  // A list that is present but empty lets nobody in, so the loop is skipped and the answer stays
  // true.
  for (DWORD i = 0; only && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) {
      only = false;
      break;
    }
    auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    if (!EqualSid(sid, self) && !EqualSid(sid, system)) only = false;
  }
  LocalFree(system);
  // dacl points into the descriptor, so it is freed only after the last entry has been read.
  LocalFree(descriptor);
  return only;
}

// The backslash matters: "Z:" alone would mean the current directory on that drive.
fs::path HostRootOfZ() { return fs::path("Z:\\"); }

std::string DosPathOf(const fs::path& host) {
  std::string dos = host.string();
  for (char& c : dos) c = c == '/' ? '\\' : c;
  return dos;
}

// The path is only composed, nothing is created: a/b gives Z:\memory\a\b.
std::string MemoryHostPath(const std::string& rest) {
  std::string host = "Z:\\memory\\" + rest;
  for (char& c : host) c = c == '/' ? '\\' : c;
  return host;
}

}  // namespace testsupport
