/*
 * Emulates DOS file calls over maps and sets that share one canonical key per path. Path methods
 * turn their argument into a key first, then test directories, read-only marks and files with it.
 * An open handle holds only a key and a position, so handles on one file see each other's writes
 * at once.
 */
#include "testsupport/memory_env.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace testsupport {

namespace {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Applies the components of text to parts: "." stays, ".." climbs (never
// above the root), empty components are dropped.
void AddComponents(const std::string& text, std::vector<std::string>& parts) {
  std::string part;
  // Ends the current component and applies it. Because parts may already hold the current
  // directory, ".." can climb out of it as well.
  auto take = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : text) {
    if (IsSeparator(c)) {
      take();
    } else {
      part += Upper(c);
    }
  }
  // The last component has no separator after it, so it is taken here.
  take();
}

std::string Join(char drive, const std::vector<std::string>& parts) {
  std::string key(1, drive);
  key += ':';
  for (const std::string& part : parts) key += "\\" + part;
  return key;
}

// A drive root is its own parent: "C:\VBBS" gives "C:", and "C:" gives "C:" again.
std::string ParentOf(const std::string& key) {
  size_t slash = key.rfind('\\');
  return slash == std::string::npos ? key : key.substr(0, slash);
}
}  // namespace

MemoryEnv::MemoryEnv(char drive, std::string currentDirectory)
    : drive_(Upper(drive)), currentDirectory_(std::move(currentDirectory)) {
  for (char& c : currentDirectory_) c = Upper(c);
  // The path is absolute, so Key does not put the current directory in front of it. This also
  // makes the drive's root exist; another drive has none until a directory or file is added there.
  AddDirectory(std::string(1, drive_) + ":\\" + currentDirectory_);
}

std::string MemoryEnv::Key(const std::string& dosPath) const {
  std::string path = dosPath.substr(0, dosPath.find('\0'));
  char drive = drive_;
  if (path.size() >= 2 && path[1] == ':') {
    drive = Upper(path[0]);
    path = path.substr(2);
  }
  std::vector<std::string> parts;
  // With current directory VBBS on C:, "X" and "C:X" become "C:\VBBS\X", "..\X" becomes "C:\X",
  // and "D:X" becomes "D:\X".
  if (path.empty() || !IsSeparator(path[0])) {
    if (drive == drive_) AddComponents(currentDirectory_, parts);
  }
  AddComponents(path, parts);
  // Z:\MEMORY\<drive>\... is the memory's host form of <drive>:\...
  if (drive == 'Z' && parts.size() >= 2 && parts[0] == "MEMORY" && parts[1].size() == 1) {
    // The components are already upper-cased, so "z:/memory/c/vbbs/x" yields drive C and the key
    // "C:\VBBS\X".
    drive = parts[1][0];
    parts.erase(parts.begin(), parts.begin() + 2);
  }
  return Join(drive, parts);
}

void MemoryEnv::AddDirectory(const std::string& dosPath) {
  for (std::string key = Key(dosPath);; key = ParentOf(key)) {
    directories_.insert(key);
    // The test follows the insert so that the root is stored too, and it must end the loop since
    // ParentOf never moves past a root.
    if (key.find('\\') == std::string::npos) break;
  }
}

void MemoryEnv::SetFile(const std::string& dosPath, std::string bytes) {
  std::string key = Key(dosPath);
  AddDirectory(ParentOf(key));
  files_[key] = std::move(bytes);
  readOnly_.erase(key);
}

