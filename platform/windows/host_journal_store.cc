/*
 * Keeps journal files in one folder of the host: settles where it is, makes it when a journal is
 * created, and lists, reads, extends and removes files there. HostJournalStore takes the settings
 * from the environment once, and ChooseJournalPlace turns them into a folder or a problem that the
 * store then carries for its life. File work by name goes through OpenFolder, which checks the
 * folder and holds it until the operation closes it. Create leaves its file in a table of open
 * journals, where Append, Sync and Close find it by handle. Outcomes travel as a JournalStatus:
 * DOS error, path, reason.
 */
#include "platform/windows/host_journal_store.h"

#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>

#include "platform/dos_errors.h"
#include "platform/host.h"
#include "platform/windows/host_error.h"
#include "platform/windows/host_journal_store_testing.h"
#include "platform/windows/host_links.h"
#include "platform/windows/host_paths.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

// What a journal file's name may not hold: a folder, a drive, a stream.
constexpr std::string_view kSeparators = "\\/:";

// A variable that is set but empty counts as not set, the same as a null one.
bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\..." or "\\server\share\...": a path that needs no current folder.
bool IsFullPath(const std::string& path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
  return path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
}

// "D:journal": relative to another drive's current folder, which only
// the command prompt knows.
bool IsDriveRelative(const std::string& path) {
  // "D:" alone counts too: with no separator after the colon it names the drive's current folder,
  // not its root.
  return path.size() >= 2 && path[1] == ':' && (path.size() == 2 || !IsSeparator(path[2]));
}

// "C:\" of "C:\start", "\\server\share\" of "\\server\share\start": the
// root that "\journal" is taken from.
std::string RootOf(const std::string& folder) {
  if (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1])) {
    // In "\\server\share\start" the search from 2 skips the leading pair and finds the separator
    // after "server" at 8, the next one at 14, and the first 15 characters are the root. With no
    // separator after the share the whole text is the root and gets its closing "\".
    size_t server = folder.find_first_of("\\/", 2);
    size_t share = server == std::string::npos ? server : folder.find_first_of("\\/", server + 1);
    return share == std::string::npos ? folder + "\\" : folder.substr(0, share + 1);
  }
  return folder.substr(0, 3);
}

// No second separator is put after a folder that ends in one: "C:\" and "sifter" give "C:\sifter".
std::string JoinHost(const std::string& folder, const std::string& name) {
  if (folder.empty() || IsSeparator(folder.back())) return folder + name;
  return folder + "\\" + name;
}

JournalStatus HostFailure(DWORD hostError, const std::string& path) {
  return {DosErrorFromWin32(hostError), path, HostReason(hostError)};
}

JournalStatus Refusal(const std::string& path, const std::string& reason) {
  return {kAccessDenied, path, reason};
}

// Windows gives the first error when the last name of a path is missing and the second when a
// folder above it is, so both have to count as "not there".
bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The security calls below hand out memory made with LocalAlloc, which must go back through
// LocalFree, not delete.
struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

// A security descriptor whose access list, protected from the folder
// above, grants the process's user alone full access, to the folder and
// (inherited) to everything made in it. Empty when the user's id can't be
// read: what is made then has the access list Windows gives it.
struct PrivateSecurity {
  LocalMemory descriptor;
  SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};

  // Any step that fails leaves the descriptor empty, and get() then gives nullptr, which the
  // create calls take as "use the default access". The object must outlive the call it is passed
  // to, since attributes only points into the descriptor it owns.
  PrivateSecurity() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    // The first call is made to fail: it only tells how many bytes the user's entry needs, the id
    // that it points to included. The second fills the buffer.
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string user(size, '\0');
    wchar_t* sid = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
      // Owns the id's text until the end of this block, by when the sddl string holds its own
      // copy.
      LocalMemory sidText(sid);
      std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
      PSECURITY_DESCRIPTOR made = nullptr;
      if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made,
                                                               nullptr)) {
        descriptor.reset(made);
        attributes.lpSecurityDescriptor = made;
      }
    }
    CloseHandle(token);
  }
  SECURITY_ATTRIBUTES* get() { return descriptor ? &attributes : nullptr; }
};

