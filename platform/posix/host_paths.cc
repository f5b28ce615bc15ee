#include "platform/posix/host_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/host.h"
#include "platform/posix/host_error.h"
#include "platform/posix/host_paths_testing.h"

namespace platform {

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return b[i] == '\0';
}

std::string JoinHost(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

std::vector<std::string> SplitHost(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The path with symbolic links, "." and ".." resolved, when it exists.
bool Canonical(const std::string& path, std::string* result) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return false;
  *result = resolved.get();
  return true;
}

// The host's current directory, read at the first need: Sifter never
// changes it, and every file operation needs it.
struct CurrentDirectoryCache {
  bool read = false;
  bool known = false;
  std::string directory;
};
CurrentDirectoryCache currentDirectoryCache;

bool HostCurrentDirectory(std::string* directory) {
  CurrentDirectoryCache& cache = currentDirectoryCache;
  if (!cache.read) {
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    cache = {true, cwd != nullptr, cwd ? std::string(cwd.get()) : std::string()};
  }
  *directory = cache.directory;
  return cache.known;
}

// The host root of a drive variable's value: absolute, or relative to the
// current directory; "" when it can't be placed.
std::string DriveRoot(const char* value, bool cwdKnown, const std::string& cwd) {
  if (value == nullptr || *value == '\0') return "";
  std::string root = value;
  if (root[0] != '/') {
    if (!cwdKnown) return "";
    root = JoinHost(cwd, root);
  }
  std::string canonical;
  if (Canonical(root, &canonical)) return canonical;
  // A root that does not exist stays mapped; every path on it then fails
  // with 3 when it is looked up.
  std::string cleaned = "/";
  for (const std::string& part : SplitHost(root)) cleaned = JoinHost(cleaned, part);
  return cleaned;
}

// Whether root holds path; *depth is the number of the root's components.
bool RootHolds(const std::string& root, const std::string& path, size_t* depth) {
  *depth = SplitHost(root).size();
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Finds the entry of directory that stands for component: *found is false
// when there is none. Returns 0 or a DOS error number.
int FindEntry(const std::string& directory, const std::string& component, std::string* name,
              bool* found) {
  struct stat info = {};
  *found = false;
  if (lstat(JoinHost(directory, component).c_str(), &info) == 0) {
    *name = component;
    *found = true;
    return 0;
  }
  if (errno != ENOENT) return DosErrorFromErrno(errno, true);
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return DosErrorFromErrno(errno, true);
  while (const dirent* entry = readdir(dir.get())) {
    if (!SameIgnoringAsciiCase(component, entry->d_name)) continue;
    // char_traits<char> compares as unsigned char: byte order.
    if (!*found || name->compare(entry->d_name) > 0) *name = entry->d_name;
    *found = true;
  }
  return 0;
}

// 0 when path is a directory (symbolic links followed).
int RequireDirectory(const std::string& path) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) return DosErrorFromErrno(errno, false);
  return S_ISDIR(info.st_mode) ? 0 : kPathNotFound;
}

// The host root of a drive variable's value, remembered for the value and
// current directory it was worked out for: resolving a root's symbolic links
// costs a system call per component of the root, and every file operation
// needs the table afresh.
// *settled tells whether the root is final for this value: unmapped, or
// resolved to a directory that exists.
std::string CachedDriveRoot(char letter, bool cwdKnown, const std::string& cwd, bool* settled) {
  struct Entry {
    bool valid = false;
    std::string value;
    std::string cwd;
    std::string root;
  };
  static std::array<Entry, 26> cache;
  std::string name = std::string("SIFTER_DRIVE_") + letter;
  const char* raw = std::getenv(name.c_str());
  std::string value = raw == nullptr ? "" : raw;
  Entry& entry = cache[letter - 'A'];
  std::string where = cwdKnown ? cwd : std::string(1, '\0');
  if (entry.valid && entry.value == value && entry.cwd == where) {
    *settled = true;
    return entry.root;
  }
  std::string root = DriveRoot(raw, cwdKnown, cwd);
  // A root that does not exist yet is worked out again next time, so that
  // it is resolved once it has been made.
  struct stat info = {};
  bool exists = !root.empty() && stat(root.c_str(), &info) == 0;
  entry = {exists, value, where, root};
  *settled = root.empty() || exists;
  return root;
}