std::optional<std::string> MemoryEnv::File(const std::string& dosPath) const {
  auto it = files_.find(Key(dosPath));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void MemoryEnv::SetReadOnly(const std::string& dosPath, bool readOnly) {
  if (readOnly) {
    readOnly_.insert(Key(dosPath));
  } else {
    readOnly_.erase(Key(dosPath));
  }
}

// Checking the direct parent is enough, because AddDirectory stores every ancestor along with a
// directory.
int MemoryEnv::ParentError(const std::string& key) const {
  return directories_.count(ParentOf(key)) != 0 ? 0 : kPathNotFound;
}

MemoryEnv::Open* MemoryEnv::Find(platform::FileHandle handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

int MemoryEnv::QueryAttributes(const std::string& dosPath, bool* isDirectory) {
  std::string key = Key(dosPath);
  if (directories_.count(key) != 0) {
    *isDirectory = true;
    return 0;
  }
  if (files_.count(key) != 0) {
    *isDirectory = false;
    return 0;
  }
  // With only C:\VBBS present, a missing "C:\VBBS\X" gives 2 and "C:\NONE\X" gives 3.
  return ParentError(key) != 0 ? kPathNotFound : kFileNotFound;
}

int MemoryEnv::OpenExisting(const std::string& dosPath, platform::FileHandle* handle) {
  std::string key = Key(dosPath);
  // The read-only mark is tested here and not in Write, so a mark set later does not stop a handle
  // that is already open.
  if (directories_.count(key) != 0 || readOnly_.count(key) != 0) return kAccessDenied;
  if (files_.count(key) == 0) return ParentError(key) != 0 ? kPathNotFound : kFileNotFound;
  *handle = nextHandle_++;
  // Handle numbers only count up from 3, so a closed handle's number is not handed to the next
  // file.
  handles_[*handle] = Open{key, 0, false};
  return 0;
}

int MemoryEnv::OpenReadOnly(const std::string& dosPath, platform::FileHandle* handle) {
  std::string key = Key(dosPath);
  if (directories_.count(key) != 0) return kAccessDenied;
  if (files_.count(key) == 0) return ParentError(key) != 0 ? kPathNotFound : kFileNotFound;
  *handle = nextHandle_++;
  handles_[*handle] = Open{key, 0, true};
  return 0;
}

int MemoryEnv::Create(const std::string& dosPath, platform::FileHandle* handle) {
  std::string key = Key(dosPath);
  if (directories_.count(key) != 0 || readOnly_.count(key) != 0) return kAccessDenied;
  if (int error = ParentError(key)) return error;
  // Makes the file or empties an existing one; other handles on it keep their positions.
  files_[key].clear();
  *handle = nextHandle_++;
  handles_[*handle] = Open{key, 0, false};
  return 0;
}

int MemoryEnv::Seek(platform::FileHandle handle, int32_t position) {
  Open* open = Find(handle);
  if (open == nullptr) return kInvalidHandle;
  // Any position is accepted, even past the end; the file grows only when something is written
  // there.
  open->position = static_cast<uint32_t>(position);
  return 0;
}

int MemoryEnv::Read(platform::FileHandle handle, void* buffer, size_t count, size_t* got) {
  *got = 0;
  Open* open = Find(handle);
  if (open == nullptr) return kInvalidHandle;
  const std::string& bytes = files_[open->key];
  // Guards the unsigned subtraction below. At position 8 of 10 bytes, a request for 5 gets 2; at
  // or past the end it gets 0 and still succeeds.
  if (open->position < bytes.size()) {
    *got = std::min(count, bytes.size() - open->position);
    std::memcpy(buffer, bytes.data() + open->position, *got);
  }
  open->position += static_cast<uint32_t>(*got);
  return 0;
}

int MemoryEnv::Write(platform::FileHandle handle, const void* buffer, size_t count,
                     size_t* written) {
  *written = 0;
  Open* open = Find(handle);
  if (open == nullptr) return kInvalidHandle;
  if (open->readOnly) return kAccessDenied;
  std::string& bytes = files_[open->key];
  size_t end = static_cast<size_t>(open->position) + count;
  // Grows but never shrinks. Writing 2 bytes at position 5 of a 3-byte file makes it 7 long, with
  // bytes 3 and 4 zero.
  if (bytes.size() < end) bytes.resize(end, '\0');
  std::memcpy(bytes.data() + open->position, buffer, count);
  open->position += static_cast<uint32_t>(count);
  *written = count;
  return 0;
}

int MemoryEnv::FileSize(platform::FileHandle handle, int32_t* size) {
  Open* open = Find(handle);
  if (open == nullptr) return kInvalidHandle;
  *size = static_cast<int32_t>(files_[open->key].size());
  return 0;
}

int MemoryEnv::Close(platform::FileHandle handle) {
  return handles_.erase(handle) != 0 ? 0 : kInvalidHandle;
}

int MemoryEnv::Delete(const std::string& dosPath) {
  std::string key = Key(dosPath);
  if (directories_.count(key) != 0 || readOnly_.count(key) != 0) return kAccessDenied;
  if (files_.erase(key) == 0) return ParentError(key) != 0 ? kPathNotFound : kFileNotFound;
  return 0;
}

int MemoryEnv::Truncate(platform::FileHandle handle, int32_t size) {
  Open* open = Find(handle);
  if (open == nullptr) return kInvalidHandle;
  if (open->readOnly) return kAccessDenied;
  // Can lengthen the file as well as cut it, and leaves every handle's position alone.
  files_[open->key].resize(static_cast<uint32_t>(size), '\0');
  return 0;
}

int MemoryEnv::HostPathOf(const std::string& dosPath, std::string* hostPath) {
  std::string key = Key(dosPath);
  if (int error = ParentError(key)) {
    if (directories_.count(key) == 0) return error;
  }
  std::string rest(1, key[0]);
  // Starts at 2 to skip the colon: "C:\VBBS\X" becomes "C/VBBS/X". The file itself need not exist.
  for (size_t i = 2; i < key.size(); ++i) rest += key[i] == '\\' ? '/' : key[i];
  *hostPath = MemoryHostPath(rest);
  return 0;
}

platform::PathProbe MemoryEnv::Probe(const std::string& dosPath, platform::FileAccess access) {
  platform::PathProbe probe;
  probe.hostPath = Key(dosPath);
  const std::string& key = probe.hostPath;
  if (directories_.count(key) != 0) {
    probe.error = kAccessDenied;
    probe.reason = "a directory";
  } else if (readOnly_.count(key) != 0) {
    probe.error = kAccessDenied;
    probe.reason = "read-only";
  } else if (ParentError(key) != 0) {
    probe.error = kPathNotFound;
    // Creating needs only the directory, so a missing file counts as an error just for the other
    // kinds of access.
    probe.reason = "no such directory";
  } else if (access != platform::FileAccess::kCreate && files_.count(key) == 0) {
    probe.error = kFileNotFound;
    probe.reason = "no such file";
  }
  return probe;
}

bool MemoryEnv::CurrentDirectory(char drive, std::string* directory) {
  *directory = Upper(drive) == drive_ ? currentDirectory_ : "";
  return true;
}

}  // namespace testsupport
