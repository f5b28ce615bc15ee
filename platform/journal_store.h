// Where the journal of each purge run is kept: a private folder of the
// sysop's own on the host, outside the BBS's folders, holding one file per
// run. sifter creates a run's file and appends its entries; sifter-undo
// lists, reads and deletes them. What the bytes mean is the journal
// format's business (journal/framing.h, journal/entries.h); this is only
// the files.
//
// The journal holds the purged users' whole records, so each host's store
// keeps it from other eyes, never follows a link in the place of the
// folder or of a file, and follows one on the way to the folder only by
// the host's link rule (platform/<host>/host_links.h). Where the folder is, and how it is kept
// private, is the host half's (platform/posix/host_journal_store.h: SIFTER_JOURNAL, else
// $XDG_STATE_HOME/sifter or ~/.local/state/sifter, modes 0700 and 0600;
// platform/windows/host_journal_store.h: SIFTER_JOURNAL, else
// %LOCALAPPDATA%\sifter, an access list for the user alone).
// SIFTER_JOURNAL=off turns the journal off on every host.
//
// No call throws or ends the run: each reports how it went, and the caller
// decides what a failure means.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The outcome of a store call.
struct JournalStatus {
  int error = 0;       // 0, or the DOS number of the host's error (5, 101, ...)
  std::string path;    // the host path the failure concerns
  std::string reason;  // in the host's words (strerror), or why it was refused

  bool ok() const { return error == 0; }
};

using JournalHandle = int;

class JournalStore {
 public:
  virtual ~JournalStore() = default;

  // The folder's host path, for messages.
  virtual std::string Folder() = 0;

  // Makes the folder when it is missing, checks it, and creates a new file
  // in it named stem + ".journal" (stem + "-2.journal", "-3", ... when that
  // name is taken), open for appending. *name is the file's name.
  virtual JournalStatus Create(const std::string& stem, std::string* name,
                               JournalHandle* handle) = 0;
  // Hands all count bytes to the host, or fails. No sync.
  virtual JournalStatus Append(JournalHandle handle, const void* bytes, size_t count) = 0;
  // Puts every byte appended so far on stable storage (POSIX fdatasync,
  // Windows FlushFileBuffers), and at the first sync the file's entry in
  // its folder too, so that a power cut keeps them; or fails. With
  // SIFTER_JOURNAL_SYNC=off the host's stores sync nothing and succeed.
  virtual JournalStatus Sync(JournalHandle handle) = 0;
  // Whether Sync puts anything on stable storage: false for a host store
  // with SIFTER_JOURNAL_SYNC=off, so that a run need not gather its entries
  // ahead of its changes to save syncs that are not made.
  virtual bool Syncs() const { return true; }
  virtual JournalStatus Close(JournalHandle handle) = 0;

  // The names of the journal files in the folder, in no order; none when
  // the folder does not exist.
  virtual JournalStatus List(std::vector<std::string>* names) = 0;
  // A journal file's whole contents.
  virtual JournalStatus Read(const std::string& name, std::string* bytes) = 0;
  // Deletes a journal file, or a file beside one (AppendToFile), for good.
  virtual JournalStatus Remove(const std::string& name) = 0;

  // Appends all count bytes to the folder's file name, made (as privately
  // as a journal file) when it is missing: what sifter-undo records beside
  // a run's journal. The folder must exist; name is a plain name that is no
  // journal file's (IsJournalFileName false). No sync.
  virtual JournalStatus AppendToFile(const std::string& name, const void* bytes, size_t count) = 0;

  // What Create would give now, found out without making a folder or
  // creating a file, so that sifter-preview can foresee the stop: where the
  // folder is, its checks and whether it takes a new file; where it is not,
  // whether the folders above it would take the new ones. The failure has
  // the error number and the path Create's would have. A failure the host
  // shows only when it is tried (a full disk) is not foreseen.
  virtual JournalStatus Probe() = 0;
};

// The host's store, as the environment chooses its folder when first
// called; nullptr when the journal is turned off.
JournalStore* HostJournalStore();