// Where the folders of a full path start: after "C:\" or "\\server\share\".
size_t RootLength(const std::wstring& path) {
  // Only backslashes are looked for. "C:\a" gives 3; "\\server\share\x" gives 15, just past the
  // share's separator. A server or share with nothing after it is all root, so FoldersOf finds no
  // folder to make there.
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
    size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos) return path.size();
    size_t share = path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path.size() : share + 1;
  }
  return path.size() >= 3 ? 3 : path.size();
}

// Each folder of a full path below its root, shortest first.
std::vector<std::wstring> FoldersOf(const std::wstring& path) {
  std::vector<std::wstring> folders;
  size_t at = RootLength(path);
  while (at < path.size()) {
    size_t next = path.find_first_of(L"\\/", at);
    if (next == std::wstring::npos) next = path.size();
    // The test skips the empty names that doubled or closing separators leave: "C:\a\\b\" gives
    // "C:\a" and "C:\a\\b", and nothing for the last separator.
    if (next > at) folders.push_back(path.substr(0, next));
    at = next + 1;
  }
  return folders;
}

// mkdir -p, every folder it makes private.
JournalStatus MakeFolders(const std::wstring& folder) {
  // One descriptor serves for the whole chain. It applies only to folders made here; those already
  // there keep the access they have.
  PrivateSecurity security;
  for (const std::wstring& path : FoldersOf(folder)) {
    // A folder that is there is left alone (Windows may refuse to make it
    // anew with another error than "already exists": a drive's root).
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!CreateDirectoryW(path.c_str(), security.get())) {
      DWORD error = GetLastError();
      // "Already exists" is passed over because another process may have made the folder since the
      // look above. If it is a file that stands there, the next folder fails to be made, or, for
      // the last one, CheckFolder in OpenFolder refuses it.
      if (error != ERROR_ALREADY_EXISTS) return HostFailure(error, WideToUtf8(path));
    }
  }
  return {};
}

// The checks of the folder itself, from its attributes.
JournalStatus CheckFolder(DWORD attributes, const std::string& path) {
  // The link test comes first because a junction carries the directory attribute as well and would
  // pass the second test.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return Refusal(path, "the journal folder is a link or junction, which is not followed");
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Refusal(path, "the journal folder is not a folder");
  }
  return {};
}

// The checks of a journal file, from its attributes.
JournalStatus CheckFile(DWORD attributes, const std::string& path) {
  // Used on attributes read by path, on those of an opened handle and on those of a directory
  // entry; none of these reads goes through the link itself, so a link shows as one.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return Refusal(path, "the journal file is a link, which is not followed");
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return Refusal(path, "the journal file is not a regular file");
  }
  return {};
}

std::string ReadVariable(const wchar_t* name, bool* set) {
  // With no buffer the call returns the size with the closing null counted: 0 for a variable that
  // does not exist, 1 for one set to nothing. That is how set tells the two apart.
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  *set = size > 0;
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(name, value.data(), size);
  // On success the count leaves out the closing null and so is below size. A count of size or more
  // means that the value grew between the two calls; it is then taken as empty, not cut short.
  value.resize(got < size ? got : 0);
  return WideToUtf8(value);
}

std::string ShellLocalAppData() {
  wchar_t* path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path) == S_OK) {
    folder = WideToUtf8(path);
  }
  // The shell asks for this call whether or not it found the folder; a null pointer is allowed.
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

