// A journal store that keeps its files in memory, for in-process runs that
// must not touch the host (fuzzing, property tests, the bad-input tests).
// Its folder is "/memory/journal"; file names are chosen, and names that are
// no journal file of the folder refused, as the host's stores do it (with
// the separators of both hosts). It holds only the journals it made.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/journal_store.h"

namespace testsupport {

class MemoryJournalStore : public platform::JournalStore {
 public:
  std::string Folder() override { return "/memory/journal"; }
  platform::JournalStatus Create(const std::string& stem, std::string* name,
                                 platform::JournalHandle* handle) override;
  platform::JournalStatus Append(platform::JournalHandle handle, const void* bytes,
                                 size_t count) override;
  // Memory is stable storage: nothing to do but count.
  platform::JournalStatus Sync(platform::JournalHandle handle) override;
  platform::JournalStatus Close(platform::JournalHandle handle) override;
  platform::JournalStatus List(std::vector<std::string>* names) override;
  platform::JournalStatus Read(const std::string& name, std::string* bytes) override;
  platform::JournalStatus Remove(const std::string& name) override;
  platform::JournalStatus AppendToFile(const std::string& name, const void* bytes,
                                       size_t count) override;
  // Memory takes any journal.
  platform::JournalStatus Probe() override { return {}; }

  // Every file, by name.
  std::map<std::string, std::string>& files() { return files_; }
  // The only file's bytes (empty when there is none).
  std::string OnlyFile() const;
  size_t OpenHandles() const { return open_.size(); }

 private:
  std::map<std::string, std::string> files_;
  platform::OpenJournals<std::string> open_;  // the open files' names
};

}  // namespace testsupport
