#include "platform/posix/host_links.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#if defined(__linux__) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#define SIFTER_HAVE_OPENAT2 1
#endif

namespace platform {

namespace {

// As many links as the host itself follows on one path.
constexpr int kMostLinks = 40;

#ifdef O_PATH
// A folder on the way is only looked through: no read permission needed.
constexpr int kWayFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kWayFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

bool TrustedOwner(uid_t uid) { return uid == 0 || uid == geteuid(); }

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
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

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Above(const std::string& folder) {
  size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

std::string UserName(uid_t uid) {
  std::string text = "user " + std::to_string(uid);
  if (const passwd* account = getpwuid(uid); account != nullptr && account->pw_name != nullptr) {
    text += " (" + std::string(account->pw_name) + ")";
  }
  return text;
}

std::string ModeText(mode_t mode) {
  std::string text = "0";
  for (int shift = 6; shift >= 0; shift -= 3)
    text += static_cast<char>('0' + ((mode >> shift) & 7));
  return text;
}

void CloseQuietly(int fd) {
  if (fd >= 0) {
    int error = errno;
    close(fd);
    errno = error;
  }
}

// What the walk is to do with the path.
enum class Goal {
  kOpen,    // open the last component with the flags given
  kFolder,  // stop at the folder holding the last component
  kLook,    // only find a refused link
};

struct WalkRequest {
  Goal goal = Goal::kOpen;
  int flags = 0;
  mode_t mode = 0;
  LastLink last = LastLink::kFollow;
  bool makeFolders = false;
};

// A path walked one component at a time, each opened (or looked at)
// relative to the folder before it without following a link; a link met is
// checked by the rule, and its target walked in its place.
class Walker {
 public:
  Walker(const WalkRequest& request, UntrustedLink* refused)
      : request_(request), refused_(refused) {}
  ~Walker() { CloseQuietly(dir_); }

  // kOpen: the descriptor; kFolder: the folder's descriptor, with *name;
  // kLook: 0 when no link is refused. -1 with errno on failure (EACCES
  // with *refused when the rule refused a link).
  int Run(const std::string& hostPath, std::string* name) {
    parts_ = Components(hostPath);
    if (!Restart(hostPath.empty() || hostPath[0] == '/')) return -1;
    if (parts_.empty()) {
      // The root (or "."): never a link.
      if (request_.goal == Goal::kLook) return 0;
      if (request_.goal == Goal::kFolder) return Hand(name, ".");
      return openat(dir_, ".", request_.flags | O_CLOEXEC, request_.mode);
    }
    while (!parts_.empty()) {
      std::string part = parts_.front();
      parts_.pop_front();
      bool last = parts_.empty();
      if (part == ".") {
        if (!last) continue;
      } else if (part == "..") {
        if (!Step(openat(dir_, "..", kWayFlags), Above(dirPath_))) return -1;
        if (!last) continue;
        part = ".";
      }
      if (last && request_.goal == Goal::kFolder) return Hand(name, part);
      int result = last ? Last(part) : Way(part);
      if (result == kFollowed) continue;
      return result;
    }
    // The path ended in a link's target that was a folder ("..", ".").
    if (request_.goal == Goal::kLook) return 0;
    if (request_.goal == Goal::kFolder) return Hand(name, ".");
    return openat(dir_, ".", request_.flags | O_CLOEXEC, request_.mode);
  }

 private:
  static constexpr int kFollowed = -2;  // a link was followed: go on walking

  bool Restart(bool fromRoot) {
    CloseQuietly(dir_);
    dir_ = open(fromRoot ? "/" : ".", kWayFlags | O_DIRECTORY);
    dirPath_ = fromRoot ? "/" : ".";
    return dir_ >= 0;
  }

  // Moves into the folder opened as fd.
  bool Step(int fd, const std::string& path) {
    if (fd < 0) return false;
    CloseQuietly(dir_);
    dir_ = fd;
    dirPath_ = path;
    return true;
  }

  int Hand(std::string* name, const std::string& part) {
    *name = part;
    int fd = dir_;
    dir_ = -1;
    return fd;
  }

  // A folder on the way.
  int Way(const std::string& part) {
    for (int tries = 0; tries < 3; ++tries) {
      struct stat info = {};
      if (fstatat(dir_, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT && request_.makeFolders) {
          if (mkdirat(dir_, part.c_str(), 0700) != 0 && errno != EEXIST) return -1;
          continue;
        }
        return -1;
      }
      if (S_ISLNK(info.st_mode)) return Follow(part, info);
      if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return -1;
      }
      int fd = openat(dir_, part.c_str(), kWayFlags | O_DIRECTORY);
      // Replaced by a link since it was looked at: look again.
      if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) continue;
      if (!Step(fd, Join(dirPath_, part))) return -1;
      return kFollowed;
    }
    errno = ELOOP;
    return -1;
  }