// Decides from its arguments alone, without asking the host. SIFTER_JOURNAL goes before
// LOCALAPPDATA, and that before the shell's folder. The result has off set, or a problem, or a
// folder; a SIFTER_JOURNAL that can't be placed is a problem and does not fall through to the
// other two.
JournalPlace ChooseJournalPlace(const char* sifterJournal, const char* localAppData,
                                const std::string& shellLocalAppData,
                                const std::string& startFolder) {
  JournalPlace place;
  if (TurnsJournalOff(sifterJournal)) {
    place.off = true;
    return place;
  }
  if (IsSet(sifterJournal)) {
    std::string folder = sifterJournal;
    // Has to come before the folder is used: RootLength knows a server path by its backslashes
    // alone, so "//server/share/j" would otherwise be cut as if it began with a drive.
    for (char& c : folder) c = c == '/' ? '\\' : c;
    if (IsDriveRelative(folder)) {
      place.problem = "SIFTER_JOURNAL=" + folder +
                      " depends on that drive's current folder (give a full folder, such as "
                      "D:\\journal)";
      return place;
    }
    // With the start folder "C:\start", "\journal" becomes "C:\journal" and "journal" becomes
    // "C:\start\journal". Reading folder[0] is allowed because IsSet has ruled out an empty value.
    if (!IsFullPath(folder)) {
      if (startFolder.empty()) {
        place.problem = "the start folder can't be read, so SIFTER_JOURNAL=" + folder +
                        " can't be placed (give a full folder)";
        return place;
      }
      // "\journal" is on the start folder's drive, "journal" below it.
      folder = IsSeparator(folder[0]) ? RootOf(startFolder) + folder.substr(1)
                                      : JoinHost(startFolder, folder);
    }
    place.folder = folder;
    return place;
  }
  // A value that is not a full path is passed over, since the journal would otherwise depend on
  // the current folder.
  if (IsSet(localAppData) && IsFullPath(localAppData)) {
    place.folder = JoinHost(localAppData, "sifter");
    return place;
  }
  if (!shellLocalAppData.empty() && IsFullPath(shellLocalAppData)) {
    place.folder = JoinHost(shellLocalAppData, "sifter");
    return place;
  }
  place.problem = "no local application data folder to keep the journal in (set SIFTER_JOURNAL)";
  return place;
}

WindowsJournalStore::WindowsJournalStore(std::string folder, std::string problem, bool syncs)
    : folder_(std::move(folder)), problem_(std::move(problem)), syncs_(syncs) {}

WindowsJournalStore::~WindowsJournalStore() {
  // Journals still open are closed without a flush; a caller that needs the bytes on disk calls
  // Sync first.
  for (OpenJournal& journal : open_.TakeAll()) CloseHandle(journal.handle);
}

std::string WindowsJournalStore::PathOf(const std::string& name) const {
  return JoinHost(folder_, name);
}

// On success the caller owns the handle in folder and must close it; on failure nothing is left
// open and folder is not set. Only Create passes make as true, so the other operations fail on a
// missing folder instead of making it.
JournalStatus WindowsJournalStore::OpenFolder(bool make, void** folder) {
  if (!problem_.empty()) return {kPathNotFound, folder_, problem_};
  std::wstring path = Utf8ToWide(folder_);
  // A link on the way is followed only by the link rule; one in the
  // folder's own place never (CheckFolder).
  if (UntrustedLink refused; FindUntrustedLink(path, false, &refused)) {
    return Refusal(folder_, UntrustedLinkText(refused));
  }
  // Must follow the link check, or folders could be made on the far side of a link that is then
  // refused.
  if (make) {
    if (JournalStatus made = MakeFolders(path); !made.ok()) return made;
  }
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return HostFailure(GetLastError(), folder_);
  if (JournalStatus checked = CheckFolder(attributes, folder_); !checked.ok()) return checked;
  // Held without delete sharing: the folder can't be renamed or replaced
  // by another one while the call works in it.
  HANDLE opened = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return HostFailure(GetLastError(), folder_);
  // The attributes are asked again of the handle, because the path could have come to name
  // something else between the check above and the open. The open does not follow a link, so one
  // put there meanwhile shows here.
  BY_HANDLE_FILE_INFORMATION info = {};
  JournalStatus status;
  if (!GetFileInformationByHandle(opened, &info)) {
    status = HostFailure(GetLastError(), folder_);
  } else {
    status = CheckFolder(info.dwFileAttributes, folder_);
  }
  if (!status.ok()) {
    CloseHandle(opened);
    return status;
  }
  *folder = opened;
  return {};
}

