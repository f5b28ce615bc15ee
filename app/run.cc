#include "app/run.h"

#include "app/options.h"
#include "bbsfiles/find_file.h"
#include "bbsfiles/log_file.h"
#include "bbsfiles/record_file.h"
#include "bbsfiles/records.h"
#include "console/colour.h"
#include "console/report.h"
#include "console/stop_messages.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "purge/journal.h"
#include "purge/purge_options.h"
#include "purge/purge_pass.h"
#include "purge/purging_handler.h"
#include "support/text.h"

namespace app {

namespace {
// "." and then PATH, as one text: a long PATH is cut so that the whole list
// keeps to 255 characters.
std::string SystemPathsSearchList() {
  return support::LeftText(".;" + platform::HostSearchList(), static_cast<int>(support::kMaxText));
}

void RunSteps(const std::vector<std::string>& args, platform::JournalStore* journal) {
  std::string sysPathsPath;
  const bbsfiles::SystemPaths paths = LoadSystemPaths(&sysPathsPath);
  std::string logPath = LogPath(paths);
  // Before the log is created: creating it replaces the previous one,
  // which the journal keeps.
  if (journal != nullptr) purge::OpenJournal(*journal, {args, sysPathsPath, paths, logPath});
  bbsfiles::CreateLog(logPath);
  console::ShowTitle();
  const purge::PurgeOptions options = ParseOptions(args);
  purge::PurgingHandler purging(paths, options.prompt);
  purge::RunPurgePass(paths, options, purging);
  bbsfiles::CloseLog();
  console::ShowClosing();
}
}  // namespace

void ResetRunState() {
  bbsfiles::CloseLogQuietly();
  console::InitColourTable();
}

std::string LogPath(const bbsfiles::SystemPaths& paths) {
  return bbsfiles::DataDirText(paths) + "\\SIFTER.LOG";
}

bbsfiles::SystemPaths LoadSystemPaths(std::string* expandedPath) {
  std::string found = bbsfiles::FindFile("SYSPATHS.CFG", SystemPathsSearchList());
  if (found.empty()) console::StopWithoutSystemPaths();
  std::string expanded = bbsfiles::ExpandPath(found);
  if (expandedPath != nullptr) *expandedPath = expanded;
  bbsfiles::RecordFile file{bbsfiles::FileRole::kSysPaths};
  file.Open(expanded, bbsfiles::syspaths::kSize);
  bbsfiles::SystemPaths paths;
  file.ReadRecord(0, paths.bytes.data());
  file.Close();
  return paths;
}

int RunSifter(const std::vector<std::string>& args, platform::JournalStore* journal) {
  try {
    ResetRunState();
    RunSteps(args, journal);
    purge::CloseJournal(std::nullopt);
    return 0;
  } catch (const platform::RunEnded& ended) {
    // The log text still buffered is written out before the stop's code is
    // returned; a failure doing so leaves the stop's own message and code.
    bbsfiles::CloseLogQuietly();
    purge::CloseJournal(ended);
    return ended.exitCode;
  }
}

}  // namespace app
