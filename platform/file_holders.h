// Which other processes hold the BBS's files open: the neighbours a run
// works beside.
//
// A DOS BBS on a host runs inside DOSBox, which keeps its own copy of about
// 4 KB of every file a DOS program holds open: it answers the program's
// reads from that copy and writes the program's changes to the host file
// only at the handle's next seek, read or close. A change Sifter makes to
// such a file can be overwritten by those stale bytes. A process of the
// DOSBox family that holds a file Sifter would change is therefore a
// neighbour that buffers (IsBufferingProgram); any other holder (a native
// BBS, an editor) reads and writes the host file itself.
//
// A HolderSource watches a list of files, named by their DOS paths, and
// tells which processes other than this one hold any of them open. Each
// host half has one (HostHolderSource): on Linux from every process's open
// files in /proc, matched by device and inode, and told of new opens by
// fanotify; on Windows through the Restart Manager. A test installs its
// own with ScopedHolderSource, as it installs an Env.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A process other than this one that has one of the watched files open.
struct FileHolder {
  uint32_t pid = 0;
  std::string program;  // the executable's file name: "dosbox", "DOSBox.exe"
  size_t file = 0;      // which of the watched files (its index in the list)

  bool operator==(const FileHolder&) const = default;
};

// What a look at the processes found.
struct HolderReport {
  // Every holder of every watched file, by pid, then file.
  std::vector<FileHolder> holders;
  // Processes of the DOSBox family whose open files this process may not
  // look at (another user's), "dosbox (process 812)" each: they may hold
  // the files unseen.
  std::vector<std::string> unseen;
};

// A file to watch, by its DOS path.
struct WatchedFile {
  std::string dosPath;
  // Whether the host is to be told at once of every open of it between
  // looks. A file this process itself opens for every user it purges (the
  // message files, and the vote files: twelve on a BBS with ten topics)
  // would cost more in news of this process's own opens than is left of the
  // purge's time: its holders are found at the looks, which come at the
  // start, on news of the others, and by the clock.
  bool told = true;
};

class HolderSource {
 public:
  virtual ~HolderSource() = default;

  // From now on watches files (those that exist), and tells who holds them
  // now. Replaces what was watched before.
  virtual HolderReport Watch(const std::vector<WatchedFile>& files) = 0;

  // Who holds the watched files now. The host may answer from its last
  // look when nothing but this process opened them since (the cheap check
  // before each user). A thorough check also finds the watched names again,
  // so that a file made or replaced since Watch is watched and looked at.
  virtual HolderReport Check(bool thorough) = 0;

  // Stops watching.
  virtual void Stop() = 0;

  // Who holds files now, once, without watching them afterwards (a
  // preview, sifter-undo). This default watches and stops.
  virtual HolderReport LookOnce(const std::vector<WatchedFile>& files) {
    HolderReport report = Watch(files);
    Stop();
    return report;
  }
};

// Whether a program of this name keeps its own copy of the files it holds
// (the DOSBox family). The name is an executable's file name, compared
// without letter case and without a trailing ".exe": "dosbox",
// "dosbox-x", "dosbox-staging", "dosbox-ece", "dosbox-svn", "dosbox-daum"
// and any other that begins with "dosbox-" (DOSBox.exe and DOSBox-X.exe on
// Windows). A name that only begins with "dosbox" otherwise
// ("dosbox_test") is no member.
bool IsBufferingProgram(std::string_view program);

// "dosbox (process 812)".
std::string HolderName(const FileHolder& holder);

// The source in use: the host's own unless a test installed another.
HolderSource& CurrentHolderSource();

// Installs source as the one in use (nullptr restores the host's own). The
// caller keeps ownership.
void SetHolderSource(HolderSource* source);

// Installs source for its lifetime, then puts back the one before.
class ScopedHolderSource {
 public:
  explicit ScopedHolderSource(HolderSource& source) : previous_(CurrentHolderSource()) {
    SetHolderSource(&source);
  }
  ~ScopedHolderSource() { SetHolderSource(&previous_); }
  ScopedHolderSource(const ScopedHolderSource&) = delete;
  ScopedHolderSource& operator=(const ScopedHolderSource&) = delete;

 private:
  HolderSource& previous_;
};

// The host's own source, one per process (each host half defines it:
// platform/posix/host_file_holders.h, platform/windows/host_file_holders.h).
HolderSource& HostHolderSource();

}  // namespace platform
