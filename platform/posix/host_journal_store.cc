/*
 * Keeps journals as files in one folder of the user's and appends entries to them so that a killed
 * run loses as little as possible. A place is chosen from the environment once, and each operation
 * on a named file opens that folder anew, checks its owner and mode, and then works relative to
 * the open descriptor. Creating a journal yields a handle, which appending, syncing and closing
 * look up in a shared table. Appends are copied into a shared mapping of space reserved ahead, or
 * written with pwrite where the host refuses that. The file is therefore longer than its entries
 * until it is closed, which cuts the spare zeros off.
 */
#include "platform/posix/host_journal_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/dos_errors.h"
#include "platform/host.h"
#include "platform/posix/host_error.h"
#include "platform/posix/host_journal_store_testing.h"
#include "platform/posix/host_links.h"

namespace platform {

namespace {

// What a journal file's name may not hold.
constexpr std::string_view kSeparators = "/";

// Read at every append, so a change also reaches journals already open.
bool mappingAllowed = true;

// Byte after byte, from the first: a run killed in the middle of an append
// leaves a beginning of the entry, as a write cut short does, which the
// reader knows for a torn entry. (memcpy may store the end first.)
void CopyInOrder(uint8_t* to, const uint8_t* from, size_t count) {
  // The volatile stores keep the compiler from merging or reordering them, or from turning the
  // loop into a memcpy.
  volatile uint8_t* out = to;
  for (size_t i = 0; i < count; ++i) out[i] = from[i];
}

// A variable set to the empty string counts as not set.
bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// An empty folder gives the name alone, and a folder ending in a slash gets no second one.
std::string JoinHost(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The host's error as a status: its DOS number and its words.
JournalStatus HostFailure(int hostError, const std::string& path) {
  return {DosErrorFromErrno(hostError, true), path, std::strerror(hostError)};
}

JournalStatus Refusal(const std::string& path, const std::string& reason) {
  return {kAccessDenied, path, reason};
}

// Whether a folder or file the store found may hold the journal: the
// caller's own, and writable by nobody else.
JournalStatus CheckOwnership(const struct stat& info, const std::string& path, const char* what) {
  // The effective user is compared, since that is whom the kernel makes new files for.
  if (info.st_uid != geteuid()) {
    return Refusal(path, std::string("the journal ") + what + " belongs to another user");
  }
  // Only write bits matter: 0755 and 0644 pass, while 0775 leaves 020 and is refused.
  if ((info.st_mode & 022) != 0) {
    return Refusal(path, std::string("the journal ") + what +
                             " can be written by group or others (chmod go-w)");
  }
  return {};
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

// Takes the first source that decides: SIFTER_JOURNAL, then XDG_STATE_HOME, then the home folder.
// The environment comes in as arguments, so the choice depends on nothing else. Where no folder
// can be named, the reason goes into problem instead of failing here; the store carries it and
// returns it from its operations.
JournalPlace ChooseJournalPlace(const char* sifterJournal, const char* xdgStateHome,
                                const char* home, const std::string& accountHome,
                                const std::string& startFolder) {
  JournalPlace place;
  if (TurnsJournalOff(sifterJournal)) {
    place.off = true;
    return place;
  }
  if (IsSet(sifterJournal)) {
    std::string folder = sifterJournal;
    // IsSet has ruled out the empty string, so there is a first character. A relative folder is
    // fixed to the start folder now, so a later change of the working folder can't move the
    // journal.
    if (folder[0] != '/') {
      if (startFolder.empty()) {
        place.problem = "the start folder can't be read, so SIFTER_JOURNAL=" + folder +
                        " can't be placed (give an absolute folder)";
        return place;
      }
      folder = JoinHost(startFolder, folder);
    }
    place.folder = folder;
    return place;
  }
  // A relative XDG_STATE_HOME is passed over without a problem, and the home folder is tried next.
  if (IsSet(xdgStateHome) && xdgStateHome[0] == '/') {
    place.folder = JoinHost(xdgStateHome, "sifter");
    return place;
  }
  // The account's folder stands in only for a HOME that is unset or empty; a relative HOME is a
  // problem, not a reason to fall back. With HOME=/home/u the result is
  // /home/u/.local/state/sifter.
  std::string homeFolder = IsSet(home) ? std::string(home) : accountHome;
  if (homeFolder.empty() || homeFolder[0] != '/') {
    place.problem = "no home folder to keep the journal in (set SIFTER_JOURNAL)";
    return place;
  }
  place.folder = JoinHost(JoinHost(homeFolder, ".local/state"), "sifter");
  return place;
}

PosixJournalStore::PosixJournalStore(std::string folder, std::string problem, bool syncs)
    : folder_(std::move(folder)), problem_(std::move(problem)), syncs_(syncs) {}

// The full path serves messages only; files are opened by name relative to the folder's
// descriptor.
std::string PosixJournalStore::PathOf(const std::string& name) const {
  return JoinHost(folder_, name);
}

// Opens the folder, making what is missing of it if make is set, and checks it. On success the
// caller owns *fd and must close it; on failure *fd is left as it was. Working through this
// descriptor means that a folder later put at the same path can't take the checked one's place.
JournalStatus PosixJournalStore::OpenFolder(bool make, int* fd) {
  if (!problem_.empty()) return {kPathNotFound, folder_, problem_};
  // A link on the way is followed only by the link rule; one in the
  // folder's own place never.
  UntrustedLink refused;
  int opened;
  do {
    opened = OpenByLinkRule(folder_, O_RDONLY | O_DIRECTORY, 0, LastLink::kRefuse, &refused, make);
  } while (opened < 0 && errno == EINTR);
  // An untrusted link on the way is reported first, since its text says more than the errno would.
  if (opened < 0 && !refused.link.empty()) return Refusal(folder_, UntrustedLinkText(refused));
  if (opened < 0) {
    int error = errno;
    struct stat info = {};
    // The open has already failed; this lstat only finds clearer words for the refusal.
    if ((error == ELOOP || error == ENOTDIR) && lstat(folder_.c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode)) {
        return Refusal(folder_, "the journal folder is a symbolic link, which is not followed");
      }
      return Refusal(folder_, "the journal folder is not a folder");
    }
    return HostFailure(error, folder_);
  }
  struct stat info = {};
  // The open descriptor is examined, not the path, so what is checked is what will be used.
  if (fstat(opened, &info) != 0) {
    int error = errno;
    close(opened);
    return HostFailure(error, folder_);
  }
  if (JournalStatus checked = CheckOwnership(info, folder_, "folder"); !checked.ok()) {
    close(opened);
    return checked;
  }
  *fd = opened;
  return {};
}

// Tries the stem with number 1, 2 and so on until a name is free. *name and *handle are set only
// on success, and the folder's descriptor is closed on every way out of the loop.
JournalStatus PosixJournalStore::Create(const std::string& stem, std::string* name,
                                        JournalHandle* handle) {
  int folder = -1;
  if (JournalStatus opened = OpenFolder(true, &folder); !opened.ok()) return opened;
  JournalStatus status;
  for (int number = 1;; ++number) {
    std::string candidate = JournalFileName(stem, number);
    // Ends the search, which would otherwise go on for as long as names are taken.
    if (!IsPlainJournalName(candidate, kSeparators) || number > kJournalNameTries) {
      status = NoFreeJournalName(PathOf(candidate));
      break;
    }
    int fd;
    do {
      // O_EXCL makes the test for a free name and the making of the file one step, so two runs
      // starting together can't share a journal. Mode 0600 passes CheckOwnership under any umask.
      fd = openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      status = HostFailure(errno, PathOf(candidate));
      break;
    }
    struct stat info = {};
    // A file system may give a new file another owner or mode than was asked for, so it is checked
    // like a found one. If it fails, it is removed again, leaving no empty journal behind.
    if (fstat(fd, &info) != 0) {
      status = HostFailure(errno, PathOf(candidate));
    } else {
      status = CheckOwnership(info, PathOf(candidate), "file");
    }
    if (!status.ok()) {
      close(fd);
      unlinkat(folder, candidate.c_str(), 0);
      break;
    }
    *name = candidate;
    Appending appending;
    appending.fd = fd;
    appending.path = PathOf(candidate);
    *handle = open_.Add(std::move(appending));
    break;
  }
  close(folder);
  return status;
}

// Copies into the mapping while there is room, and has Reserve make more when there is not.
// Reserve may instead switch this journal to writeEach, which is why that flag is tested again
// after the call.
JournalStatus PosixJournalStore::Append(JournalHandle handle, const void* bytes, size_t count) {
  Appending* open = open_.Find(handle);
  if (open == nullptr) return JournalNotOpen(folder_);
  Appending& a = *open;
  if (count == 0) return {};
  if (!mappingAllowed) a.writeEach = true;
  if (!a.writeEach && a.length + count > a.reserved) {
    if (JournalStatus reserved = Reserve(a, count); !reserved.ok()) return reserved;
  }
  if (a.writeEach) return WriteAtEnd(a, bytes, count);
  CopyInOrder(a.view + a.length, static_cast<const uint8_t*>(bytes), count);
  a.length += count;
  return {};
}

// Called when the next count bytes don't fit in the reserved space. On success either the view
// covers them or writeEach is set. While a.view is not null it maps exactly a.reserved bytes,
// which later unmapping relies on.
JournalStatus PosixJournalStore::Reserve(Appending& a, size_t count) {
  constexpr size_t kFirstStep = 256 * 1024;
  constexpr size_t kLargestStep = 16 * 1024 * 1024;
  size_t needed = a.length + count;
  // The file doubles from 256 KiB until the step reaches 16 MiB, then grows by 16 MiB at a time.
  // With nothing reserved, an append of 100 bytes reserves 256 KiB and one of 1 MiB reserves 1
  // MiB; from 256 KiB the next size is 512 KiB.
  size_t step = std::min(std::max(a.reserved, kFirstStep), kLargestStep);
  size_t wanted = std::max(needed, a.reserved + step);
  auto reserveUpTo = [&](size_t size) {
    int error;
    do {
      // posix_fallocate returns its error and does not set errno. Having real blocks behind the
      // mapping matters: a store into a hole on a full disk would kill the process with SIGBUS
      // instead of returning an error.
      error = posix_fallocate(a.fd, static_cast<off_t>(a.reserved),
                              static_cast<off_t>(size - a.reserved));
    } while (error == EINTR);
    return error;
  };
  int error = reserveUpTo(wanted);
  // Short of room for a whole step, the room this append needs will do.
  if (error != 0 && wanted > needed) {
    wanted = needed;
    error = reserveUpTo(wanted);
  }
  // Writing would meet these errors too, so they are reported rather than answered with writeEach.
  // The old view and a.reserved still agree, so the journal can go on being used.
  if (error == ENOSPC || error == EFBIG || error == EDQUOT || error == EIO) {
    return HostFailure(error, a.path);
  }
  // The old mapping's size is kept because a.reserved changes before the old view is unmapped.
  size_t mapped = a.reserved;
  if (error == 0) {
    void* view = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_SHARED, a.fd, 0);
    a.reserved = wanted;  // the file holds zeros up to here; Close cuts them off
    if (view != MAP_FAILED) {
      if (a.view != nullptr) munmap(a.view, mapped);
      a.view = static_cast<uint8_t*>(view);
      return {};
    }
  }
  // Any other refusal: this host, or this file system, takes no mapping or
  // reservation here.
  if (a.view != nullptr) munmap(a.view, mapped);
  // What went through the shared mapping is already in the file, so pwrite carries on at a.length.
  // a.reserved stays, for Close to cut the zeros.
  a.view = nullptr;
  a.writeEach = true;
  return {};
}

JournalStatus PosixJournalStore::WriteAtEnd(Appending& a, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  size_t left = count;
  while (left > 0) {
    // The offset is the end of the entries, not of the file, which may have reserved zeros after
    // it. a.length moves with each partial write, so after a failure it counts the bytes that did
    // get out.
    ssize_t n = pwrite(a.fd, next, left, static_cast<off_t>(a.length));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HostFailure(errno, a.path);
    // A write that moves nothing will not complete: the disk is full.
    if (n == 0) return HostFailure(ENOSPC, a.path);
    next += n;
    left -= static_cast<size_t>(n);
    a.length += static_cast<size_t>(n);
  }
  return {};
}

// Brings the entries to the disk, and the first time also the folder, without which the new file's
// name might not survive a crash. With syncs_ off it succeeds without doing either.
JournalStatus PosixJournalStore::Sync(JournalHandle handle) {
  Appending* open = open_.Find(handle);
  if (open == nullptr) return JournalNotOpen(folder_);
  Appending& a = *open;
  if (!syncs_) return {};
  int result = 0;
  if (a.view != nullptr) {
    if (a.length > a.synced) {
      auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
      // msync wants an address on a page boundary, so the start is rounded down: with pages of
      // 4096 bytes and 10000 bytes synced, it starts at 8192.
      size_t from = a.synced / page * page;
      result = msync(a.view + from, a.length - from, MS_SYNC);
    }
#ifndef __linux__
    // Elsewhere msync need not write what the file's size and blocks say.
    if (result == 0) result = fdatasync(a.fd);
#endif
  } else {
    do {
      result = fdatasync(a.fd);
    } while (result != 0 && errno == EINTR);
  }
  if (result != 0) return HostFailure(errno, a.path);
  if (!a.folderSynced) {
    int folder = -1;
    if (JournalStatus opened = OpenFolder(false, &folder); !opened.ok()) return opened;
    int synced = fsync(folder);
    // Saved before close can overwrite errno.
    int error = errno;
    close(folder);
    // A folder that can't be synced (some file systems refuse it) keeps
    // its entries as the file system keeps them.
    if (synced != 0 && error != EINVAL && error != EROFS) return HostFailure(error, folder_);
    a.folderSynced = true;
  }
  // Moved only after everything succeeded, so a failed sync is done again from the same point next
  // time.
  a.synced = a.length;
  return {};
}

// Take removes the journal from the table first, so the handle is spent even when closing reports
// a failure.
JournalStatus PosixJournalStore::Close(JournalHandle handle) {
  Appending a;
  if (!open_.Take(handle, &a)) return JournalNotOpen(folder_);
  JournalStatus status;
  if (a.view != nullptr) munmap(a.view, a.reserved);
  // With 300 bytes of entries in 262144 reserved, the file is cut to 300. It is skipped when plain
  // writes have filled or passed the reserved space.
  if (a.reserved > a.length && ftruncate(a.fd, static_cast<off_t>(a.length)) != 0) {
    status = HostFailure(errno, a.path);
  }
  // After EINTR the descriptor is gone on Linux: the close has happened.
  if (close(a.fd) != 0 && errno != EINTR && status.ok()) status = HostFailure(errno, a.path);
  return status;
}

// Gives the names in the order the directory yields them, unsorted.
JournalStatus PosixJournalStore::List(std::vector<std::string>* names) {
  names->clear();
  struct stat existing = {};
  // A folder not made yet means no journals, not a failure. A stored problem skips this test and
  // is returned by OpenFolder.
  if (problem_.empty() && lstat(folder_.c_str(), &existing) != 0 && errno == ENOENT) return {};
  int folder = -1;
  if (JournalStatus opened = OpenFolder(false, &folder); !opened.ok()) return opened;
  // From here the directory stream owns the descriptor and closes it, so it is closed by hand only
  // when fdopendir fails.
  std::unique_ptr<DIR, DirCloser> dir(fdopendir(folder));
  if (!dir) {
    int error = errno;
    close(folder);
    return HostFailure(error, folder_);
  }
  while (const dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (!IsJournalFileName(name)) continue;
    struct stat info = {};
    // An entry removed since readdir returned it is passed over. Links are not followed, so a link
    // to a regular file is not listed.
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode)) names->push_back(name);
  }
  return {};
}

