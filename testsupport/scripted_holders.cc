/*
 * Both ways of asking end in Answer, which counts the call and hands the count, the thoroughness
 * and the watched paths to the test's script. Watch replaces the paths and restarts the count, so
 * the script sees files only once Watch has been called.
 */
#include "testsupport/scripted_holders.h"

namespace testsupport {

platform::HolderReport ScriptedHolders::Answer(bool thorough) {
  ++calls_;
  // Calling an empty std::function would throw, so without a script the report is a default one.
  if (!script_) return {};
  return script_(calls_, thorough, watched_);
}

platform::HolderReport ScriptedHolders::Watch(const std::vector<platform::WatchedFile>& files) {
  watched_.clear();
  told_.clear();
  for (const platform::WatchedFile& file : files) {
    watched_.push_back(file.dosPath);
    told_.push_back(file.told);
  }
  // Reset before Answer counts, so that a repeated Watch is call 1 again.
  calls_ = 0;
  return Answer(true);
}

platform::HolderReport ScriptedHolders::Check(bool thorough) { return Answer(thorough); }

platform::HolderReport HeldBy(const std::vector<std::string>& files, const std::string& name,
                              const std::string& program, uint32_t pid) {
  platform::HolderReport report;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].ends_with(name)) {
      // The holder names its file by index into files, not by path.
      report.holders.push_back({pid, program, i});
      break;
    }
  }
  return report;
}

}  // namespace testsupport
