/*
 * Passes a wrapper's calls on to the store it wraps, and gives stores one set of rules for file
 * names, failures and the off setting. The wrapper adds no state or checks, so handles, names and
 * statuses are the wrapped store's own.
 */
#include "platform/journal_store.h"

#include "platform/dos_errors.h"

namespace platform {

std::string JournalStoreWrapper::Folder() { return wrapped_.Folder(); }

JournalStatus JournalStoreWrapper::Create(const std::string& stem, std::string* name,
                                          JournalHandle* handle) {
  return wrapped_.Create(stem, name, handle);
}

JournalStatus JournalStoreWrapper::Append(JournalHandle handle, const void* bytes, size_t count) {
  return wrapped_.Append(handle, bytes, count);
}

JournalStatus JournalStoreWrapper::Sync(JournalHandle handle) { return wrapped_.Sync(handle); }

JournalStatus JournalStoreWrapper::Close(JournalHandle handle) { return wrapped_.Close(handle); }

JournalStatus JournalStoreWrapper::List(std::vector<std::string>* names) {
  return wrapped_.List(names);
}

JournalStatus JournalStoreWrapper::Read(const std::string& name, std::string* bytes) {
  return wrapped_.Read(name, bytes);
}

JournalStatus JournalStoreWrapper::Remove(const std::string& name) { return wrapped_.Remove(name); }

JournalStatus JournalStoreWrapper::AppendToFile(const std::string& name, const void* bytes,
                                                size_t count) {
  return wrapped_.AppendToFile(name, bytes, count);
}

JournalStatus JournalStoreWrapper::Probe() { return wrapped_.Probe(); }

namespace {
constexpr std::string_view kSuffix = ".journal";
}  // namespace

std::string JournalFileName(const std::string& stem, int number) {
  // For stem "run", number 1 gives "run.journal" and number 2 gives "run-2.journal".
  return stem + (number == 1 ? "" : "-" + std::to_string(number)) + std::string(kSuffix);
}

// A std::string can hold a byte 0 in its middle, where a host call taking a C string would stop
// and see a shorter name than the one checked.
bool IsPlainJournalName(const std::string& name, std::string_view separators) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos &&
         name.find_first_of(separators) == std::string::npos;
}

bool IsJournalFileName(const std::string& name) {
  // The empty test comes first so that name[0] is a real character. ".journal" alone is refused
  // for its leading dot, and "A.JOURNAL" for its letter case.
  return !name.empty() && name[0] != '.' && name.ends_with(kSuffix);
}

JournalStatus NoFreeJournalName(const std::string& path) {
  return {kAccessDenied, path, "no free name for the run's journal"};
}

JournalStatus NotAJournalName(const std::string& path) {
  return {kFileNotFound, path, "not the name of a journal file"};
}

JournalStatus JournalNotOpen(const std::string& folder) {
  return {kGeneralFailure, folder, "the journal is not open"};
}

bool TurnsSyncOff(const char* value) { return TurnsJournalOff(value); }

bool TurnsJournalOff(const char* value) {
  // Null must return before a std::string is built from it, which would be undefined.
  if (value == nullptr) return false;
  std::string text = value;
  // 'O' (79) plus 32 is 'o' (111), so "OFF" matches; "off " with a trailing space does not.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text == "off";
}

}  // namespace platform
