#include "platform/posix/host_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/host.h"
#include "platform/host_testing.h"
#include "platform/posix/guarded_copy.h"
#include "platform/posix/host_error.h"
#include "platform/posix/host_links.h"
#include "platform/posix/host_paths.h"

namespace platform {

// DOS positions reach 4 GiB - 1: the host's offsets must be wider than 32 bits.
static_assert(sizeof(off_t) >= 8, "build with 64-bit file offsets");

namespace {

bool IsReadOnly(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

// The resolved file's directory exists, so a vanished file is 2.
int FromErrno() { return DosErrorFromErrno(errno, true); }

// An open that may change the file follows symbolic links only by the
// link rule (platform/posix/host_links.h); one that only reads follows them.
int OpenHost(const std::string& hostPath, int flags, FileHandle* handle) {
  bool changes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
  UntrustedLink refused;
  int fd;
  do {
    fd = changes ? OpenByLinkRule(hostPath, flags | O_NOCTTY, 0666, LastLink::kFollow, &refused)
                 : open(hostPath.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && !refused.link.empty()) return kAccessDenied;
  if (fd < 0) return FromErrno();
  *handle = fd;
  return 0;
}

// Finds the host file an existing DOS path names and reads its status: 0, or
// the DOS error of the lookup or of the status call.
int StatExisting(const std::string& dosPath, std::string* hostPath, struct stat* info) {
  return StatDosPath(CurrentDriveTable(), dosPath, hostPath, info);
}

}  // namespace

int PosixEnv::QueryAttributes(const std::string& dosPath, bool* isDirectory) {
  std::string hostPath;
  struct stat info = {};
  if (int error = StatExisting(dosPath, &hostPath, &info)) return error;
  *isDirectory = S_ISDIR(info.st_mode);
  return 0;
}

PosixEnv::OpenFile* PosixEnv::Find(FileHandle handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= open_.size()) return nullptr;
  OpenFile& file = open_[static_cast<size_t>(handle)];
  return file.open ? &file : nullptr;
}

void PosixEnv::ForgetOpenFile(OpenFile& file) {
  // Field by field: this runs at every open and close, and a blank entry
  // assigned whole is built and cleared first.
  file.open = false;
  file.position = 0;
  file.positioned = true;
  file.regular = false;
  file.readWrite = false;
  file.hostPath.clear();
  file.statusKnown = false;
  file.identity = {};
  file.size = 0;
}

void PosixEnv::Adopt(FileHandle fd, const std::string& hostPath, const struct stat& info,
                     bool statusKnown) {
  if (static_cast<size_t>(fd) >= open_.size()) open_.resize(static_cast<size_t>(fd) + 1);
  // Filled in place: the descriptor numbers come round again and again, and
  // the entry's path keeps its storage from one file to the next.
  OpenFile& file = open_[static_cast<size_t>(fd)];
  ForgetOpenFile(file);
  unsigned mode = info.st_mode;
  // Regular files and disks can be positioned; of the character devices,
  // some can (/dev/full, /dev/zero) and some can't (a terminal): the host's
  // seek says which. Pipes and sockets can't.
  if (S_ISCHR(mode)) {
    file.positioned = lseek(fd, 0, SEEK_CUR) >= 0;
  } else {
    file.positioned = S_ISREG(mode) || S_ISBLK(mode);
  }
  file.regular = S_ISREG(mode);
  if (file.regular) {
    file.hostPath.assign(hostPath);
    file.statusKnown = statusKnown;
    file.identity = {info.st_dev, info.st_ino};
    file.size = static_cast<uint64_t>(info.st_size);
  }
  file.open = true;
}

namespace {
// More DOS paths than a run opens (the message files, VOTE.CFG and a vote
// file per topic); a process that opens many more forgets them now and then.
constexpr size_t kMostGuesses = 1024;
}  // namespace

const std::string* PosixEnv::GuessHostPath(const std::string& dosPath) {
  const DriveTable& drives = CurrentDriveTable();
  const uint64_t generation = DriveTableGeneration();
  if (!guessed_ || generation != guessGeneration_ || guesses_.size() >= kMostGuesses) {
    guessGeneration_ = generation;
    guessed_ = true;
    guessedPaths_.Clear();
    guesses_.clear();
  }
  uint32_t number = guessedPaths_.NumberOf(dosPath);
  if (number >= guesses_.size()) guesses_.resize(number + 1);
  Guess& guess = guesses_[number];
  if (!guess.made) {
    guess.made = true;
    if (!ExactHostPathGuess(drives, dosPath, &guess.hostPath)) guess.hostPath.clear();
  }
  return guess.hostPath.empty() ? nullptr : &guess.hostPath;
}

// The exact host path is tried by the open itself, and the status of what
// it opened decides whether DOS would have refused it: one path lookup in
// the host instead of two. Only when that open fails is the path looked up
// component by component and its status read first, which also gives the
// failure its designed number.
int PosixEnv::OpenExistingWith(const std::string& dosPath, int flags, bool refuseReadOnly,
                               FileHandle* handle) {
  FileHandle fd = -1;
  const std::string* guess = GuessHostPath(dosPath);
  if (guess != nullptr && OpenHost(*guess, flags, &fd) == 0) {
    struct stat info = {};
    int error = fstat(fd, &info) == 0 ? 0 : FromErrno();
    if (error == 0 && (S_ISDIR(info.st_mode) || (refuseReadOnly && IsReadOnly(info)))) {
      error = kAccessDenied;
    }
    if (error != 0) {
      close(fd);
      return error;
    }
    Adopt(fd, *guess, info, true);
    *handle = fd;
    return 0;
  }
  std::string hostPath;
  struct stat info = {};
  if (int error = StatExisting(dosPath, &hostPath, &info)) return error;
  // The host would open a directory for reading; DOS refuses it.
  if (S_ISDIR(info.st_mode) || (refuseReadOnly && IsReadOnly(info))) return kAccessDenied;
  if (int error = OpenHost(hostPath, flags, handle)) return error;
  // The status was read before the open: the path may name another file now.
  Adopt(*handle, hostPath, info, false);
  return 0;
}

int PosixEnv::OpenExisting(const std::string& dosPath, FileHandle* handle) {
  int error = OpenExistingWith(dosPath, O_RDWR, true, handle);
  if (error == 0) open_[static_cast<size_t>(*handle)].readWrite = true;
  return error;
}

int PosixEnv::OpenReadOnly(const std::string& dosPath, FileHandle* handle) {
  return OpenExistingWith(dosPath, O_RDONLY, false, handle);
}

int PosixEnv::Create(const std::string& dosPath, FileHandle* handle) {
  std::string hostPath;
  if (int error = ToHostPath(CurrentDriveTable(), dosPath, Lookup::kCreate, &hostPath)) {
    return error;
  }
  struct stat info = {};
  if (stat(hostPath.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode) || IsReadOnly(info)) return kAccessDenied;
  } else {
    info.st_mode = S_IFREG;  // a new file
  }
  if (int error = OpenHost(hostPath, O_RDWR | O_CREAT | O_TRUNC, handle)) return error;
  Adopt(*handle, hostPath, info, false);
  return 0;
}

// No system call: the position is the file's entry here. What the host's
// seek would have refused (a handle not open, a file that can't be
// positioned) is refused here, at the seek.
int PosixEnv::Seek(FileHandle handle, int32_t position) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return DosErrorFromErrno(EBADF, true);
  if (!file->positioned) return DosErrorFromErrno(ESPIPE, true);
  file->position = static_cast<uint32_t>(position);
  return 0;
}