// Tries the stem's names from number 1 up until one is free. The table owns the file from then on,
// and name and handle are set only on success.
JournalStatus WindowsJournalStore::Create(const std::string& stem, std::string* name,
                                          JournalHandle* handle) {
  void* folder = nullptr;
  if (JournalStatus opened = OpenFolder(true, &folder); !opened.ok()) return opened;
  PrivateSecurity security;
  JournalStatus status;
  for (int number = 1;; ++number) {
    std::string candidate = JournalFileName(stem, number);
    // A stem that makes an unfit name ends the loop at number 1, before any file is made; the
    // limit on tries ends it when the names are all taken.
    if (!IsPlainJournalName(candidate, kSeparators) || number > kJournalNameTries) {
      status = NoFreeJournalName(PathOf(candidate));
      break;
    }
    HANDLE file = CreateFileW(Utf8ToWide(PathOf(candidate)).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ, security.get(), CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      // CREATE_NEW makes the file or fails in one step, so two processes after the same name can't
      // both get it: the loser comes here and tries the next number.
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      status = HostFailure(error, PathOf(candidate));
      break;
    }
    *name = candidate;
    *handle = open_.Add({file, PathOf(candidate)});
    break;
  }
  CloseHandle(folder);
  return status;
}

JournalStatus WindowsJournalStore::Append(JournalHandle handle, const void* bytes, size_t count) {
  OpenJournal* journal = open_.Find(handle);
  if (journal == nullptr) return JournalNotOpen(folder_);
  const char* next = static_cast<const char*>(bytes);
  size_t left = count;
  while (left > 0) {
    // WriteFile takes a 32-bit count, so large blocks go in pieces of at most 1 GiB: 2.5 GiB is
    // written as 1, 1 and 0.5. After a failure the pieces already written stay in the file.
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(journal->handle, next, chunk, &written, nullptr)) {
      return HostFailure(GetLastError(), journal->path);
    }
    // A write that moves nothing will not complete: the disk is full.
    if (written == 0) return HostFailure(ERROR_DISK_FULL, journal->path);
    next += written;
    left -= written;
  }
  return {};
}

JournalStatus WindowsJournalStore::Sync(JournalHandle handle) {
  OpenJournal* journal = open_.Find(handle);
  if (journal == nullptr) return JournalNotOpen(folder_);
  // With syncing turned off this still reports a handle that is not open, and otherwise succeeds
  // without a flush.
  if (syncs_ && !FlushFileBuffers(journal->handle)) {
    return HostFailure(GetLastError(), journal->path);
  }
  return {};
}

JournalStatus WindowsJournalStore::Close(JournalHandle handle) {
  OpenJournal journal;
  // The entry leaves the table before the host closes it, so neither a second Close nor the
  // destructor closes the same handle again, even when CloseHandle fails.
  if (!open_.Take(handle, &journal)) return JournalNotOpen(folder_);
  if (!CloseHandle(journal.handle)) return HostFailure(GetLastError(), journal.path);
  return {};
}