  // The last component.
  int Last(const std::string& part) {
    if (request_.goal == Goal::kLook) {
      struct stat info = {};
      if (fstatat(dir_, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode) ||
          request_.last == LastLink::kRefuse) {
        return 0;
      }
      return Follow(part, info);
    }
    for (int tries = 0; tries < 3; ++tries) {
      int fd = openat(dir_, part.c_str(), request_.flags | O_NOFOLLOW | O_CLOEXEC, request_.mode);
      if (fd >= 0) return fd;
      // The folder to open, made first when missing.
      if (errno == ENOENT && request_.makeFolders && (request_.flags & O_DIRECTORY) != 0) {
        if (mkdirat(dir_, part.c_str(), 0700) != 0 && errno != EEXIST) return -1;
        continue;
      }
      // A link in the last place makes an open without following fail so
      // (ELOOP; EMLINK on the BSDs; ENOTDIR where a folder was asked for).
      int error = errno;
      if (error != ELOOP && error != EMLINK && error != ENOTDIR) return -1;
      struct stat info = {};
      if (fstatat(dir_, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISLNK(info.st_mode)) {
        errno = error;
        return -1;
      }
      if (request_.last == LastLink::kRefuse) {
        errno = ELOOP;
        return -1;
      }
      return Follow(part, info);
    }
    errno = ELOOP;
    return -1;
  }

  // The link part in the folder walked so far: checked by the rule, then
  // its target takes its place in the walk.
  int Follow(const std::string& part, const struct stat& link) {
    if (++links_ > kMostLinks) {
      errno = ELOOP;
      return -1;
    }
    struct stat folder = {};
    if (fstat(dir_, &folder) != 0) return -1;
    if (!TrustedOwner(link.st_uid) || !TrustedOwner(folder.st_uid) || (folder.st_mode & 022) != 0) {
      if (refused_ != nullptr) {
        *refused_ = {Join(dirPath_, part), link.st_uid, dirPath_, folder.st_uid,
                     static_cast<mode_t>(folder.st_mode & 07777)};
      }
      errno = EACCES;
      return request_.goal == Goal::kLook ? 1 : -1;
    }
    std::string target(static_cast<size_t>(link.st_size > 0 ? link.st_size : 256) + 1, '\0');
    ssize_t got = readlinkat(dir_, part.c_str(), target.data(), target.size());
    if (got < 0) return -1;
    if (static_cast<size_t>(got) >= target.size()) {
      errno = ENAMETOOLONG;  // it changed under the walk: no longer the link checked
      return -1;
    }
    target.resize(static_cast<size_t>(got));
    std::deque<std::string> rest = Components(target);
    rest.insert(rest.end(), parts_.begin(), parts_.end());
    parts_ = rest;
    if (!target.empty() && target[0] == '/' && !Restart(true)) return -1;
    return kFollowed;
  }

  const WalkRequest request_;
  UntrustedLink* refused_;
  std::deque<std::string> parts_;
  int dir_ = -1;
  std::string dirPath_;
  int links_ = 0;
};

#ifdef SIFTER_HAVE_OPENAT2
// The whole path at once, refusing any link on it: the descriptor; -1 with
// errno for a failure that has nothing to do with links; kWalk when the
// path holds a link or the host has no such call.
constexpr int kWalk = -2;
int OpenWithoutLinks(const std::string& hostPath, int flags, mode_t mode) {
  static bool unavailable = false;
  if (unavailable) return kWalk;
  open_how how = {};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_NO_SYMLINKS;
  long fd = syscall(SYS_openat2, AT_FDCWD, hostPath.c_str(), &how, sizeof how);
  if (fd >= 0) return static_cast<int>(fd);
  if (errno == ENOSYS) unavailable = true;
  // A link on the way; or a refusal that the walk tells apart (a filter of
  // system calls may give EPERM, an old kernel EINVAL or E2BIG).
  if (errno == ELOOP || errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG ||
      errno == EXDEV) {
    return kWalk;
  }
  return -1;
}
#endif

}  // namespace

std::string UntrustedLinkText(const UntrustedLink& refused) {
  return refused.link + " is a symbolic link of " + UserName(refused.owner) + " in " +
         refused.folder + " (mode " + ModeText(refused.folderMode) + ", of " +
         UserName(refused.folderOwner) +
         "): it is not followed (a link is followed only when it and its folder belong to you "
         "or root and no one else can write the folder)";
}

int OpenByLinkRule(const std::string& hostPath, int flags, mode_t mode, LastLink last,
                   UntrustedLink* refused, bool makeFolders) {
  if (refused != nullptr) *refused = {};
#ifdef SIFTER_HAVE_OPENAT2
  int fd = OpenWithoutLinks(hostPath, flags, mode);
  if (fd != kWalk && !(fd < 0 && errno == ENOENT && makeFolders)) return fd;
#endif
  WalkRequest request{Goal::kOpen, flags, mode, last, makeFolders};
  std::string unused;
  return Walker(request, refused).Run(hostPath, &unused);
}

int OpenFolderByLinkRule(const std::string& hostPath, std::string* name, UntrustedLink* refused) {
  if (refused != nullptr) *refused = {};
  WalkRequest request{Goal::kFolder, 0, 0, LastLink::kFollow, false};
  return Walker(request, refused).Run(hostPath, name);
}

bool FindUntrustedLink(const std::string& hostPath, bool followLast, UntrustedLink* refused) {
  *refused = {};
  int error = errno;
#ifdef SIFTER_HAVE_OPENAT2
  // A path that resolves with no link on it, or that ends before any link
  // (a component missing, or one that is no folder), holds none to refuse.
  int fd = OpenWithoutLinks(hostPath, O_PATH, 0);
  bool noLink = fd >= 0 || (fd == -1 && (errno == ENOENT || errno == ENOTDIR));
  if (fd >= 0) close(fd);
  if (noLink) {
    errno = error;
    return false;
  }
#endif
  WalkRequest request{Goal::kLook, 0, 0, followLast ? LastLink::kFollow : LastLink::kRefuse, false};
  std::string unused;
  bool found = Walker(request, refused).Run(hostPath, &unused) == 1;
  errno = error;
  return found;
}

}  // namespace platform
