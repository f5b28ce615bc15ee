#include "platform/windows/host_env.h"

#include <windows.h>

#include "platform/host.h"
#include "platform/host_testing.h"
#include "platform/windows/host_error.h"
#include "platform/windows/host_links.h"
#include "platform/windows/host_paths.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

// Handles start where DOS's first free handle is (0 to 4 are the standard
// devices there), so that none is ever 0.
constexpr FileHandle kFirstHandle = 5;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int LastError() { return DosErrorFromWin32(GetLastError()); }

// What DOS refuses before the host is asked: a directory in place of a
// file, and writing to or deleting a file with the read-only attribute.
// The host would refuse the same, but not everywhere: Wine opens a
// read-only file for writing when the process runs as root. A missing
// entry is an error only where it must exist.
int Refusal(const std::wstring& hostPath, bool writing, bool mustExist) {
  DWORD attributes = GetFileAttributesW(hostPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return mustExist ? LastError() : 0;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kAccessDenied;
  if (writing && (attributes & FILE_ATTRIBUTE_READONLY)) return kAccessDenied;
  return 0;
}

}  // namespace

int WindowsEnv::QueryAttributes(const std::string& dosPath, bool* isDirectory) {
  std::wstring hostPath;
  if (int error = ToHostPath(dosPath, &hostPath)) return error;
  DWORD attributes = GetFileAttributesW(hostPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  *isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return 0;
}

WindowsEnv::OpenFile* WindowsEnv::Find(FileHandle handle) {
  if (handle < kFirstHandle) return nullptr;
  auto slot = static_cast<size_t>(handle - kFirstHandle);
  if (slot >= open_.size() || open_[slot].handle == nullptr) return nullptr;
  return &open_[slot];
}

int WindowsEnv::OpenWith(const std::string& dosPath, uint32_t access, uint32_t disposition,
                         FileHandle* handle) {
  std::wstring hostPath;
  if (int error = ToHostPath(dosPath, &hostPath)) return error;
  if (int error = Refusal(hostPath, (access & GENERIC_WRITE) != 0, disposition == OPEN_EXISTING)) {
    return error;
  }
  // A link or junction on the way to a file to change is followed only by
  // the link rule (platform/windows/host_links.h).
  if (UntrustedLink refused;
      (access & GENERIC_WRITE) != 0 && FindUntrustedLink(hostPath, true, &refused)) {
    return kAccessDenied;
  }
  HANDLE file = CreateFileW(hostPath.c_str(), access, kShareAll, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  OpenFile entry;
  entry.handle = file;
  entry.positioned = GetFileType(file) == FILE_TYPE_DISK;
  entry.writable = (access & GENERIC_WRITE) != 0;
  size_t slot = 0;
  while (slot < open_.size() && open_[slot].handle != nullptr) ++slot;
  if (slot == open_.size()) open_.emplace_back();
  open_[slot] = entry;
  *handle = kFirstHandle + static_cast<FileHandle>(slot);
  return 0;
}

int WindowsEnv::OpenExisting(const std::string& dosPath, FileHandle* handle) {
  return OpenWith(dosPath, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, handle);
}

int WindowsEnv::OpenReadOnly(const std::string& dosPath, FileHandle* handle) {
  return OpenWith(dosPath, GENERIC_READ, OPEN_EXISTING, handle);
}

// CREATE_ALWAYS truncates an existing file and keeps its name as the host
// spells it; over a read-only file it fails with 5.
int WindowsEnv::Create(const std::string& dosPath, FileHandle* handle) {
  return OpenWith(dosPath, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, handle);
}

int WindowsEnv::Seek(FileHandle handle, int32_t position) {
  OpenFile* file = Find(handle);
  if (file == nullptr || !file->positioned) return kGeneralFailure;
  file->position = static_cast<uint32_t>(position);
  return 0;
}

namespace {
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}
}  // namespace

int WindowsEnv::Read(FileHandle handle, void* buffer, size_t count, size_t* got) {
  auto* bytes = static_cast<char*>(buffer);
  *got = 0;
  OpenFile* file = Find(handle);
  if (file == nullptr) return kGeneralFailure;
  while (*got < count) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(count - *got, 1u << 30));
    DWORD n = 0;
    OVERLAPPED at = At(file->position + *got);
    BOOL ok = ReadFile(file->handle, bytes + *got, want, &n, file->positioned ? &at : nullptr);
    if (!ok) {
      DWORD error = GetLastError();
      // The end of the file, or of a pipe whose writer is gone.
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
      file->position += *got;
      return DosErrorFromWin32(error);
    }
    if (n == 0) break;
    *got += n;
  }
  file->position += *got;
  return 0;
}