// Opens the folder's entry name with flags, never through a symbolic link,
// and checks that it is a regular file of this user's: 0 and *fd, or the
// failure, which names the entry as noun ("journal file", "file").
JournalStatus PosixJournalStore::OpenEntry(const std::string& name, int flags, const char* noun,
                                           int* fd) {
  int folder = -1;
  if (JournalStatus opened = OpenFolder(false, &folder); !opened.ok()) return opened;
  int opened;
  do {
    // The mode counts only when flags hold O_CREAT, as from AppendToFile.
    opened = openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (opened < 0 && errno == EINTR);
  int openError = errno;
  close(folder);
  // With O_NOFOLLOW, a link as the last part of the name fails with ELOOP.
  if (opened < 0 && openError == ELOOP) {
    return Refusal(PathOf(name),
                   std::string("the ") + noun + " is a symbolic link, which is not followed");
  }
  if (opened < 0) return HostFailure(openError, PathOf(name));
  struct stat info = {};
  JournalStatus status;
  if (fstat(opened, &info) != 0) {
    status = HostFailure(errno, PathOf(name));
  } else if (!S_ISREG(info.st_mode)) {
    status = Refusal(PathOf(name), std::string("the ") + noun + " is not a regular file");
  } else {
    status = CheckOwnership(info, PathOf(name), "file");
  }
  if (!status.ok()) {
    close(opened);
    return status;
  }
  *fd = opened;
  return status;
}

// *bytes is untouched if the file can't be opened, and holds what was read so far if reading fails
// midway. A journal whose run died before Close still ends in reserved zeros, and they are
// returned too.
JournalStatus PosixJournalStore::Read(const std::string& name, std::string* bytes) {
  if (!IsPlainJournalName(name, kSeparators)) return NotAJournalName(PathOf(name));
  int fd = -1;
  JournalStatus status = OpenEntry(name, O_RDONLY, "journal file", &fd);
  if (!status.ok()) return status;
  bytes->clear();
  char buffer[65536];
  while (status.ok()) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) status = HostFailure(errno, PathOf(name));
    if (n <= 0) break;
    bytes->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return status;
}