int PosixEnv::Read(FileHandle handle, void* buffer, size_t count, size_t* got) {
  auto* bytes = static_cast<char*>(buffer);
  *got = 0;
  OpenFile* file = Find(handle);
  if (file == nullptr) return DosErrorFromErrno(EBADF, true);
  while (*got < count) {
    ssize_t n = file->positioned ? pread(handle, bytes + *got, count - *got,
                                         static_cast<off_t>(file->position + *got))
                                 : read(handle, bytes + *got, count - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FromErrno();
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  file->position += *got;
  return 0;
}

int PosixEnv::Write(FileHandle handle, const void* buffer, size_t count, size_t* written) {
  const auto* bytes = static_cast<const char*>(buffer);
  *written = 0;
  OpenFile* file = Find(handle);
  if (file == nullptr) return DosErrorFromErrno(EBADF, true);
  int result = 0;
  while (*written < count) {
    ssize_t n = file->positioned ? pwrite(handle, bytes + *written, count - *written,
                                          static_cast<off_t>(file->position + *written))
                                 : write(handle, bytes + *written, count - *written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = FromErrno();
      break;
    }
    // A write that makes no progress will not complete: the disk is full.
    if (n == 0) {
      result = kDiskFull;
      break;
    }
    *written += static_cast<size_t>(n);
  }
  // What went out moved the position, as it does on the host.
  file->position += *written;
  return result;
}

bool PosixEnv::KnowStatus(FileHandle handle, OpenFile& file) {
  if (file.statusKnown) return true;
  struct stat info = {};
  if (fstat(handle, &info) != 0) return false;
  file.identity = {info.st_dev, info.st_ino};
  file.size = static_cast<uint64_t>(info.st_size);
  file.statusKnown = true;
  return true;
}

const uint8_t* PosixEnv::MappedRecords(FileHandle handle, OpenFile& file, const RecordField& field,
                                       size_t count, size_t* covered) {
  *covered = 0;
  if (!file.regular || !KnowStatus(handle, file)) return nullptr;
  // The mapping gives the records that the file held when its size was
  // last taken (at the open, or by FileSize): past the end, a mapping has
  // no "fewer". Records after them, of a file grown since, are read whole.
  uint64_t whole = file.position < file.size ? (file.size - file.position) / field.recordSize : 0;
  size_t inFile = static_cast<size_t>(std::min<uint64_t>(count, whole));
  if (inFile == 0) return nullptr;
  // The whole file, not only these records: a scan reads it in many calls.
  const uint8_t* mapping =
      mappings_.Covering(file.hostPath, file.identity, handle, file.size, file.readWrite);
  if (mapping == nullptr) return nullptr;
  *covered = inFile;
  return mapping + file.position;
}

int PosixEnv::ReadRecordFields(FileHandle handle, const RecordField& field, size_t count,
                               uint8_t* fields, size_t* records) {
  *records = 0;
  OpenFile* file = Find(handle);
  if (file == nullptr) return DosErrorFromErrno(EBADF, true);
  if (count == 0) return 0;
  size_t copied = 0;
  size_t covered = 0;
  if (const uint8_t* mapped = MappedRecords(handle, *file, field, count, &covered)) {
    copied = CopyRecordFieldsGuarded(mapped, field, covered, fields);
    file->position += static_cast<uint64_t>(copied) * field.recordSize;
  }
  // The rest, read whole: records the mapping did not cover, and those from
  // a page that could not be touched (the file ends before it, or the host
  // could not read it), where these reads find the end or the error.
  size_t more = 0;
  int error = copied == count ? 0
                              : Env::ReadRecordFields(handle, field, count - copied,
                                                      fields + copied * field.size, &more);
  *records = copied + more;
  return error;
}

int PosixEnv::FindRecords(FileHandle handle, const RecordField& field, const uint8_t* value,
                          size_t count, uint32_t* matches, size_t* found, size_t* records) {
  *found = 0;
  *records = 0;
  OpenFile* file = Find(handle);
  if (file == nullptr) return DosErrorFromErrno(EBADF, true);
  if (count == 0) return 0;
  size_t looked = 0;
  size_t covered = 0;
  if (const uint8_t* mapped = MappedRecords(handle, *file, field, count, &covered)) {
    looked = FindFieldGuarded(mapped, field, covered, value, matches, found);
    file->position += static_cast<uint64_t>(looked) * field.recordSize;
  }
  if (looked == count) {
    *records = looked;
    return 0;
  }
  // The rest read whole, as ReadRecordFields reads it: these reads find the
  // end or the error.
  size_t rest = count - looked;
  auto fields = std::make_unique_for_overwrite<uint8_t[]>(rest * field.size);
  size_t more = 0;
  int error = Env::ReadRecordFields(handle, field, rest, fields.get(), &more);
  for (size_t i = 0; i < more; ++i) {
    if (std::memcmp(fields.get() + i * field.size, value, field.size) == 0) {
      matches[(*found)++] = static_cast<uint32_t>(looked + i);
    }
  }
  *records = looked + more;
  return error;
}

bool PosixEnv::StoreThroughMapping(FileHandle handle, OpenFile& file, const void* buffer,
                                   size_t count) {
  if (!file.regular || !file.readWrite || !KnowStatus(handle, file)) return false;
  // Within the size as last taken, which is what the mapping is made to
  // cover; past it the file may have grown, which only the host can tell.
  if (file.position > file.size || count > file.size - file.position) return false;
  uint8_t* mapping = mappings_.Covering(file.hostPath, file.identity, handle, file.size, true);
  return mapping != nullptr && StoreGuarded(mapping + file.position, buffer, count);
}

int PosixEnv::Overwrite(FileHandle handle, const void* buffer, size_t count, size_t* written,
                        bool* held) {
  *written = 0;
  *held = true;
  OpenFile* file = Find(handle);
  if (file == nullptr) return DosErrorFromErrno(EBADF, true);
  if (!file->positioned) return Write(handle, buffer, count, written);
  if (count == 0) return 0;
  if (StoreThroughMapping(handle, *file, buffer, count)) {
    *written = count;
    file->position += count;
    return 0;
  }
  // No mapping, or a page the store could not touch: the size now says
  // whether the file still holds the bytes, and the write says what the
  // host makes of them.
  struct stat info = {};
  if (fstat(handle, &info) != 0) return FromErrno();
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) < file->position + count) {
    *held = false;
    return 0;
  }
  return Write(handle, buffer, count, written);
}

