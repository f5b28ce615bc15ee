// sifter-undo run inside the test process, for tests that put a run back
// through the Env in use.
#pragma once

#include <string>
#include <vector>

#include "platform/journal_store.h"

namespace testsupport {

struct UndoResult {
  int exitCode = -1;
  std::string out;  // the report
  std::string err;  // the complaints
};

UndoResult RunUndoInProcess(const std::vector<std::string>& args, platform::JournalStore* store);

// The names of the store's journal files, without ".journal", sorted.
std::vector<std::string> RunIds(platform::JournalStore& store);

}  // namespace testsupport
