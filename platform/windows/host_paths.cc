#include "platform/windows/host_paths.h"

#include <windows.h>

#include <array>
#include <optional>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/host.h"
#include "platform/host_testing.h"
#include "platform/windows/host_error.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The full form of a host path (GetFullPathNameW: "." and ".." applied,
// relative to the current directory), without a trailing separator unless
// it is a drive's root.
std::wstring FullPath(const std::wstring& path) {
  // The sizing call counts the terminator, the filling call does not: for "C:\BBS" size is 7 and
  // got is 6. So got >= size means that the path outgrew the buffer between the calls, and the
  // result is empty as for any other failure.
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  DWORD got = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return {};
  // Cuts the terminator's place off first, so that the loop sees the real last character.
  // "C:\BBS\" becomes "C:\BBS", while "C:\" has three characters and stays.
  full.resize(got);
  while (full.size() > 3 && IsSeparator(full.back())) full.pop_back();
  return full;
}

// A full path with the names the host keeps for the entries it names, in
// their letter case and long form (GetLongPathNameW), so that two spellings
// of one folder compare equal; a last component that does not exist keeps
// its name as written.
std::wstring OwnNames(const std::wstring& full) {
  // An empty result stands for failure, which includes a path that does not exist.
  auto longForm = [](const std::wstring& path) {
    DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring named(size, L'\0');
    DWORD got = GetLongPathNameW(path.c_str(), named.data(), size);
    named.resize(got < size ? got : 0);
    return named;
  };
  if (std::wstring named = longForm(full); !named.empty()) return named;
  // The whole path has no long form, so its folder is tried alone and the last name is put back
  // unchanged. If the folder fails too, the path is returned as it came.
  size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 >= full.size()) return full;
  std::wstring folder = longForm(full.substr(0, slash + 1));
  if (folder.empty()) return full;
  if (!IsSeparator(folder.back())) folder += L'\\';
  return folder + full.substr(slash + 1);
}

// The flag tells "not asked yet" from "asked, but unreadable", which an empty string alone could
// not.
struct CurrentDirectoryCache {
  bool read = false;
  std::wstring directory;  // empty when it can't be read
};
CurrentDirectoryCache currentDirectoryCache;

const std::wstring& HostCurrentDirectory() {
  CurrentDirectoryCache& cache = currentDirectoryCache;
  if (!cache.read) {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring cwd(size, L'\0');
    DWORD got = size == 0 ? 0 : GetCurrentDirectoryW(size, cwd.data());
    cwd.resize(got < size ? got : 0);
    // A failed read is cached as well, so it is not tried again on the next call.
    cache = {true, cwd.empty() ? cwd : OwnNames(FullPath(cwd))};
  }
  return cache.directory;
}

// Runs of separators yield no empty parts: "C:\BBS\\DATA" gives "C:", "BBS" and "DATA". The number
// of parts of a root serves as its depth when mappings are compared.
std::vector<std::wstring> SplitHost(const std::wstring& path) {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (wchar_t c : path) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The lengths are passed because a view into a longer path has no terminator at its end.
bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether root holds path (both full paths); *depth is the number of the
// components of root below its drive or share.
bool RootHolds(const std::wstring& root, const std::wstring& path) {
  if (root.size() > path.size()) return false;
  if (!SameIgnoringCase(root, std::wstring_view(path).substr(0, root.size()))) return false;
  // A match must end at a component boundary: "C:\BBS" holds "C:\BBS\DATA" but not "C:\BBS2",
  // where the character after the root is "2". A root such as "C:\" ends in a separator and needs
  // no further one.
  return path.size() == root.size() || IsSeparator(root.back()) || IsSeparator(path[root.size()]);
}

// The values of SIFTER_DRIVE_A to SIFTER_DRIVE_Z as the environment holds
// them now; nullopt: unset. A value in double quotes, as the command prompt's
// set SIFTER_DRIVE_C="C:\DOSBox\c" leaves it, has them taken off, and the
// blanks after it too (set X="..." && keeps the one before &&): no Windows
// name holds a double quote or ends in a blank.
using DriveValues = std::array<std::optional<std::wstring>, 26>;
DriveValues ReadDriveValues() {
  DriveValues values;
  wchar_t name[] = L"SIFTER_DRIVE_A";
  for (int i = 0; i < 26; ++i) {
    name[13] = static_cast<wchar_t>(L'A' + i);
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) continue;  // unset (or empty, which maps nothing either)
    std::wstring value(size, L'\0');
    DWORD got = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(got < size ? got : 0);
    while (!value.empty() && value.back() == L' ') value.pop_back();
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') {
      value = value.substr(1, value.size() - 2);
    }
    values[static_cast<size_t>(i)] = value;
  }
  return values;
}

