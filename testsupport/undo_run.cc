/*
 * Runs the undo with its two text outputs collected in strings, and lists a store's runs in a
 * fixed order for comparing.
 */
#include "testsupport/undo_run.h"

#include <algorithm>

#include "app/undo.h"

namespace testsupport {

UndoResult RunUndoInProcess(const std::vector<std::string>& args, platform::JournalStore* store) {
  UndoResult result;
  // The callbacks append to the local result by reference, so output must not be used after this
  // function.
  app::UndoOutput output{[&](const std::string& text) { result.out += text; },
                         [&](const std::string& text) { result.err += text; }, nullptr};
  result.exitCode = app::RunUndo(args, store, output);
  return result;
}

std::vector<std::string> RunIds(platform::JournalStore& store) {
  std::vector<std::string> names;
  store.List(&names);
  // A name without ".journal" stays whole, since rfind then gives npos.
  for (std::string& name : names) name = name.substr(0, name.rfind(".journal"));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