// The host path of a location when every component exists under exactly
// its own name: then the component-by-component lookup would find the same
// path, and one call on it stands for all of its steps. False when the
// location has no component below base.
bool ExactHostPath(const std::string& base, const DosLocation& location, size_t first,
                   std::string* hostPath) {
  if (location.components.size() <= first) return false;
  std::string& path = *hostPath;
  path = base == "/" ? "" : base;
  for (size_t i = first; i < location.components.size(); ++i) {
    path += '/';
    path += location.components[i];
  }
  return true;
}

// Whether location lies in or below the current drive's current directory,
// its components matching the directory's ignoring case.
bool StartsInCurrentDirectory(const DriveTable& drives, const DosLocation& location) {
  if (location.drive != drives.currentDrive || !drives.currentDirectoryKnown) return false;
  const std::vector<std::string>& cwd = drives.currentDirectory;
  if (cwd.empty() || location.components.size() < cwd.size()) return false;
  for (size_t i = 0; i < cwd.size(); ++i) {
    if (!SameIgnoringAsciiCase(location.components[i], cwd[i].c_str())) return false;
  }
  return true;
}

}  // namespace

namespace {

// The drive table built from the table's inputs, and whether it may be
// kept: when a mapped root does not exist yet, it must be looked for again.
DriveTable BuildDriveTable(bool* keepable) {
  DriveTable drives;
  std::string cwd;
  bool cwdKnown = HostCurrentDirectory(&cwd);
  *keepable = true;
  for (char letter = 'A'; letter < 'Z'; ++letter) {
    bool settled = false;
    drives.roots[letter - 'A'] = CachedDriveRoot(letter, cwdKnown, cwd, &settled);
    *keepable = *keepable && settled;
  }
  drives.roots['Z' - 'A'] = "/";
  drives.currentDirectoryKnown = cwdKnown;
  if (!cwdKnown) return drives;
  size_t bestDepth = 0;
  bool mapped = false;
  for (char letter = 'A'; letter < 'Z'; ++letter) {
    const std::string& root = drives.roots[letter - 'A'];
    size_t depth = 0;
    if (root.empty() || !RootHolds(root, cwd, &depth)) continue;
    if (!mapped || depth > bestDepth) {
      drives.currentDrive = letter;
      bestDepth = depth;
      mapped = true;
    }
  }
  std::vector<std::string> cwdParts = SplitHost(cwd);
  drives.currentDirectory.assign(cwdParts.begin() + static_cast<std::ptrdiff_t>(bestDepth),
                                 cwdParts.end());
  return drives;
}

// The values of SIFTER_DRIVE_A to SIFTER_DRIVE_Y as the environment holds
// them now (nullptr: unset); the first of two equal names counts, as for
// getenv. They are looked for at every open, so that a variable changed by
// the process itself counts from its next open on.
struct DriveValues {
  std::array<const char*, 25> text{};
  uint32_t set = 0;  // bit i: text[i] is set
};

DriveValues FindDriveValues() {
  static const char kPrefix[] = "SIFTER_DRIVE_";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1;
  DriveValues values;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    size_t same = 0;
    while (same < kPrefixLength && text[same] == kPrefix[same]) ++same;
    if (same < kPrefixLength) continue;
    char letter = text[kPrefixLength];
    if (letter < 'A' || letter > 'Y' || text[kPrefixLength + 1] != '=') continue;
    uint32_t bit = uint32_t{1} << (letter - 'A');
    if ((values.set & bit) != 0) continue;
    values.text[static_cast<size_t>(letter - 'A')] = text + kPrefixLength + 2;
    values.set |= bit;
  }
  return values;
}