JournalStatus PosixJournalStore::Remove(const std::string& name) {
  if (!IsPlainJournalName(name, kSeparators)) return NotAJournalName(PathOf(name));
  int folder = -1;
  if (JournalStatus opened = OpenFolder(false, &folder); !opened.ok()) return opened;
  JournalStatus status;
  struct stat info = {};
  // Examined without following links, so a link under a journal's name is refused rather than
  // removed.
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    status = HostFailure(errno, PathOf(name));
  } else if (!S_ISREG(info.st_mode)) {
    status = Refusal(PathOf(name), "the journal file is not a regular file");
  } else if (unlinkat(folder, name.c_str(), 0) != 0) {
    status = HostFailure(errno, PathOf(name));
  }
  close(folder);
  return status;
}

// For files kept beside the journals: a journal's own name is refused, so journals are written
// only through their handles. The file is made if missing, and O_APPEND puts each write at its
// current end.
JournalStatus PosixJournalStore::AppendToFile(const std::string& name, const void* bytes,
                                              size_t count) {
  if (!IsPlainJournalName(name, kSeparators) || IsJournalFileName(name)) {
    return NotAJournalName(PathOf(name));
  }
  int fd = -1;
  JournalStatus status = OpenEntry(name, O_WRONLY | O_APPEND | O_CREAT, "file", &fd);
  if (!status.ok()) return status;
  const char* next = static_cast<const char*>(bytes);
  size_t left = count;
  while (status.ok() && left > 0) {
    ssize_t n = write(fd, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) status = HostFailure(errno, PathOf(name));
    if (n == 0) status = HostFailure(ENOSPC, PathOf(name));
    if (n <= 0) break;
    next += n;
    left -= static_cast<size_t>(n);
  }
  if (close(fd) != 0 && errno != EINTR && status.ok()) status = HostFailure(errno, PathOf(name));
  return status;
}