// A store over another that forwards every call to it: the base of a store
// that changes only some (a test's faults).
class JournalStoreWrapper : public JournalStore {
 public:
  explicit JournalStoreWrapper(JournalStore& wrapped) : wrapped_(wrapped) {}

  JournalStore& wrapped() const { return wrapped_; }

  std::string Folder() override;
  JournalStatus Create(const std::string& stem, std::string* name, JournalHandle* handle) override;
  JournalStatus Append(JournalHandle handle, const void* bytes, size_t count) override;
  JournalStatus Sync(JournalHandle handle) override;
  bool Syncs() const override { return wrapped_.Syncs(); }
  JournalStatus Close(JournalHandle handle) override;
  JournalStatus List(std::vector<std::string>* names) override;
  JournalStatus Read(const std::string& name, std::string* bytes) override;
  JournalStatus Remove(const std::string& name) override;
  JournalStatus AppendToFile(const std::string& name, const void* bytes, size_t count) override;
  JournalStatus Probe() override;

 private:
  JournalStore& wrapped_;
};

// --- What the stores share ---------------------------------------------------
//
// The parts of a store that ask the host nothing, for the host halves'
// stores and the tests' own.

// The name Create tries the number-th time (from 1) for stem:
// stem + ".journal", then stem + "-2.journal", stem + "-3.journal", ...
std::string JournalFileName(const std::string& stem, int number);

// How many names Create tries before it gives up.
constexpr int kJournalNameTries = 1000;

// Whether name is one a store may join to its folder: not empty, not "."
// or "..", without a byte 0 or any of separators (the host's: "/" on
// POSIX; "\", "/" and ":" on Windows, where ":" names a drive or a stream).
bool IsPlainJournalName(const std::string& name, std::string_view separators);

// Whether an entry of the folder is a journal file by its name: not hidden
// (no "." in front) and ending with ".journal".
bool IsJournalFileName(const std::string& name);

// The failures every store gives alike: Create out of names (5, where the
// last name tried would be), a name that is no journal file of the folder
// (2, for Read and Remove), a handle that is not open (162).
JournalStatus NoFreeJournalName(const std::string& path);
JournalStatus NotAJournalName(const std::string& path);
JournalStatus JournalNotOpen(const std::string& folder);

// Whether SIFTER_JOURNAL's value turns the journal off: "off" in any
// letter case.
bool TurnsJournalOff(const char* value);

// Whether SIFTER_JOURNAL_SYNC's value leaves the journal's syncs out: "off"
// in any letter case.
bool TurnsSyncOff(const char* value);

// Where a host's store keeps the journal, as its environment chooses it
// (each host half's ChooseJournalPlace).
struct JournalPlace {
  bool off = false;     // SIFTER_JOURNAL=off
  std::string folder;   // a full host path
  std::string problem;  // when not empty: why no folder could be chosen
};

// The journals a store has open, by the handles it gave out (1, 2, ...),
// each with what the store keeps of it (Journal).
template <typename Journal>
class OpenJournals {
 public:
  // Takes journal in under a new handle.
  JournalHandle Add(Journal journal) {
    JournalHandle handle = next_++;
    open_.emplace(handle, std::move(journal));
    return handle;
  }
  // The journal open under handle; nullptr when none is.
  Journal* Find(JournalHandle handle) {
    auto it = open_.find(handle);
    return it == open_.end() ? nullptr : &it->second;
  }
  // Takes the journal open under handle out, for its close: false, leaving
  // *journal alone, when none is.
  bool Take(JournalHandle handle, Journal* journal) {
    auto it = open_.find(handle);
    if (it == open_.end()) return false;
    *journal = std::move(it->second);
    open_.erase(it);
    return true;
  }
  // Takes every journal out, for a store that goes with some still open.
  std::vector<Journal> TakeAll() {
    std::vector<Journal> all;
    for (auto& [handle, journal] : open_) all.push_back(std::move(journal));
    open_.clear();
    return all;
  }
  size_t size() const { return open_.size(); }

 private:
  std::map<JournalHandle, Journal> open_;
  JournalHandle next_ = 1;
};

}  // namespace platform