int PosixEnv::FileSize(FileHandle handle, int32_t* size) {
  struct stat info = {};
  if (fstat(handle, &info) != 0) return FromErrno();
  if (OpenFile* file = Find(handle); file != nullptr && file->regular) {
    file->identity = {info.st_dev, info.st_ino};
    file->size = static_cast<uint64_t>(info.st_size);
    file->statusKnown = true;
  }
  // DOS sizes are unsigned 32-bit; a larger file can't be described.
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > UINT32_MAX) return kGeneralFailure;
  *size = static_cast<int32_t>(static_cast<uint32_t>(info.st_size));
  return 0;
}

int PosixEnv::LastFileSize(FileHandle handle, int32_t* size) {
  OpenFile* file = Find(handle);
  if (file == nullptr || !file->regular || !file->statusKnown) return FileSize(handle, size);
  if (file->size > UINT32_MAX) return kGeneralFailure;
  *size = static_cast<int32_t>(static_cast<uint32_t>(file->size));
  return 0;
}

int PosixEnv::Close(FileHandle handle) {
  if (OpenFile* file = Find(handle)) ForgetOpenFile(*file);
  // After EINTR the descriptor is gone on Linux: the close has happened.
  if (close(handle) != 0 && errno != EINTR) return FromErrno();
  return 0;
}

