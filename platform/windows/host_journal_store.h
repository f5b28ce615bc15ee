// The journal's folder on a Windows host (platform/journal_store.h).
//
// What keeps it private: the default folder is %LOCALAPPDATA%\sifter, under
// the user's own profile, which other users can't open; every folder the
// store makes (the journal folder and any missing folder above it) and
// every file it creates gets a protected access control list that grants
// the user alone full access, so a folder chosen elsewhere with
// SIFTER_JOURNAL is as private. The access lists of a folder or file that
// is already there are not checked (an elevated sysop's files belong to the
// Administrators group, so an owner check would refuse the sysop's own).
//
// A reparse point (a symbolic link, a junction) in the place of the folder
// or of a file is refused, never followed. While a call works in the
// folder it holds the folder open without delete sharing, so that the
// folder can't be renamed or replaced under it. Files are created new
// (CREATE_NEW) and written for appending only.
#pragma once

#include <string>

#include "platform/journal_store.h"

namespace platform {

class WindowsJournalStore : public JournalStore {
 public:
  // folder is a full host path (UTF-8). A non-empty problem says why no
  // folder could be chosen: every call then fails with it.
  // syncs false (SIFTER_JOURNAL_SYNC=off): Sync does nothing.
  explicit WindowsJournalStore(std::string folder, std::string problem = "", bool syncs = true);
  ~WindowsJournalStore() override;

  std::string Folder() override { return folder_; }
  JournalStatus Create(const std::string& stem, std::string* name, JournalHandle* handle) override;
  JournalStatus Append(JournalHandle handle, const void* bytes, size_t count) override;
  // FlushFileBuffers of the journal (NTFS keeps the folder's entry in its
  // own log).
  JournalStatus Sync(JournalHandle handle) override;
  bool Syncs() const override { return syncs_; }
  JournalStatus Close(JournalHandle handle) override;
  JournalStatus List(std::vector<std::string>* names) override;
  JournalStatus Read(const std::string& name, std::string* bytes) override;
  JournalStatus Remove(const std::string& name) override;
  // OPEN_ALWAYS for appending, made with the private access list, never
  // through a reparse point.
  JournalStatus AppendToFile(const std::string& name, const void* bytes, size_t count) override;
  // The folder's attributes, or those of the folders above it down to the
  // first one missing; nothing is made or opened but an existing folder,
  // with the checks of every call. Access lists are not consulted.
  JournalStatus Probe() override;

 private:
  struct OpenJournal {
    void* handle = nullptr;  // the host's HANDLE
    std::string path;        // its host path, for messages
  };
  // Opens the folder (made first, with its parents, when make is set) and
  // checks it: 0 and *folder, a HANDLE to close, or the failure.
  JournalStatus OpenFolder(bool make, void** folder);
  std::string PathOf(const std::string& name) const;

  std::string folder_;
  std::string problem_;
  bool syncs_;
  OpenJournals<OpenJournal> open_;
};

}  // namespace platform