int WindowsEnv::Write(FileHandle handle, const void* buffer, size_t count, size_t* written) {
  const auto* bytes = static_cast<const char*>(buffer);
  *written = 0;
  OpenFile* file = Find(handle);
  if (file == nullptr) return kGeneralFailure;
  int result = 0;
  while (*written < count) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(count - *written, 1u << 30));
    DWORD n = 0;
    OVERLAPPED at = At(file->position + *written);
    if (!WriteFile(file->handle, bytes + *written, want, &n, file->positioned ? &at : nullptr)) {
      result = LastError();
      break;
    }
    // A write that makes no progress will not complete: the disk is full.
    if (n == 0) {
      result = kDiskFull;
      break;
    }
    *written += n;
  }
  file->position += *written;
  return result;
}

int WindowsEnv::FileSize(FileHandle handle, int32_t* size) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return kGeneralFailure;
  LARGE_INTEGER bytes = {};
  if (!GetFileSizeEx(file->handle, &bytes)) return LastError();
  if (bytes.QuadPart < 0 || static_cast<uint64_t>(bytes.QuadPart) > UINT32_MAX) {
    return kGeneralFailure;
  }
  *size = static_cast<int32_t>(static_cast<uint32_t>(bytes.QuadPart));
  return 0;
}

int WindowsEnv::Close(FileHandle handle) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return kGeneralFailure;
  HANDLE host = file->handle;
  *file = OpenFile{};
  if (!CloseHandle(host)) return LastError();
  return 0;
}

// A file
// another process holds open with delete sharing is removed once the last
// handle closes; its name is gone from the folder at once on current
// Windows, and at that close on older ones.
int WindowsEnv::Delete(const std::string& dosPath) {
  std::wstring hostPath;
  if (int error = ToHostPath(dosPath, &hostPath)) return error;
  if (int error = Refusal(hostPath, true, true)) return error;
  // The entry itself goes, a link too: only the links on the way count.
  if (UntrustedLink refused; FindUntrustedLink(hostPath, false, &refused)) return kAccessDenied;
  if (!DeleteFileW(hostPath.c_str())) return LastError();
  return 0;
}

int WindowsEnv::Truncate(FileHandle handle, int32_t size) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return kGeneralFailure;
  // Not every host refuses it on a handle opened for reading (Wine gives
  // another error than access denied).
  if (!file->writable) return kAccessDenied;
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = static_cast<uint32_t>(size);
  if (!SetFileInformationByHandle(file->handle, FileEndOfFileInfo, &end, sizeof end)) {
    return LastError();
  }
  return 0;
}

int WindowsEnv::HostPathOf(const std::string& dosPath, std::string* hostPath) {
  std::wstring path;
  if (int error = platform::HostPathOf(dosPath, &path)) return error;
  *hostPath = WideToUtf8(path);
  return 0;
}

PathProbe WindowsEnv::Probe(const std::string& dosPath, FileAccess access) {
  PathProbe probe;
  std::wstring hostPath;
  probe.error = ExplainDosPath(dosPath, access != FileAccess::kCreate, &hostPath, &probe.reason);
  probe.hostPath = WideToUtf8(hostPath);
  if (UntrustedLink refused;
      !hostPath.empty() && FindUntrustedLink(hostPath, access != FileAccess::kDelete, &refused)) {
    probe.error = kAccessDenied;
    probe.reason = UntrustedLinkText(refused);
    probe.untrustedLink = true;
    return probe;
  }
  if (probe.error != 0) return probe;
  DWORD attributes = GetFileAttributesW(hostPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return probe;  // a new file
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    probe.reason = "it is a folder, not a file";
    probe.error = kAccessDenied;
  } else if (attributes & FILE_ATTRIBUTE_READONLY) {
    probe.reason = "the file has the read-only attribute";
    probe.error = kAccessDenied;
  }
  return probe;
}

char WindowsEnv::CurrentDrive() { return CurrentDriveTable().currentDrive; }

bool WindowsEnv::CurrentDirectory(char drive, std::string* directory) {
  return DriveCurrentDirectory(CurrentDriveTable(), drive, directory);
}

void WindowsEnv::CloseAll() {
  for (OpenFile& file : open_) {
    if (file.handle != nullptr) CloseHandle(file.handle);
    file = OpenFile{};
  }
}

namespace {
WindowsEnv& Host() {
  static WindowsEnv host;
  return host;
}
}  // namespace

Env& HostEnv() { return Host(); }

void CloseHostFilesForTesting() { Host().CloseAll(); }

}  // namespace platform