// The drive table and, beside it, each drive's root as a host path.
struct HostDrives {
  // Both arrays are indexed by letter, 0 for A, and hold the same roots: UTF-8 in the table,
  // UTF-16 here for the Windows calls.
  DriveTable table;
  std::array<std::wstring, 26> roots;
};

// Bit 0 of the GetLogicalDrives mask is A, so i = 2 tests C.
bool DriveExists(DWORD drives, int i) { return (drives >> i) & 1; }

// Components of path below root, in DOS form; false when one has no DOS form.
bool DosComponents(const std::wstring& root, const std::wstring& path,
                   std::vector<std::string>* components) {
  // The caller must have made sure that root is a prefix of path, since the rest is cut off by
  // length alone. With root "C:\BBS", "C:\BBS\DATA\X" gives "DATA" and "X". On false the
  // components converted so far are still in the vector.
  components->clear();
  for (const std::wstring& part : SplitHost(path.substr(root.size()))) {
    std::string bytes;
    if (!WideToCp437(part, &bytes)) return false;
    components->push_back(bytes);
  }
  return true;
}

HostDrives BuildDrives(const DriveValues& values) {
  HostDrives drives;
  const std::wstring& cwd = HostCurrentDirectory();
  DWORD present = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    std::wstring root;
    const std::optional<std::wstring>& value = values[static_cast<size_t>(i)];
    // A variable takes the letter away from the host's drive even when its value has no full path;
    // the root is then empty and the drive has no directories.
    if (value && !value->empty()) {
      root = FullPath(*value);
    } else if (DriveExists(present, i)) {
      root = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\";
    }
    drives.roots[static_cast<size_t>(i)] = root;
    drives.table.roots[static_cast<size_t>(i)] = WideToUtf8(root);
  }
  DriveTable& table = drives.table;
  // These defaults stand when the current directory is unreadable or lies on no drive letter, such
  // as a network path outside the mapped folders.
  table.currentDrive = 'C';
  table.currentDirectoryKnown = false;
  if (cwd.empty()) return drives;
  // The deepest mapped folder that holds the current directory.
  int best = -1;
  size_t bestDepth = 0;
  for (int i = 0; i < 26; ++i) {
    const std::optional<std::wstring>& value = values[static_cast<size_t>(i)];
    const std::wstring& root = drives.roots[static_cast<size_t>(i)];
    if (!value || value->empty() || root.empty() || !RootHolds(root, cwd)) continue;
    size_t depth = SplitHost(root).size();
    // The comparison is strict so that the earlier letter keeps a tie. "E:\BBS" has depth 2 and
    // "E:\BBS\C" depth 3, so the second wins for a current directory inside both.
    if (best < 0 || depth > bestDepth) {
      best = i;
      bestDepth = depth;
    }
  }
  // Else the host's own drive, when the current directory is on one that
  // no variable maps elsewhere.
  if (best < 0 && cwd.size() >= 2 && cwd[1] == L':') {
    wchar_t letter = cwd[0] >= L'a' && cwd[0] <= L'z' ? cwd[0] - 32 : cwd[0];
    if (letter >= L'A' && letter <= L'Z') {
      int i = letter - L'A';
      table.currentDrive = static_cast<char>('A' + i);
      const std::optional<std::wstring>& value = values[static_cast<size_t>(i)];
      if (value && !value->empty()) return drives;  // the letter is a folder elsewhere
      best = i;
    }
  }
  if (best < 0) return drives;
  table.currentDrive = static_cast<char>('A' + best);
  table.currentDirectoryKnown =
      DosComponents(drives.roots[static_cast<size_t>(best)], cwd, &table.currentDirectory);
  // Drops the components gathered before the one that has no DOS form.
  if (!table.currentDirectoryKnown) table.currentDirectory.clear();
  return drives;
}

