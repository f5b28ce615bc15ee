// A HolderSource for tests (platform/file_holders.h): its answers come
// from the test, by the number of the call, so that a neighbour can be
// made to come and go at a chosen point of a run, and a test can act at
// that point (write over a record, as a DOSBox writing its old copy back
// would).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_holders.h"

namespace testsupport {

class ScriptedHolders : public platform::HolderSource {
 public:
  // The answer to call number call (1 is Watch, 2 the first Check, ...),
  // given the files watched and whether a thorough look was asked for.
  using Script = std::function<platform::HolderReport(int call, bool thorough,
                                                      const std::vector<std::string>& files)>;

  explicit ScriptedHolders(Script script = {}) : script_(std::move(script)) {}

  platform::HolderReport Watch(const std::vector<platform::WatchedFile>& files) override;
  platform::HolderReport Check(bool thorough) override;
  void Stop() override { ++stops_; }

  // The DOS paths of the last Watch, and which of them were to be told.
  const std::vector<std::string>& watched() const { return watched_; }
  const std::vector<bool>& told() const { return told_; }
  int calls() const { return calls_; }
  int stops() const { return stops_; }

 private:
  platform::HolderReport Answer(bool thorough);

  Script script_;
  std::vector<std::string> watched_;
  std::vector<bool> told_;
  int calls_ = 0;
  int stops_ = 0;
};

// A report of one holder: program (pid) has the first of files whose DOS
// path ends with name (case as given) open; nobody when none does.
platform::HolderReport HeldBy(const std::vector<std::string>& files, const std::string& name,
                              const std::string& program, uint32_t pid);

}  // namespace testsupport
