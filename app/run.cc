#include "app/run.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/options.h"
#include "app/run_summary.h"
#include "bbsfiles/file_check.h"
#include "bbsfiles/find_file.h"
#include "bbsfiles/log_file.h"
#include "bbsfiles/record_file.h"
#include "bbsfiles/records.h"
#include "console/colour.h"
#include "console/report.h"
#include "console/stop_messages.h"
#include "journal/writer.h"
#include "platform/hints.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/write_recorder.h"
#include "purge/neighbour_check.h"
#include "purge/purge_foresight.h"
#include "purge/purge_options.h"
#include "purge/purge_pass.h"
#include "purge/purging_handler.h"
#include "purge/read_back.h"

namespace app {

namespace {
// "." and then PATH, as one list. Every element of PATH is searched: a
// host's PATH is often longer than a DOS text can be, and cutting it would
// hide the folders at its end.
std::string SystemPathsSearchList() { return ".;" + platform::HostSearchList(); }

// What the run keeps beside the designed steps to see that its changes
// stay: the writes it made (for the read-back after the pass) and who
// holds the BBS's files (purge/neighbour_check.h).
struct Neighbourhood {
  platform::WriteRecorder written{platform::CurrentEnv()};
  platform::ScopedEnv recording{written};
  purge::NeighbourCheck check;
};

void RunSteps(const std::vector<std::string>& args, platform::JournalStore* store,
              journal::JournalWriter& writer, Neighbourhood& neighbours, RunSummary& summary) {
  std::string sysPathsPath;
  const bbsfiles::SystemPaths paths = LoadSystemPaths(&sysPathsPath);
  std::string logPath = LogPath(paths);
  // A symbolic link on the way to a file the run may change, which another
  // user could have aimed, stops the run before anything is changed or read
  // through it.
  if (auto link = purge::ForeseeUntrustedLink(paths, logPath)) bbsfiles::StopAsForeseen(*link);
  // Before the first change, the journal's file and the log included: a
  // DOSBox that holds the files stops the run with nothing changed.
  neighbours.check.Start(paths);
  // Before the log is created: creating it replaces the previous one,
  // which the journal keeps.
  if (store != nullptr) writer.Open(*store, {args, sysPathsPath, paths, logPath});
  bbsfiles::CreateLog(logPath);
  console::ShowTitle();
  const purge::PurgeOptions options = ParseOptions(args);
  purge::PurgingHandler purging(paths, options.prompt);
  SummarizingHandler summarizing(purging, neighbours.written, summary);
  purge::NeighbourCheckingHandler checked(summarizing, neighbours.check, &neighbours.written);
  purge::RunPurgePass(paths, options, checked);
  bbsfiles::CloseLog();
  console::ShowClosing();
}

// The summary of the run's end goes after every other hint of the run.
void AddSummaryHints(RunSummary summary, const journal::JournalWriter& writer,
                     const std::optional<platform::RunEnded>& ending) {
  summary.runName = writer.RunName();
  for (std::string& line : SummaryLines(summary, ending, HostUndoCommandPlace())) {
    platform::AddHint(std::move(line));
  }
}
}  // namespace

void ResetRunState() {
  bbsfiles::CloseLogQuietly();
  console::InitColourTable();
  platform::TakeHints();  // an earlier run's, in a test that runs many
}

std::string LogPath(const bbsfiles::SystemPaths& paths) {
  return bbsfiles::DataDirText(paths) + "\\SIFTER.LOG";
}

bbsfiles::SystemPaths LoadSystemPaths(std::string* expandedPath) {
  std::string list = SystemPathsSearchList();
  std::string found = bbsfiles::FindFile("SYSPATHS.CFG", list);
  if (found.empty()) {
    bbsfiles::HintAboutSearch("SYSPATHS.CFG", list);
    console::StopWithoutSystemPaths();
  }
  std::string expanded = bbsfiles::ExpandPath(found);
  if (expandedPath != nullptr) *expandedPath = expanded;
  bbsfiles::RecordFile file{bbsfiles::FileRole::kSysPaths};
  file.Open(expanded, bbsfiles::syspaths::kSize);
  bbsfiles::SystemPaths paths;
  file.ReadRecord(0, paths.bytes.data());
  file.Close();
  return paths;
}

int RunSifter(const std::vector<std::string>& args, platform::JournalStore* store) {
  // The run's journal: written from wherever the run changes the BBS, and
  // closed here whichever way the run ends.
  journal::JournalWriter writer;
  journal::ScopedRunJournal installed(writer);
  // Each change to a file waits until the journal entries that cover it
  // are on stable storage.
  journal::JournalSyncingEnv syncing(platform::CurrentEnv());
  platform::ScopedEnv syncingFiles(syncing);
  Neighbourhood neighbours;
  RunSummary summary;
  try {
    ResetRunState();
    RunSteps(args, store, writer, neighbours, summary);
    // A run whose changes did not all stay is no success.
    std::vector<purge::NotKept> notKept = purge::ReadBackPurge(neighbours.written);
    purge::ReportNotKept(notKept, false);
    neighbours.check.Finish();
    if (!notKept.empty()) {
      platform::RunEnded ending{purge::kNotKeptExitCode, platform::EndCause::kNotKept};
      writer.Close(ending);
      AddSummaryHints(summary, writer, ending);
      return ending.exitCode;
    }
    writer.Close(std::nullopt);
    AddSummaryHints(summary, writer, std::nullopt);
    return 0;
  } catch (const platform::RunEnded& ended) {
    // The log text still buffered is written out before the stop's code is
    // returned; a failure doing so leaves the stop's own message and code.
    bbsfiles::CloseLogQuietly();
    // What was changed before the stop is read back too; the stop's own
    // message and code stand.
    purge::ReportNotKept(purge::ReadBackPurge(neighbours.written), true);
    neighbours.check.Finish();
    writer.Close(ended);
    AddSummaryHints(summary, writer, ended);
    return ended.exitCode;
  }
}

}  // namespace app