// Tells whether the journal could be kept here, without making anything. An existing folder is
// opened and tested for writing; for a missing one, the nearest existing folder above it is
// tested.
JournalStatus PosixJournalStore::Probe() {
  if (!problem_.empty()) return {kPathNotFound, folder_, problem_};
  if (UntrustedLink refused; FindUntrustedLink(folder_, false, &refused)) {
    return Refusal(folder_, UntrustedLinkText(refused));
  }
  struct stat info = {};
  if (lstat(folder_.c_str(), &info) == 0) {
    int folder = -1;
    if (JournalStatus opened = OpenFolder(false, &folder); !opened.ok()) return opened;
    // AT_EACCESS asks for the effective user, as the real opens will; plain access rules go by the
    // real one.
    int taken = faccessat(folder, ".", W_OK | X_OK, AT_EACCESS);
    int error = errno;
    close(folder);
    return taken == 0 ? JournalStatus{} : HostFailure(error, folder_);
  }
  // As MakeFolders goes: down from the root to the first folder missing,
  // which mkdir would make in the one above it.
  std::string above = "/";
  size_t at = 0;
  // For /home/u/.local/state/sifter with .local missing, the walk passes /home and /home/u, finds
  // /home/u/.local absent, and tests /home/u for writing.
  while (at < folder_.size()) {
    size_t slash = folder_.find('/', at + 1);
    if (slash == std::string::npos) slash = folder_.size();
    std::string path = folder_.substr(0, slash);
    at = slash;
    // A path starting with two slashes gives "/" as its first part, which needs no test.
    if (path == "/" || path.empty()) continue;
    if (stat(path.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) {
        // mkdir of the next one fails so; the folder itself is refused as
        // OpenFolder refuses it.
        if (slash == folder_.size()) return Refusal(folder_, "the journal folder is not a folder");
        // Names the next folder down, the one mkdir would fail on: for /a/f/b with f a plain file,
        // that is /a/f/b.
        return HostFailure(ENOTDIR, folder_.substr(0, folder_.find('/', slash + 1)));
      }
      above = path;
      continue;
    }
    if (errno != ENOENT) return HostFailure(errno, path);
    if (faccessat(AT_FDCWD, above.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return HostFailure(errno, path);
    }
    return {};
  }
  // Reached when the walk finds every folder present, as when another run made them since the
  // lstat above.
  return {};
}

void SetJournalMappingForTesting(bool mapped) { mappingAllowed = mapped; }

// The environment is read at the first call only, and later calls return the same store. The
// result is null when the journal is turned off; a place with a problem still gives a store, whose
// operations report it.
JournalStore* HostJournalStore() {
  static std::unique_ptr<PosixJournalStore> store = [] {
    const char* home = std::getenv("HOME");
    // The account's entry only when HOME does not say: looking it up may
    // load the host's name services.
    std::string accountHome;
    if (!IsSet(home)) {
      if (const passwd* account = getpwuid(geteuid()); account && account->pw_dir) {
        accountHome = account->pw_dir;
      }
    }
    JournalPlace place =
        ChooseJournalPlace(std::getenv("SIFTER_JOURNAL"), std::getenv("XDG_STATE_HOME"), home,
                           accountHome, HostWorkingFolder());
    if (place.off) return std::unique_ptr<PosixJournalStore>();
    return std::make_unique<PosixJournalStore>(place.folder, place.problem,
                                               !TurnsSyncOff(std::getenv("SIFTER_JOURNAL_SYNC")));
  }();
  return store.get();
}

}  // namespace platform