int PosixEnv::Delete(const std::string& dosPath) {
  std::string hostPath;
  struct stat info = {};
  if (int error = StatExisting(dosPath, &hostPath, &info)) return error;
  if (S_ISDIR(info.st_mode) || IsReadOnly(info)) return kAccessDenied;
  // The entry itself goes, a link too; a link on the way is followed only
  // by the link rule.
  std::string name;
  UntrustedLink refused;
  int folder = OpenFolderByLinkRule(hostPath, &name, &refused);
  if (folder < 0) return refused.link.empty() ? FromErrno() : kAccessDenied;
  int result = unlinkat(folder, name.c_str(), 0);
  int error = FromErrno();
  close(folder);
  return result == 0 ? 0 : error;
}

int PosixEnv::Truncate(FileHandle handle, int32_t size) {
  if (Find(handle) == nullptr) return DosErrorFromErrno(EBADF, true);
  int result;
  do {
    result = ftruncate(handle, static_cast<off_t>(static_cast<uint32_t>(size)));
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : FromErrno();
}

int PosixEnv::HostPathOf(const std::string& dosPath, std::string* hostPath) {
  return ToHostPath(CurrentDriveTable(), dosPath, Lookup::kCreate, hostPath);
}

namespace {

// The probe's answer when the host's permission check on path with mode
// fails; 0 when it passes.
int HostAccessFailure(const std::string& path, int mode, const std::string& what,
                      PathProbe* probe) {
  if (faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return 0;
  int hostError = errno;
  probe->reason = what + ": " + std::strerror(hostError);
  return DosErrorFromErrno(hostError, true);
}

std::string FolderOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Whether DOS would refuse to write the existing entry: a folder, or a file
// with the read-only attribute.
int DosRefusal(const struct stat& info, PathProbe* probe) {
  if (S_ISDIR(info.st_mode)) {
    probe->reason = "it is a folder, not a file";
    return kAccessDenied;
  }
  if (IsReadOnly(info)) {
    probe->reason = "the file has no write permission bit, which is the DOS read-only attribute";
    return kAccessDenied;
  }
  return 0;
}

}  // namespace

PathProbe PosixEnv::Probe(const std::string& dosPath, FileAccess access) {
  PathProbe probe;
  Lookup lookup = access == FileAccess::kCreate ? Lookup::kCreate : Lookup::kExisting;
  probe.error =
      ExplainDosPath(CurrentDriveTable(), dosPath, lookup, &probe.hostPath, &probe.reason);
  // Every access probed may change the file: a link that another user could
  // have aimed refuses it first, also when the path leads nowhere after it
  // (a delete removes a link in the last place itself).
  UntrustedLink refused;
  if (!probe.hostPath.empty() &&
      FindUntrustedLink(probe.hostPath, access != FileAccess::kDelete, &refused)) {
    probe.error = kAccessDenied;
    probe.reason = UntrustedLinkText(refused);
    probe.untrustedLink = true;
    return probe;
  }
  if (probe.error != 0) return probe;
  struct stat info = {};
  if (stat(probe.hostPath.c_str(), &info) != 0) {
    int hostError = errno;
    if (access == FileAccess::kCreate && hostError == ENOENT) {
      // A new file: its folder must take it.
      probe.error = HostAccessFailure(FolderOf(probe.hostPath), W_OK | X_OK,
                                      "the folder " + FolderOf(probe.hostPath), &probe);
      return probe;
    }
    probe.reason = std::strerror(hostError);
    probe.error = DosErrorFromErrno(hostError, true);
    return probe;
  }
  if ((probe.error = DosRefusal(info, &probe)) != 0) return probe;
  if (access == FileAccess::kDelete) {
    probe.error = HostAccessFailure(FolderOf(probe.hostPath), W_OK | X_OK,
                                    "the folder " + FolderOf(probe.hostPath), &probe);
  } else {
    int mode = access == FileAccess::kCreate ? W_OK : R_OK | W_OK;
    probe.error = HostAccessFailure(probe.hostPath, mode, "the file", &probe);
  }
  return probe;
}

char PosixEnv::CurrentDrive() { return CurrentDriveTable().currentDrive; }

bool PosixEnv::CurrentDirectory(char drive, std::string* directory) {
  return DriveCurrentDirectory(CurrentDriveTable(), drive, directory);
}

void PosixEnv::CloseAll() {
  for (size_t fd = 0; fd < open_.size(); ++fd) {
    if (open_[fd].open) close(static_cast<int>(fd));
    open_[fd] = OpenFile{};
  }
}

namespace {
PosixEnv& Host() {
  static PosixEnv host;
  return host;
}
}  // namespace

Env& HostEnv() { return Host(); }

void CloseHostFilesForTesting() { Host().CloseAll(); }

}  // namespace platform
