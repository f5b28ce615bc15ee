// Where the journal of each purge run is kept: a private folder of the
// sysop's own on the host, outside the BBS's folders, holding one file per
// run. sifter creates a run's file and appends its entries; sifter-undo
// lists, reads and deletes them. What the bytes mean is the journal
// format's business (journal/framing.h, journal/entries.h); this is only
// the files.
//
// The journal holds the purged users' whole records, so the store keeps it
// from other eyes: the folder is made with mode 0700 (its missing parents
// too) and each file with 0600; a folder or file that group or others may
// write, or that another user owns, is refused; and a symbolic link in the
// place of the folder or of a file is never followed.
//
// On POSIX hosts the folder is SIFTER_JOURNAL when set (relative to the
// folder the program started in), else $XDG_STATE_HOME/sifter, else
// ~/.local/state/sifter; SIFTER_JOURNAL=off turns the journal off. A
// Windows half would keep it under %LOCALAPPDATA%\sifter.
//
// No call throws or ends the run: each reports how it went, and the caller
// decides what a failure means.
#pragma once

#include <cstddef>
#include <string>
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
  virtual JournalStatus Close(JournalHandle handle) = 0;

  // The names of the journal files in the folder, in no order; none when
  // the folder does not exist.
  virtual JournalStatus List(std::vector<std::string>* names) = 0;
  // A journal file's whole contents.
  virtual JournalStatus Read(const std::string& name, std::string* bytes) = 0;
  // Deletes a journal file for good.
  virtual JournalStatus Remove(const std::string& name) = 0;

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

}  // namespace platform