// The values are the key the drives were built from; a lookup compares them with the environment
// to decide whether the drives still hold.
struct KeptDrives {
  bool kept = false;
  DriveValues values;
  HostDrives drives;
};
KeptDrives kept;

}  // namespace

// Both caches must go together: the drives were built from the old current directory, and with
// unchanged variables they would be kept.
void ForgetHostCurrentDirectoryForTesting() {
  currentDirectoryCache = {};
  kept = {};
}

// The returned reference points into the kept drives, so a later call that rebuilds them changes
// what an earlier caller still holds.
const DriveTable& CurrentDriveTable() {
  DriveValues values = ReadDriveValues();
  if (!kept.kept || kept.values != values) {
    kept.drives = BuildDrives(values);
    kept.values = values;
    kept.kept = true;
  }
  return kept.drives.table;
}

std::string HostWorkingFolder() { return WideToUtf8(HostCurrentDirectory()); }

HostShell HostCommandShell() { return HostShell::kWindowsCmd; }

// Gives the values as they were written, not the full paths the table makes of them.
std::vector<HostDriveSetting> HostDriveSettings() {
  std::vector<HostDriveSetting> settings;
  DriveValues values = ReadDriveValues();
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i] || values[i]->empty()) continue;
    settings.push_back(
        {std::string("SIFTER_DRIVE_") + static_cast<char>('A' + i), WideToUtf8(*values[i])});
  }
  return settings;
}

std::string HostReason(unsigned long hostError) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
  // argument, hence the cast; LocalFree must release it.
  DWORD got = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, hostError, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = got > 0 && text != nullptr ? std::wstring(text, got) : L"";
  if (text != nullptr) LocalFree(text);
  // System messages end in a period and a line break, which would get in the way inside a longer
  // reason.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  if (message.empty()) return "Windows error " + std::to_string(hostError);
  return WideToUtf8(message);
}