JournalStatus WindowsJournalStore::List(std::vector<std::string>* names) {
  names->clear();
  // A folder not made yet means no journals, which is success with an empty list. A known problem,
  // or another error here, is left for OpenFolder to report.
  if (problem_.empty() &&
      GetFileAttributesW(Utf8ToWide(folder_).c_str()) == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (Missing(error)) return {};
  }
  void* folder = nullptr;
  if (JournalStatus opened = OpenFolder(false, &folder); !opened.ok()) return opened;
  WIN32_FIND_DATAW entry = {};
  HANDLE find = FindFirstFileW(Utf8ToWide(PathOf("*")).c_str(), &entry);
  JournalStatus status;
  if (find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // A drive's root has no "." and ".." entries, so an empty one gives this error; it means an
    // empty list.
    if (error != ERROR_FILE_NOT_FOUND) status = HostFailure(error, folder_);
  } else {
    do {
      std::string name = WideToUtf8(entry.cFileName);
      if (!IsJournalFileName(name)) continue;
      // Links and folders with a journal's name are left out without an error; the status that
      // CheckFile makes is dropped. The names keep the order in which the host gives them.
      if (!CheckFile(entry.dwFileAttributes, name).ok()) continue;
      names->push_back(name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  CloseHandle(folder);
  return status;
}

JournalStatus WindowsJournalStore::Read(const std::string& name, std::string* bytes) {
  if (!IsPlainJournalName(name, kSeparators)) return NotAJournalName(PathOf(name));
  void* folder = nullptr;
  if (JournalStatus opened = OpenFolder(false, &folder); !opened.ok()) return opened;
  bytes->clear();
  std::wstring path = Utf8ToWide(PathOf(name));
  JournalStatus status;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    status = HostFailure(GetLastError(), PathOf(name));
  } else {
    status = CheckFile(attributes, PathOf(name));
  }
  if (status.ok()) {
    // Write sharing is needed to read a journal that is still open for appending: without it the
    // open would fail with a sharing violation.
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) status = HostFailure(GetLastError(), PathOf(name));
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (status.ok()) {
    // The same second look as in OpenFolder: the file could have been replaced since its path was
    // checked.
    if (!GetFileInformationByHandle(file, &info)) {
      status = HostFailure(GetLastError(), PathOf(name));
    } else {
      status = CheckFile(info.dwFileAttributes, PathOf(name));
    }
  }
  char buffer[65536];
  while (status.ok()) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      status = HostFailure(GetLastError(), PathOf(name));
    }
    // Zero bytes is the end of the file, and also what a failed read leaves, so both end here.
    // After a failure bytes keeps what was read before it.
    if (got == 0) break;
    bytes->append(buffer, got);
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  CloseHandle(folder);
  return status;
}

JournalStatus WindowsJournalStore::Remove(const std::string& name) {
  if (!IsPlainJournalName(name, kSeparators)) return NotAJournalName(PathOf(name));
  void* folder = nullptr;
  if (JournalStatus opened = OpenFolder(false, &folder); !opened.ok()) return opened;
  std::wstring path = Utf8ToWide(PathOf(name));
  JournalStatus status;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    status = HostFailure(GetLastError(), PathOf(name));
  } else {
    status = CheckFile(attributes, PathOf(name));
  }
  // A journal still open in a store is not deleted: Create opens it without delete sharing, so
  // Windows gives a sharing violation (32), which DosErrorFromWin32 passes through.
  if (status.ok() && !DeleteFileW(path.c_str())) {
    status = HostFailure(GetLastError(), PathOf(name));
  }
  CloseHandle(folder);
  return status;
}

