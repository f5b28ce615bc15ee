#include "platform/posix/host_file_holders.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"

#ifdef __linux__
#include <dirent.h>
#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#endif

namespace platform {

namespace {

bool fallbackForTesting = false;

#ifdef __linux__

using Clock = std::chrono::steady_clock;

// The looks by the clock, between the others: at most this share of the
// time, and no more often than every so long. With news of opens they
// only find the holders of the files whose opens are not told (the vote
// files); without, they are all there is.
constexpr int kToldLookShare = 50;
constexpr auto kToldLookInterval = std::chrono::milliseconds(250);
constexpr int kBlindLookShare = 20;
constexpr auto kBlindLookInterval = std::chrono::milliseconds(50);

struct Target {
  std::string hostPath;  // "" when the DOS path names no host file
  bool told = true;      // marked for news of its opens
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
};

bool AllDigits(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

// The bytes of a small file under /proc, at most size; "" when it can't be
// read.
std::string ReadSmall(int dir, const std::string& name, size_t size) {
  int fd = openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text(size, '\0');
  ssize_t got;
  do {
    got = read(fd, text.data(), size);
  } while (got < 0 && errno == EINTR);
  close(fd);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

// The process's command name: what it was started as, cut to 15
// characters by the kernel, or what it named itself (Wine names a process
// after its Windows program).
std::string CommandName(int proc, const std::string& pid) {
  std::string comm = ReadSmall(proc, pid + "/comm", 64);
  while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.pop_back();
  return comm;
}

// The executable's file name; "" when the link can't be read.
std::string ExecutableName(int proc, const std::string& pid) {
  char target[4096];
  ssize_t got = readlinkat(proc, (pid + "/exe").c_str(), target, sizeof target);
  if (got <= 0) return "";
  std::string path(target, static_cast<size_t>(got));
  const std::string deleted = " (deleted)";
  if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
  return path.substr(path.rfind('/') + 1);
}

// The name a holder goes by: its executable's, unless only its command
// name is of the DOSBox family (a link named dosbox, a Windows DOSBox
// under Wine) or the executable can't be named.
std::string ProgramName(int proc, const std::string& pid) {
  std::string executable = ExecutableName(proc, pid);
  if (!executable.empty() && IsBufferingProgram(executable)) return executable;
  std::string comm = CommandName(proc, pid);
  if (IsBufferingProgram(comm) || executable.empty()) return comm;
  return executable;
}

class ProcSource : public HolderSource {
 public:
  ~ProcSource() override { Stop(); }

  HolderReport Watch(const std::vector<WatchedFile>& files) override {
    Stop();
    files_ = files;
    self_ = getpid();
    if (!fallbackForTesting) {
      notify_ = fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_FID | FAN_CLOEXEC | FAN_NONBLOCK,
                              O_RDONLY | O_CLOEXEC);
    }
    // Marked first, looked at then: an open that comes between is both
    // told and seen.
    Resolve();
    if (NobodyElseHasThemOpen()) return Remember({}, Clock::now(), false);
    return Look();
  }

  HolderReport LookOnce(const std::vector<WatchedFile>& files) override {
    Stop();
    files_ = files;
    self_ = getpid();
    Resolve();
    HolderReport report = NobodyElseHasThemOpen() ? HolderReport{} : Look();
    Stop();
    return report;
  }

  HolderReport Check(bool thorough) override {
    if (files_.empty()) return last_;
    // Found again: a watched name that names another file than at the last
    // look (made, replaced or gone since) is looked at anew.
    bool moved = thorough && Resolve();
    News news;
    if (notify_ >= 0) news = ReadNews();
    if (news.renamed && !thorough) moved = Resolve();
    if (news.opened || news.renamed || moved || LookIsDue()) return Look();
    return last_;
  }

  void Stop() override {
    // A group that never had a mark has nothing to retire: closed here.
    if (notify_ >= 0 && marked_) {
      ReleaseGroup(notify_);
    } else if (notify_ >= 0) {
      close(notify_);
    }
    marked_ = false;
    notify_ = -1;
    files_.clear();
    targets_.clear();
    last_ = {};
    ReapHelpers();
  }

  int looks() const { return looks_; }
  bool notified() const { return notify_ >= 0; }

 private:
  struct News {
    bool opened = false;   // another process opened a watched file, or news was lost
    bool renamed = false;  // a watched file was renamed, deleted or changed its status
  };

  // The host file of each DOS path, and a mark on each that exists; true
  // when any names another file than before (always, the first time). A
  // mark that can't be made leaves the source without news: it looks by the
  // clock from then on.
  bool Resolve() {
    std::vector<Target> found(files_.size());
    for (size_t i = 0; i < files_.size(); ++i) {
      Target& target = found[i];
      target.told = files_[i].told;
      if (CurrentEnv().HostPathOf(files_[i].dosPath, &target.hostPath) != 0) continue;
      struct stat info = {};
      if (stat(target.hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      target.exists = true;
      target.device = info.st_dev;
      target.inode = info.st_ino;
    }
    auto same = [](const Target& a, const Target& b) {
      return a.exists == b.exists && a.device == b.device && a.inode == b.inode;
    };
    if (found.size() == targets_.size() &&
        std::equal(found.begin(), found.end(), targets_.begin(), same)) {
      return false;
    }
    targets_ = std::move(found);
    if (notify_ < 0) return true;
    fanotify_mark(notify_, FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr);
    for (const Target& target : targets_) {
      if (!target.exists || !target.told) continue;
      if (fanotify_mark(notify_, FAN_MARK_ADD,
                        FAN_OPEN | FAN_ATTRIB | FAN_MOVE_SELF | FAN_DELETE_SELF, AT_FDCWD,
                        target.hostPath.c_str()) == 0) {
        marked_ = true;
      } else if (errno != ENOENT) {
        if (marked_) {
          ReleaseGroup(notify_);
        } else {
          close(notify_);
        }
        marked_ = false;
        notify_ = -1;
        break;
      }
    }
    return true;
  }

  // What happened to the watched files since the last read: one read when
  // nothing did, which is the cheap check.
  News ReadNews() {
    News news;
    char buffer[8192];
    while (true) {
      ssize_t got = read(notify_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // EAGAIN: no more news
      // An event's file handle record need not end on the metadata's
      // alignment, so each event's metadata is copied out, not pointed at.
      size_t at = 0;
      struct fanotify_event_metadata event;
      while (static_cast<size_t>(got) - at >= sizeof event) {
        std::memcpy(&event, buffer + at, sizeof event);
        if (event.event_len < sizeof event || event.event_len > static_cast<size_t>(got) - at) {
          break;
        }
        if (event.mask & FAN_Q_OVERFLOW) {
          news.opened = news.renamed = true;
        } else if (event.pid != self_) {
          // Another process (pid 0: one that a listener without privileges
          // is not told of).
          if (event.mask & FAN_OPEN) news.opened = true;
          if (event.mask & (FAN_ATTRIB | FAN_MOVE_SELF | FAN_DELETE_SELF)) news.renamed = true;
        }
        at += event.event_len;
      }
      // A buffer not filled up held all there was.
      if (static_cast<size_t>(got) + 512 < sizeof buffer) break;
    }
    return news;
  }

  // Calls each(name) for every entry of the open directory dir; false when
  // it can't be read. A read that leaves the buffer part empty has given
  // the last entries (as /proc fills it), which saves the read that would
  // give none.
  template <typename Each>
  bool ForEachEntry(int dir, Each each) {
    while (true) {
      ssize_t got = getdents64(dir, entries_, sizeof entries_);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      for (ssize_t at = 0; at < got;) {
        auto* entry = reinterpret_cast<struct dirent64*>(entries_ + at);
        each(entry->d_name);
        at += entry->d_reclen;
      }
      if (got == 0 || static_cast<size_t>(got) + 1024 < sizeof entries_) return true;
    }
  }

  // The holders of the watched files in one process's descriptors.
  void LookAt(int proc, const std::string& pid, HolderReport& report) {
    int fds = openat(proc, (pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0) {
      if (errno == EACCES || errno == EPERM) {
        std::string comm = CommandName(proc, pid);
        if (IsBufferingProgram(comm)) report.unseen.push_back(comm + " (process " + pid + ")");
      }
      return;
    }
    std::vector<size_t> held;
    ForEachEntry(fds, [&](const char* name) {
      if (!AllDigits(name)) return;
      struct stat info = {};
      if (fstatat(fds, name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return;
      for (size_t i = 0; i < targets_.size(); ++i) {
        const Target& target = targets_[i];
        if (target.exists && target.device == info.st_dev && target.inode == info.st_ino) {
          held.push_back(i);
        }
      }
    });
    close(fds);
    if (held.empty()) return;
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    std::string program = ProgramName(proc, pid);
    for (size_t file : held) {
      report.holders.push_back({static_cast<uint32_t>(std::stoul(pid)), program, file});
    }
  }

  HolderReport Look() {
    Clock::time_point start = Clock::now();
    ++looks_;
    HolderReport report;
    // Nothing can be seen without /proc: the report is empty then.
    int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return Remember(report, start);
    std::vector<std::string> pids;
    std::string self = std::to_string(self_);
    ForEachEntry(proc, [&](const char* name) {
      if (AllDigits(name) && name != self) pids.push_back(name);
    });
    for (const std::string& pid : pids) LookAt(proc, pid, report);
    close(proc);
    std::sort(report.holders.begin(), report.holders.end(),
              [](const FileHolder& a, const FileHolder& b) {
                return a.pid != b.pid ? a.pid < b.pid : a.file < b.file;
              });
    return Remember(report, start);
  }

  // The report stands from now; looked: it comes from a look, whose cost
  // sets when the next one by the clock is due.
  HolderReport Remember(const HolderReport& report, Clock::time_point start, bool looked = true) {
    last_ = report;
    lastLook_ = Clock::now();
    if (looked) lastLookCost_ = lastLook_ - start;
    return report;
  }

  bool LookIsDue() const {
    bool told = notify_ >= 0;
    Clock::duration wait =
        std::max<Clock::duration>(told ? kToldLookInterval : kBlindLookInterval,
                                  (told ? kToldLookShare : kBlindLookShare) * lastLookCost_);
    return Clock::now() - lastLook_ >= wait;
  }

  // Whether no other open file (of any process, this one's included) is on
  // any of the watched files, found out without a look: a write lease can
  // be had only on a file that nobody else has open. Each lease is let go
  // at once; a process that opens the file meanwhile waits that long, and
  // the signal that tells a lease holder of such an open is set to one
  // ignored by default (SIGURG). false when any lease can't be had: the
  // file is open elsewhere, or this user may not take leases on it
  // (another user's file, a file system without leases).
  bool NobodyElseHasThemOpen() {
    for (const Target& target : targets_) {
      if (!target.exists) continue;
      int fd = open(target.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (fd < 0) return false;
      bool alone = fcntl(fd, F_SETSIG, SIGURG) == 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
      if (alone) fcntl(fd, F_SETLEASE, F_UNLCK);
      close(fd);
      if (!alone) return false;
    }
    return true;
  }

  // Lets go of the notification group without waiting. The last close of
  // a group that had marks waits until the kernel has retired them (a
  // grace period of its own: up to some tens of milliseconds, more than a
  // whole purge of hundreds of users takes). A child that holds the group
  // too takes that last close, and the wait, on itself: it ends as soon as
  // this process has closed its end of a pipe, after its own close of the
  // group. Where no child can be had, the group is closed here.
  void ReleaseGroup(int group) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      close(group);
      return;
    }
    pid_t child = fork();
    if (child == 0) {
      close(ends[1]);
      char byte;
      while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
    close(ends[0]);
    close(group);
    close(ends[1]);
    if (child > 0) helpers_.push_back(child);
  }

  // The children of ReleaseGroup that have ended, waited for.
  void ReapHelpers() {
    std::erase_if(helpers_, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
  }

  std::vector<WatchedFile> files_;
  std::vector<Target> targets_;
  std::vector<pid_t> helpers_;
  pid_t self_ = 0;
  int notify_ = -1;      // the fanotify group; -1 without news
  bool marked_ = false;  // a mark was made in it
  HolderReport last_;
  Clock::time_point lastLook_;
  Clock::duration lastLookCost_{};
  int looks_ = 0;
  alignas(struct dirent64) char entries_[32768];
};

#else

// No /proc to look at: nobody is ever seen.
class ProcSource : public HolderSource {
 public:
  HolderReport Watch(const std::vector<WatchedFile>&) override { return {}; }
  HolderReport Check(bool) override { return {}; }
  void Stop() override {}
  int looks() const { return 0; }
  bool notified() const { return false; }
};

#endif

ProcSource& Source() {
  static ProcSource source;
  return source;
}

}  // namespace

HolderSource& HostHolderSource() { return Source(); }

int HostHolderLooks() { return Source().looks(); }

bool HostHolderNotified() { return Source().notified(); }

void SetHostHolderFallbackForTesting(bool fallback) { fallbackForTesting = fallback; }

}  // namespace platform