namespace {

std::string DriveVariable(char letter) { return std::string("SIFTER_DRIVE_") + letter; }

// Returns 0 for a path without a drive prefix. Any character before the colon is passed on, so
// "1:" gives '1', which ParseFailure then reports as no drive.
char DriveLetterOf(const std::string& dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return 0;
  char c = dosPath[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Why ParseDosPath refused the path (always "path not found").
std::string ParseFailure(const DriveTable& drives, const std::string& dosPath) {
  char letter = DriveLetterOf(dosPath);
  if (letter == 0) letter = drives.currentDrive;
  if (letter < 'A' || letter > 'Z') return std::string("\"") + letter + ":\" is no drive";
  if (drives.roots[letter - 'A'].empty()) {
    return std::string("drive ") + letter + ": is no drive of this machine and not mapped to a " +
           "folder; set " + DriveVariable(letter) + " to the folder that is drive " + letter +
           ":, e.g. set " + DriveVariable(letter) + "=C:\\DOSBox\\" +
           static_cast<char>(letter + 32);
  }
  return "the current folder has no DOS name (a network path, or a name with characters code "
         "page 437 lacks)";
}

// The path must not be empty, because its last character is read.
std::wstring Joined(std::wstring path, const std::string& component) {
  if (!IsSeparator(path.back())) path += L'\\';
  return path + Cp437ToWide(component);
}

// 0 when path is a folder; otherwise its DOS error, with *reason.
int FolderFailure(const std::wstring& path, const std::string& what, std::string* reason) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    // Both codes become "path not found" because what is missing is a folder; DosErrorFromWin32
    // would pass code 2 through as a missing file.
    bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    *reason = what + (missing ? " does not exist" : ": " + HostReason(error));
    return missing ? kPathNotFound : DosErrorFromWin32(error);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  *reason = WideToUtf8(path) + " is not a folder";
  return kPathNotFound;
}

}  // namespace

int ExplainDosPath(const std::string& dosPath, bool mustExist, std::wstring* hostPath,
                   std::string* reason) {
  hostPath->clear();
  reason->clear();
  const DriveTable& drives = CurrentDriveTable();
  DosLocation location;
  if (int error = ParseDosPath(drives, dosPath, &location)) {
    *reason = ParseFailure(drives, dosPath);
    return error;
  }
  size_t index = static_cast<size_t>(location.drive - 'A');
  const std::wstring& root = kept.drives.roots[index];
  bool mapped = kept.values[index] && !kept.values[index]->empty();
  std::wstring path = root;
  // Built in full before anything is looked up, so the caller has the whole path even when a
  // folder early in it turns out to be missing.
  for (const std::string& component : location.components) path = Joined(path, component);
  *hostPath = path;
  std::string start = mapped ? "the folder of drive " + std::string(1, location.drive) + ":, " +
                                   WideToUtf8(root) + " (" + DriveVariable(location.drive) + "),"
                             : "drive " + std::string(1, location.drive) + ":";
  if (int error = FolderFailure(root, start, reason)) return error;
  // Walks down one component at a time so that the first one that fails is named. For
  // "C:\DATA\X.DAT" the root and DATA must be folders, and X.DAT gets the last-component check.
  std::wstring walked = root;
  for (size_t i = 0; i < location.components.size(); ++i) {
    bool last = i + 1 == location.components.size();
    std::wstring next = Joined(walked, location.components[i]);
    if (last) {
      DWORD attributes = GetFileAttributesW(next.c_str());
      // Without mustExist a last component that can't be found is no failure, as when a file is
      // about to be created.
      if (attributes != INVALID_FILE_ATTRIBUTES || !mustExist) return 0;
      // Saved before the text conversions and HostReason, whose own system calls may replace the
      // last error.
      DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) {
        *reason = "there is no such file in " + WideToUtf8(walked);
        return kFileNotFound;
      }
      *reason = WideToUtf8(next) + ": " + HostReason(error);
      return DosErrorFromWin32(error);
    }
    if (int error = FolderFailure(next, "the folder " + WideToUtf8(next), reason)) return error;
    walked = next;
  }
  return 0;
}

// Joins names without looking the components up, so 0 does not mean that the path exists. With C:
// mapped to "E:\BBS", "C:\DATA\X" gives "E:\BBS\DATA\X". On failure *hostPath is left alone.
int ToHostPath(const std::string& dosPath, std::wstring* hostPath) {
  const DriveTable& drives = CurrentDriveTable();
  DosLocation location;
  if (int error = ParseDosPath(drives, dosPath, &location)) return error;
  const std::wstring& root = kept.drives.roots[static_cast<size_t>(location.drive - 'A')];
  // An empty root must stop here, as the loop reads the path's last character.
  if (root.empty()) return kPathNotFound;
  std::wstring path = root;
  for (const std::string& component : location.components) {
    if (!IsSeparator(path.back())) path += L'\\';
    path += Cp437ToWide(component);
  }
  *hostPath = path;
  return 0;
}

int HostPathOf(const std::string& dosPath, std::wstring* hostPath) {
  std::wstring path;
  if (int error = ToHostPath(dosPath, &path)) return error;
  std::wstring full = FullPath(path);
  *hostPath = full.empty() ? path : OwnNames(full);
  return 0;
}

std::string HostFolderOf(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of("\\/");
  if (slash == std::string::npos) return "";
  // A drive's root keeps its separator ("C:\\"), as the working folder has it.
  if (slash == 2 && hostPath[1] == ':') return hostPath.substr(0, 3);
  return hostPath.substr(0, slash);
}