// Where FindDriveValues last found the variables: the environment's entry
// array, how many entries it held, its last entry, and each drive
// variable's entry by its index. The C library's setenv, putenv and
// unsetenv add an entry at the end, replace one in its place, or move the
// later ones down over a removed one, growing the array but never
// shrinking it. So while the array, its end, its last entry and each drive
// variable's entry stand as they were, no drive variable came, went or
// changed, and the entries' texts (each in a cache line of its own) need
// not be read again at every open. A value changed in place is still seen:
// CurrentDriveTable compares the values themselves.
struct EnvironmentSeen {
  char** base = nullptr;
  size_t count = 0;
  char* last = nullptr;  // the last entry, when there is one
  std::vector<std::pair<size_t, char*>> driveEntries;
  DriveValues values;
};
EnvironmentSeen environmentSeen;

bool SameEntries(const EnvironmentSeen& seen) {
  if (seen.base == nullptr || environ != seen.base || environ[seen.count] != nullptr) return false;
  if (seen.count > 0 && environ[seen.count - 1] != seen.last) return false;
  for (const auto& [index, entry] : seen.driveEntries) {
    if (environ[index] != entry) return false;
  }
  return true;
}

DriveValues ReadDriveValues() {
  if (SameEntries(environmentSeen)) return environmentSeen.values;
  environmentSeen.values = FindDriveValues();
  environmentSeen.base = environ;
  environmentSeen.driveEntries.clear();
  size_t count = 0;
  for (; environ != nullptr && environ[count] != nullptr; ++count) {
    if (std::strncmp(environ[count], "SIFTER_DRIVE_", 13) == 0) {
      environmentSeen.driveEntries.emplace_back(count, environ[count]);
    }
  }
  environmentSeen.count = count;
  environmentSeen.last = count > 0 ? environ[count - 1] : nullptr;
  return environmentSeen.values;
}

// The last table built, with the variable values it was built from.
struct KeptTable {
  bool kept = false;
  uint32_t set = 0;  // as DriveValues::set
  std::array<std::string, 25> values;
  DriveTable table;
};
KeptTable keptTable;
uint64_t tableGeneration = 0;

bool SameValues(const KeptTable& kept, const DriveValues& values) {
  if (kept.set != values.set) return false;
  for (uint32_t set = values.set; set != 0; set &= set - 1) {
    auto i = static_cast<size_t>(std::countr_zero(set));
    if (std::strcmp(kept.values[i].c_str(), values.text[i]) != 0) return false;
  }
  return true;
}

}  // namespace

std::string HostWorkingFolder() {
  std::string directory;
  return HostCurrentDirectory(&directory) ? directory : std::string();
}

HostShell HostCommandShell() { return HostShell::kPosix; }

std::vector<HostDriveSetting> HostDriveSettings() {
  std::vector<HostDriveSetting> settings;
  DriveValues values = ReadDriveValues();
  for (size_t i = 0; i < values.text.size(); ++i) {
    if (values.text[i] == nullptr || *values.text[i] == '\0') continue;
    settings.push_back({std::string("SIFTER_DRIVE_") + static_cast<char>('A' + i), values.text[i]});
  }
  return settings;
}

void ForgetHostCurrentDirectoryForTesting() {
  currentDirectoryCache = {};
  keptTable = {};
  ++tableGeneration;
}

DriveTable ReadDriveTable() {
  bool keepable = false;
  return BuildDriveTable(&keepable);
}

uint64_t DriveTableGeneration() { return tableGeneration; }

const DriveTable& CurrentDriveTable() {
  DriveValues values = ReadDriveValues();
  if (keptTable.kept && SameValues(keptTable, values)) return keptTable.table;
  ++tableGeneration;
  bool keepable = false;
  keptTable.table = BuildDriveTable(&keepable);
  keptTable.kept = keepable;
  keptTable.set = values.set;
  for (size_t i = 0; i < values.text.size(); ++i) {
    keptTable.values[i] = values.text[i] == nullptr ? "" : values.text[i];
  }
  return keptTable.table;
}