// Adds to a file beside the journals, opened and closed within the call. Journal names are
// refused, so a journal grows only through the handle from Create.
JournalStatus WindowsJournalStore::AppendToFile(const std::string& name, const void* bytes,
                                                size_t count) {
  if (!IsPlainJournalName(name, kSeparators) || IsJournalFileName(name)) {
    return NotAJournalName(PathOf(name));
  }
  void* folder = nullptr;
  if (JournalStatus opened = OpenFolder(false, &folder); !opened.ok()) return opened;
  std::wstring path = Utf8ToWide(PathOf(name));
  JournalStatus status;
  // A file that is not there is no error here: OPEN_ALWAYS below makes it, with the private access
  // list, which a file already there does not take on.
  if (DWORD attributes = GetFileAttributesW(path.c_str()); attributes != INVALID_FILE_ATTRIBUTES) {
    status = CheckFile(attributes, PathOf(name));
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  if (status.ok()) {
    PrivateSecurity security;
    file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, security.get(), OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) status = HostFailure(GetLastError(), PathOf(name));
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (status.ok()) {
    if (!GetFileInformationByHandle(file, &info)) {
      status = HostFailure(GetLastError(), PathOf(name));
    } else {
      status = CheckFile(info.dwFileAttributes, PathOf(name));
    }
  }
  const char* next = static_cast<const char*>(bytes);
  size_t left = count;
  while (status.ok() && left > 0) {
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, next, chunk, &written, nullptr)) {
      status = HostFailure(GetLastError(), PathOf(name));
    } else if (written == 0) {
      status = HostFailure(ERROR_DISK_FULL, PathOf(name));
    }
    // After a failed write written is 0, so nothing moves and the status ends the loop.
    next += written;
    left -= written;
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  CloseHandle(folder);
  return status;
}

// Tells ahead what OpenFolder would meet when a journal is created, without making anything.
JournalStatus WindowsJournalStore::Probe() {
  if (!problem_.empty()) return {kPathNotFound, folder_, problem_};
  std::wstring path = Utf8ToWide(folder_);
  if (UntrustedLink refused; FindUntrustedLink(path, false, &refused)) {
    return Refusal(folder_, UntrustedLinkText(refused));
  }
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    void* folder = nullptr;
    JournalStatus opened = OpenFolder(false, &folder);
    if (opened.ok()) CloseHandle(folder);
    return opened;
  }
  // As MakeFolders goes: down from the root to the first folder missing,
  // which CreateDirectoryW would make in the one above it.
  std::vector<std::wstring> folders = FoldersOf(path);
  // With "C:\a" there and "C:\a\b\c" wanted, the walk stops at "C:\a\b", finds "C:\a" above it and
  // reports success. Whether the account may make a folder there is not tried.
  for (size_t i = 0; i < folders.size(); ++i) {
    DWORD attributes = GetFileAttributesW(folders[i].c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = GetLastError();
      if (!Missing(error)) return HostFailure(error, WideToUtf8(folders[i]));
      // The first folder has only the root above it, so a drive that does not exist is found out
      // here.
      std::wstring above = i == 0 ? path.substr(0, RootLength(path)) : folders[i - 1];
      if (GetFileAttributesW(above.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return HostFailure(GetLastError(), WideToUtf8(folders[i]));
      }
      return {};
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && i + 1 < folders.size()) {
      // CreateDirectoryW of the next one fails so.
      return HostFailure(ERROR_PATH_NOT_FOUND, WideToUtf8(folders[i + 1]));
    }
  }
  return {};
}

// The environment is read at the first call and the store kept until the program ends, so later
// changes to the variables have no effect. Returns nullptr when the journal is turned off; a place
// with a problem still gives a store, whose operations on the folder report that problem.
JournalStore* HostJournalStore() {
  static std::unique_ptr<WindowsJournalStore> store = [] {
    bool journalSet = false;
    bool localSet = false;
    bool syncSet = false;
    std::string sync = ReadVariable(L"SIFTER_JOURNAL_SYNC", &syncSet);
    std::string journal = ReadVariable(L"SIFTER_JOURNAL", &journalSet);
    std::string local = ReadVariable(L"LOCALAPPDATA", &localSet);
    // The shell's folder only when the variable does not say.
    std::string shell = localSet && !local.empty() ? "" : ShellLocalAppData();
    JournalPlace place =
        ChooseJournalPlace(journalSet ? journal.c_str() : nullptr,
                           localSet ? local.c_str() : nullptr, shell, HostWorkingFolder());
    if (place.off) return std::unique_ptr<WindowsJournalStore>();
    return std::make_unique<WindowsJournalStore>(place.folder, place.problem,
                                                 !(syncSet && TurnsSyncOff(sync.c_str())));
  }();
  return store.get();
}

}  // namespace platform
