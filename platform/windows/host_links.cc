/*
 * Walks a full host path from its root one component at a time and reports the first reparse point
 * whose own owner, or whose folder's owner, is not accepted. FindUntrustedLink drives the walk:
 * RootLength gives the starting point, OwnerOf reads the two owners, and TrustedOwners compares
 * them with three accounts looked up once per process. Nothing on disk is changed, and
 * UntrustedLinkText turns a filled refusal into the message.
 */
#include "platform/windows/host_links.h"

#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/windows/wide_text.h"

namespace platform {

namespace {

// Lets a unique_ptr release memory that the Windows security calls allocate with LocalAlloc.
struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Where the folders of a full path start: after "C:\" or "\\server\share\".
size_t RootLength(const std::wstring& path) {
  // For "\\server\share\x" the separators after the two names are at 8 and 14, so the result is
  // 15; a share without a trailing separator is all root.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t server = path.find_first_of(L"\\/", 2);
    if (server == std::wstring::npos) return path.size();
    size_t share = path.find_first_of(L"\\/", server + 1);
    return share == std::wstring::npos ? path.size() : share + 1;
  }
  return path.size() >= 3 ? 3 : path.size();
}

// The user running the program, Administrators and SYSTEM.
class TrustedOwners {
 public:
  TrustedOwners() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      DWORD size = 0;
      // The first call fails by design and only reports the size the buffer needs.
      GetTokenInformation(token, TokenUser, nullptr, 0, &size);
      user_.resize(size);
      if (size == 0 || !GetTokenInformation(token, TokenUser, user_.data(), size, &size)) {
        user_.clear();
      }
      CloseHandle(token);
    }
    DWORD size = SECURITY_MAX_SID_SIZE;
    // The size is an upper bound; a SID carries its own length, so the unused tail does no harm to
    // EqualSid.
    administrators_.resize(size);
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators_.data(), &size)) {
      administrators_.clear();
    }
    size = SECURITY_MAX_SID_SIZE;
    system_.resize(size);
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system_.data(), &size)) system_.clear();
  }

  bool Holds(PSID owner) const {
    if (!user_.empty() &&
        EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid)) {
      return true;
    }
    for (const std::vector<char>* sid : {&administrators_, &system_}) {
      if (!sid->empty() && EqualSid(owner, const_cast<char*>(sid->data()))) return true;
    }
    return false;
  }

 private:
  // Holds a TOKEN_USER whose Sid points into this same buffer. Each of the three buffers is left
  // empty when its lookup failed, and then matches no owner.
  std::vector<char> user_;
  std::vector<char> administrators_;
  std::vector<char> system_;
};

// The owner of the entry at path itself (a reparse point is not followed),
// with its name; false when the host can't tell.
bool OwnerOf(const std::wstring& path, const TrustedOwners& trusted, bool* isTrusted,
             std::string* name) {
  // The backup flag is needed to open folders, and the reparse flag opens the link itself instead
  // of its target.
  HANDLE entry = CreateFileW(
      path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD result = GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                 nullptr, nullptr, &descriptor);
  CloseHandle(entry);
  // The owner points into the descriptor, which therefore has to live until the name has been
  // looked up.
  std::unique_ptr<void, LocalFreer> kept(descriptor);
  if (result != ERROR_SUCCESS || owner == nullptr || !IsValidSid(owner)) return false;
  *isTrusted = trusted.Holds(owner);
  wchar_t account[256];
  wchar_t domain[256];
  DWORD accountSize = 256;
  DWORD domainSize = 256;
  SID_NAME_USE use;
  // An account that can't be resolved is named by its SID string; if that fails too, the caller's
  // default name stays.
  if (LookupAccountSidW(nullptr, owner, account, &accountSize, domain, &domainSize, &use)) {
    *name = WideToUtf8(std::wstring(domain) + (domainSize > 0 ? L"\\" : L"") + account);
  } else {
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(owner, &text)) {
      *name = WideToUtf8(text);
      LocalFree(text);
    }
  }
  return true;
}

}  // namespace

std::string UntrustedLinkText(const UntrustedLink& refused) {
  return refused.link + " is a link of " + refused.owner + " in " + refused.folder + " (of " +
         refused.folderOwner +
         "): it is not followed (a link or junction is followed only when it and its folder "
         "belong to you, the Administrators or SYSTEM)";
}

// For "C:\bbs\DATA" the walk starts with the folder "C:\" and checks "C:\bbs", then "C:\bbs\DATA"
// as the last component.
bool FindUntrustedLink(const std::wstring& hostPath, bool followLast, UntrustedLink* refused) {
  *refused = {};
  static const TrustedOwners trusted;
  size_t at = RootLength(hostPath);
  std::wstring folder = hostPath.substr(0, at);
  while (at < hostPath.size()) {
    size_t end = at;
    while (end < hostPath.size() && !IsSeparator(hostPath[end])) ++end;
    std::wstring path = hostPath.substr(0, end);
    bool last = end >= hostPath.size();
    at = end + 1;
    if (path.size() == folder.size()) continue;  // an empty part
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;  // nothing more on the way
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (!last || followLast)) {
      // OwnerOf leaves these values alone when it fails, so an owner that can't be read does not
      // cause a refusal.
      bool linkTrusted = true;
      bool folderTrusted = true;
      std::string linkOwner = "an unknown account";
      std::string folderOwner = "an unknown account";
      OwnerOf(path, trusted, &linkTrusted, &linkOwner);
      OwnerOf(folder, trusted, &folderTrusted, &folderOwner);
      if (!linkTrusted || !folderTrusted) {
        // Drops the separator of a share's root for the message, while a drive's "C:\" keeps its
        // own.
        std::wstring shownFolder = folder;
        while (shownFolder.size() > 3 && IsSeparator(shownFolder.back())) shownFolder.pop_back();
        *refused = {WideToUtf8(path), linkOwner, WideToUtf8(shownFolder), folderOwner};
        return true;
      }
    }
    // The component just passed is the folder that holds the next one.
    folder = path;
  }
  return false;
}

}  // namespace platform
