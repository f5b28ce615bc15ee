/*
 * Keeps journals as a map from name to bytes, beside a table of open handles that holds names
 * rather than the bytes themselves. Create fills both; Append goes from handle to name to bytes,
 * while Read, Remove and List work by name and need no handle. Failures come back as a
 * JournalStatus.
 */
#include "testsupport/memory_journal_store.h"

namespace testsupport {

namespace {

// Neither host's store takes a name with these.
constexpr std::string_view kSeparators = "\\/:";

std::string PathOf(const std::string& name) { return "/memory/journal/" + name; }

// The number and text are those of ENOENT on a POSIX host.
platform::JournalStatus NotThere(const std::string& name) {
  return {2, PathOf(name), "No such file or directory"};
}

}  // namespace

platform::JournalStatus MemoryJournalStore::Create(const std::string& stem, std::string* name,
                                                   platform::JournalHandle* handle) {
  // The lowest free number wins: with 1 and 2 taken the journal gets 3, and a removed journal's
  // number is used again.
  for (int number = 1;; ++number) {
    std::string candidate = platform::JournalFileName(stem, number);
    // A stem that makes a bad name fails on the first pass, with the same status as running out of
    // numbers.
    if (!platform::IsPlainJournalName(candidate, kSeparators) ||
        number > platform::kJournalNameTries) {
      return platform::NoFreeJournalName(PathOf(candidate));
    }
    if (files_.count(candidate) != 0) continue;
    // Indexing the map makes the empty file, so the name is taken before the first Append.
    files_[candidate];
    *name = candidate;
    *handle = open_.Add(candidate);
    return {};
  }
}

platform::JournalStatus MemoryJournalStore::Append(platform::JournalHandle handle,
                                                   const void* bytes, size_t count) {
  std::string* name = open_.Find(handle);
  if (name == nullptr) return platform::JournalNotOpen(Folder());
  files_[*name].append(static_cast<const char*>(bytes), count);
  return {};
}

platform::JournalStatus MemoryJournalStore::Sync(platform::JournalHandle handle) {
  // The handle is still checked, so syncing after Close fails.
  if (open_.Find(handle) == nullptr) return platform::JournalNotOpen(Folder());
  return {};
}

platform::JournalStatus MemoryJournalStore::Close(platform::JournalHandle handle) {
  std::string name;
  // Take drops the handle's entry, so a second Close fails; the file itself stays.
  if (!open_.Take(handle, &name)) return platform::JournalNotOpen(Folder());
  return {};
}

platform::JournalStatus MemoryJournalStore::List(std::vector<std::string>* names) {
  names->clear();
  // The map hands out names in sorted order. Files made by AppendToFile aren't journals and are
  // left out.
  for (const auto& [name, bytes] : files_) {
    if (platform::IsJournalFileName(name)) names->push_back(name);
  }
  return {};
}

platform::JournalStatus MemoryJournalStore::Read(const std::string& name, std::string* bytes) {
  if (!platform::IsPlainJournalName(name, kSeparators)) {
    return platform::NotAJournalName(PathOf(name));
  }
  auto it = files_.find(name);
  if (it == files_.end()) return NotThere(name);
  *bytes = it->second;
  return {};
}

platform::JournalStatus MemoryJournalStore::Remove(const std::string& name) {
  if (!platform::IsPlainJournalName(name, kSeparators)) {
    return platform::NotAJournalName(PathOf(name));
  }
  if (files_.erase(name) == 0) return NotThere(name);
  return {};
}

platform::JournalStatus MemoryJournalStore::AppendToFile(const std::string& name, const void* bytes,
                                                         size_t count) {
  // Journal names are refused here, so this call can't alter a journal. Other files are made on
  // first use.
  if (!platform::IsPlainJournalName(name, kSeparators) || platform::IsJournalFileName(name)) {
    return platform::NotAJournalName(PathOf(name));
  }
  files_[name].append(static_cast<const char*>(bytes), count);
  return {};
}

std::string MemoryJournalStore::OnlyFile() const {
  // Several files also give an empty string.
  return files_.size() == 1 ? files_.begin()->second : "";
}

}  // namespace testsupport