namespace {
// Where the lookup of a location starts: the drive's root, or the current
// directory as the host spells it when the location lies in or below it.
// *first is the number of the location's components that path stands for.
std::string LookupBase(const DriveTable& drives, const DosLocation& location, size_t* first) {
  std::string path = drives.roots[location.drive - 'A'];
  *first = 0;
  if (StartsInCurrentDirectory(drives, location)) {
    // The current directory is taken as the host spells it: when sibling
    // folders differ only in letter case, a file found through a relative
    // name and then named in full must still be the same file.
    for (const std::string& part : drives.currentDirectory) path = JoinHost(path, part);
    *first = drives.currentDirectory.size();
  }
  return path;
}

// The lookup of ToHostPath; *haveStatus tells whether *info was filled on
// the way (the one-call path), so that a caller needing it need not ask again.
int Resolve(const DriveTable& drives, const std::string& dosPath, Lookup lookup,
            std::string* hostPath, struct stat* info, bool* haveStatus) {
  *haveStatus = false;
  DosLocation location;
  if (int error = ParseDosPath(drives, dosPath, &location)) return error;
  size_t first = 0;
  std::string path = LookupBase(drives, location, &first);
  std::string exact;
  if (ExactHostPath(path, location, first, &exact) && stat(exact.c_str(), info) == 0) {
    *hostPath = exact;
    *haveStatus = true;
    return 0;
  }
  if (int error = RequireDirectory(path)) return error;
  for (size_t i = first; i < location.components.size(); ++i) {
    const std::string& component = location.components[i];
    bool last = i + 1 == location.components.size();
    std::string name;
    bool found = false;
    if (int error = FindEntry(path, component, &name, &found)) return error;
    if (!found) {
      if (!last) return kPathNotFound;
      if (lookup == Lookup::kExisting) return kFileNotFound;
      name = component;
    }
    path = JoinHost(path, name);
    if (!last) {
      if (int error = RequireDirectory(path)) return error;
    }
  }
  *hostPath = path;
  return 0;
}
}  // namespace

bool ExactHostPathGuess(const DriveTable& drives, const std::string& dosPath,
                        std::string* hostPath) {
  DosLocation location;
  if (ParseDosPath(drives, dosPath, &location) != 0) return false;
  size_t first = 0;
  std::string base = LookupBase(drives, location, &first);
  return ExactHostPath(base, location, first, hostPath);
}

int ToHostPath(const DriveTable& drives, const std::string& dosPath, Lookup lookup,
               std::string* hostPath) {
  struct stat info = {};
  bool haveStatus = false;
  return Resolve(drives, dosPath, lookup, hostPath, &info, &haveStatus);
}

namespace {

// The letter a DOS path names, upper-cased, or 0 when it names none.
char DriveLetterOf(const std::string& dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return 0;
  char c = dosPath[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string DriveVariable(char letter) { return std::string("SIFTER_DRIVE_") + letter; }

// Why ParseDosPath refused the path (always "path not found").
std::string ParseFailure(const DriveTable& drives, const std::string& dosPath) {
  char letter = DriveLetterOf(dosPath);
  if (letter == 0) letter = drives.currentDrive;
  if (letter >= 'A' && letter <= 'Y' && drives.roots[letter - 'A'].empty()) {
    return std::string("drive ") + letter + ": is not mapped to a host folder; set " +
           DriveVariable(letter) + " to the folder that is drive " + letter + ":, e.g. " +
           DriveVariable(letter) + "=/srv/dosbox/" + static_cast<char>(letter + 32);
  }
  if (letter < 'A' || letter > 'Z') return std::string("\"") + letter + ":\" is no drive";
  return "the current folder can't be read";
}

// path, then the components from first on as written.
std::string WithRest(std::string path, const DosLocation& location, size_t first) {
  for (size_t i = first; i < location.components.size(); ++i) {
    path = JoinHost(path, location.components[i]);
  }
  return path;
}

std::string HostReason(int hostError) { return std::strerror(hostError); }

// 0 when path is a folder; otherwise its DOS error, with *reason: what
// (the folder's description) and why it is none.
int FolderFailure(const std::string& path, const std::string& what, std::string* reason) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) {
    int hostError = errno;
    *reason = what + (hostError == ENOENT ? " does not exist" : ": " + HostReason(hostError));
    return DosErrorFromErrno(hostError, false);
  }
  if (S_ISDIR(info.st_mode)) return 0;
  *reason = path + " is not a folder";
  return kPathNotFound;
}

}  // namespace

