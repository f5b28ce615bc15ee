/*
 * Holds journals as byte strings in one map by name, and open handles in a second map from handle
 * to name. Create adds to both, Append goes from handle to name to bytes, and Close drops only the
 * handle, so the journal stays for List, Read and Remove, which work by name.
 */
#include "testsupport/memory_journal_store.h"

namespace testsupport {

namespace {
platform::JournalStatus NotThere(const std::string& what) {
  return {2, "/memory/journal/" + what, "No such file or directory"};
}
}  // namespace

platform::JournalStatus MemoryJournalStore::Create(const std::string& stem, std::string* name,
                                                   platform::JournalHandle* handle) {
  for (int number = 1;; ++number) {
    // The first free name wins: stem "A" gives "A.journal", then "A-2.journal", then
    // "A-3.journal". A name freed by Remove can be given out again.
    std::string candidate = stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".journal";
    if (files_.count(candidate) != 0) continue;
    files_[candidate];
    *name = candidate;
    *handle = next_++;
    open_[*handle] = candidate;
    return {};
  }
}

platform::JournalStatus MemoryJournalStore::Append(platform::JournalHandle handle,
                                                   const void* bytes, size_t count) {
  auto it = open_.find(handle);
  if (it == open_.end()) return {162, Folder(), "not open"};
  files_[it->second].append(static_cast<const char*>(bytes), count);
  return {};
}

platform::JournalStatus MemoryJournalStore::Close(platform::JournalHandle handle) {
  if (open_.erase(handle) == 0) return {162, Folder(), "not open"};
  return {};
}

platform::JournalStatus MemoryJournalStore::List(std::vector<std::string>* names) {
  names->clear();
  // The map's order makes the list sorted by name, not by time of creation.
  for (const auto& [name, bytes] : files_) names->push_back(name);
  return {};
}

platform::JournalStatus MemoryJournalStore::Read(const std::string& name, std::string* bytes) {
  auto it = files_.find(name);
  if (it == files_.end()) return NotThere(name);
  *bytes = it->second;
  return {};
}

platform::JournalStatus MemoryJournalStore::Remove(const std::string& name) {
  if (files_.erase(name) == 0) return NotThere(name);
  return {};
}

// Two or more files also give an empty string, just like one empty file.
std::string MemoryJournalStore::OnlyFile() const {
  return files_.size() == 1 ? files_.begin()->second : "";
}

}  // namespace testsupport