std::string HostNameOf(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of("\\/");
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

bool IsPlainHostPath(const std::string& hostPath) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (hostPath.find('\0') != std::string::npos) return false;
  size_t at = 0;
  char letter = hostPath.empty() ? 0 : static_cast<char>(hostPath[0] & ~0x20);
  if (hostPath.size() >= 3 && letter >= 'A' && letter <= 'Z' && hostPath[1] == ':' &&
      separator(hostPath[2])) {
    if (hostPath.size() == 3) return true;  // the drive's root
    at = 3;
  } else if (hostPath.size() > 2 && separator(hostPath[0]) && separator(hostPath[1])) {
    at = 2;  // \\server\share\...: its parts are checked as any
  } else {
    return false;
  }
  for (;;) {
    size_t end = at;
    while (end < hostPath.size() && !separator(hostPath[end])) ++end;
    std::string part = hostPath.substr(at, end - at);
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos ||
        part.find('?') != std::string::npos) {
      return false;
    }
    if (end == hostPath.size()) return true;
    at = end + 1;
  }
}

std::string OneSeparatorPath(const std::string& hostPath) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  std::string path;
  size_t at = 0;
  // A share's "\\server" keeps its two.
  if (hostPath.size() > 2 && separator(hostPath[0]) && separator(hostPath[1]) &&
      !separator(hostPath[2])) {
    path = "\\\\";
    at = 2;
  }
  for (; at < hostPath.size(); ++at) {
    char c = hostPath[at];
    if (!separator(c)) {
      path += c;
    } else if (path.empty() || path.back() != '\\') {
      path += '\\';
    }
  }
  // A drive's root keeps its separator ("C:\\"), as the working folder has it.
  bool root = path.size() == 3 && path[1] == ':';
  if (path.size() > 1 && path.back() == '\\' && !root && path != "\\\\") path.pop_back();
  return path;
}

std::string HostPathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return OneSeparatorPath(name);
  return OneSeparatorPath(folder + "\\" + name);
}

bool SameHostPath(const std::string& a, const std::string& b) {
  return SameIgnoringCase(Utf8ToWide(OneSeparatorPath(a)), Utf8ToWide(OneSeparatorPath(b)));
}

// The DOS path that reaches hostPath through the drives as they are mapped
// now: the deepest mapped folder that holds it, else its own drive letter
// when no variable maps that letter elsewhere.
std::string DosPathOfHostPath(const std::string& hostPath) {
  if (hostPath.empty()) return "";
  std::wstring wide = Utf8ToWide(hostPath);
  // Requires a letter, a colon and a separator, which turns away relative paths and network shares
  // before FullPath could complete them from the current directory.
  if (wide.size() < 3 || wide[1] != L':' || !IsSeparator(wide[2])) return "";
  std::wstring path = FullPath(wide);
  if (path.empty()) return "";
  // Called for its effect on the kept values and roots, which the code below reads directly.
  CurrentDriveTable();
  int best = -1;
  size_t bestDepth = 0;
  for (int i = 0; i < 26; ++i) {
    const std::optional<std::wstring>& value = kept.values[static_cast<size_t>(i)];
    const std::wstring& root = kept.drives.roots[static_cast<size_t>(i)];
    if (!value || value->empty() || root.empty() || !RootHolds(root, path)) continue;
    size_t depth = SplitHost(root).size();
    if (best < 0 || depth > bestDepth) {
      best = i;
      bestDepth = depth;
    }
  }
  if (best < 0) {
    wchar_t letter = path[0] >= L'a' && path[0] <= L'z' ? path[0] - 32 : path[0];
    if (letter < L'A' || letter > L'Z') return "";
    int i = letter - L'A';
    const std::optional<std::wstring>& value = kept.values[static_cast<size_t>(i)];
    if (value && !value->empty()) return "";  // the letter is a folder elsewhere now
    if (kept.drives.roots[static_cast<size_t>(i)].empty()) return "";
    best = i;
  }
  std::vector<std::string> components;
  if (!DosComponents(kept.drives.roots[static_cast<size_t>(best)], path, &components)) return "";
  std::string dos = std::string(1, static_cast<char>('A' + best)) + ":";
  // The path is the root itself; without the backslash "C:" would mean that drive's current
  // directory.
  if (components.empty()) return dos + "\\";
  for (const std::string& component : components) dos += "\\" + component;
  return dos;
}

}  // namespace platform