int ExplainDosPath(const DriveTable& drives, const std::string& dosPath, Lookup lookup,
                   std::string* hostPath, std::string* reason) {
  hostPath->clear();
  reason->clear();
  DosLocation location;
  if (int error = ParseDosPath(drives, dosPath, &location)) {
    *reason = ParseFailure(drives, dosPath);
    return error;
  }
  size_t first = 0;
  std::string path = LookupBase(drives, location, &first);
  std::string start = first == 0 ? "the folder of drive " + std::string(1, location.drive) + ":, " +
                                       path + " (" + DriveVariable(location.drive) + "),"
                                 : "the current folder, " + path + ",";
  if (int error = FolderFailure(path, start, reason)) {
    *hostPath = WithRest(path, location, first);
    return error;
  }
  for (size_t i = first; i < location.components.size(); ++i) {
    const std::string& component = location.components[i];
    bool last = i + 1 == location.components.size();
    std::string name;
    bool found = false;
    if (int error = FindEntry(path, component, &name, &found)) {
      *hostPath = WithRest(path, location, i);
      *reason = path + ": " + HostReason(errno);
      return error;
    }
    if (!found) {
      *hostPath = WithRest(path, location, i);
      if (!last) {
        *reason = "the folder " + JoinHost(path, component) + " does not exist";
        return kPathNotFound;
      }
      if (lookup == Lookup::kExisting) {
        *reason = "there is no such file in " + path;
        return kFileNotFound;
      }
      name = component;
    }
    path = JoinHost(path, name);
    if (!last) {
      if (int error = FolderFailure(path, "the folder " + path, reason)) {
        *hostPath = WithRest(path, location, i + 1);
        return error;
      }
    }
  }
  *hostPath = path;
  return 0;
}

int StatDosPath(const DriveTable& drives, const std::string& dosPath, std::string* hostPath,
                struct stat* info) {
  bool haveStatus = false;
  if (int error = Resolve(drives, dosPath, Lookup::kExisting, hostPath, info, &haveStatus)) {
    return error;
  }
  if (!haveStatus && stat(hostPath->c_str(), info) != 0) return DosErrorFromErrno(errno, true);
  return 0;
}

std::string HostFolderOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string HostNameOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

bool IsPlainHostPath(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/' || hostPath.find('\0') != std::string::npos) {
    return false;
  }
  if (hostPath == "/") return true;
  for (size_t at = 1;;) {
    size_t slash = hostPath.find('/', at);
    std::string part = hostPath.substr(at, slash == std::string::npos ? slash : slash - at);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    at = slash + 1;
  }
}

bool SameHostPath(const std::string& a, const std::string& b) { return a == b; }

std::string OneSeparatorPath(const std::string& hostPath) {
  std::string path;
  for (char c : hostPath) {
    if (c != '/' || path.empty() || path.back() != '/') path += c;
  }
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HostPathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return OneSeparatorPath(name);
  return OneSeparatorPath(folder + "/" + name);
}

std::string DosPathOfHostPath(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return "";
  if (hostPath.find('\\') != std::string::npos || hostPath.find('\0') != std::string::npos) {
    return "";
  }
  std::string dos = "Z:";
  for (char c : hostPath) dos += c == '/' ? '\\' : c;
  return dos;
}

}  // namespace platform
