/*
 * Runs the preview program: it separates the preview's own switches from sifter's words, runs the
 * preview and sends the result out in the form asked for. For JSON and CSV, RunPreviewReport lets
 * the preview draw into a string and gathers findings, files and hints in a PreviewReport; for the
 * plain form the preview draws on the real screen. Standard output carries just the report, so
 * that it can be piped, and the CSV form puts its messages on standard error.
 */
#include "app/preview_report.h"

#include "app/files_read_env.h"
#include "app/options.h"
#include "app/preview_counts.h"
#include "app/preview_warnings.h"
#include "app/program_help.h"
#include "platform/env.h"
#include "platform/hints.h"
#include "platform/host.h"
#include "platform/screen.h"

namespace app {

PreviewRequest ReadPreviewRequest(const std::vector<std::string>& args) {
  PreviewRequest request;
  for (const std::string& word : CommandLineWords(args)) {
    if (word == "--counts") {
      request.counts = true;
    } else if (word == "--json") {
      request.json = true;
    } else if (word == "--csv") {
      request.csv = true;
    } else {
      // Other words keep their order, and an unknown one is passed on too: judging it is left to
      // the preview.
      request.args.push_back(word);
    }
  }
  if (request.json && request.csv) request.error = "--json and --csv: one report at a time";
  return request;
}

PreviewReport RunPreviewReport(const std::vector<std::string>& args,
                               platform::JournalStore* journal) {
  PreviewReport report;
  report.args = args;
  // The wrapper must be installed before the run to note the files opened, and it is declared
  // before the scope that refers to it, so that it is destroyed after it.
  FilesReadEnv files(platform::CurrentEnv());
  platform::ScopedEnv scoped(files);
  platform::ScreenStartInto(&report.screen);
  report.exitCode = RunPreview(args, journal, &report.findings);
  // Ends the screen while the string it writes into is still this function's own; the files and
  // hints are complete only once the run is over.
  platform::ScreenFinish();
  report.files = files.files();
  report.hints = platform::TakeHints();
  return report;
}

namespace {

void WriteHints(const std::vector<std::string>& hints) {
  for (const std::string& hint : hints) platform::WriteHostErrorOutput(hint + "\n");
}

// The warnings, and why the exit code is 64, on standard error.
void WriteWarnings(const PreviewReport& report) {
  for (const std::string& warning : report.findings.warnings) {
    platform::WriteHostErrorOutput("sifter-preview: warning: " + warning + "\n");
  }
  std::string ignored = IgnoredOptionExitText(report.args);
  // The text explains one particular exit code, so it is left out when the run ended with another.
  if (!ignored.empty() && report.exitCode == kIgnoredOptionExitCode) {
    platform::WriteHostErrorOutput(ignored + "\n");
  }
}

// The list as CSV on standard output; the warnings, what would stop
// sifter, and the hints, on standard error.
int WriteCsvReport(const PreviewReport& report) {
  platform::WriteHostOutput(PreviewCsv(report.findings.listed));
  WriteWarnings(report);
  if (const auto& neighbour = report.findings.neighbour) {
    platform::WriteHostErrorOutput("sifter-preview: sifter stops at its start: " +
                                   console::NeighbourHolding(*neighbour) + "\n");
  }
  for (const bbsfiles::ForeseenStop& stop : report.findings.stops) {
    platform::WriteHostErrorOutput("sifter-preview: sifter stops " + WhenItStops(stop.role) + ": " +
                                   stop.Line() + "\n");
  }
  if (report.findings.ended)
    platform::WriteHostErrorOutput("sifter-preview: " + OwnStopLine(report) + "\n");
  WriteHints(report.hints);
  return report.exitCode;
}

}  // namespace

int RunPreviewProgram(const std::vector<std::string>& args, platform::JournalStore* journal) {
  PreviewRequest request = ReadPreviewRequest(args);
  // Conflicting switches end here with exit code 1, before any file is opened.
  if (!request.error.empty()) {
    platform::WriteHostErrorOutput("sifter-preview: " + request.error + "\n" + PreviewHelp().usage);
    return 1;
  }
  // Tested first, and given the whole request, because --json or --csv may stand beside --counts.
  if (request.counts) return RunCountsProgram(request);
  if (request.json) {
    PreviewReport report = RunPreviewReport(request.args, journal);
    platform::WriteHostOutput(PreviewJson(report));
    return report.exitCode;
  }
  if (request.csv) return WriteCsvReport(RunPreviewReport(request.args, journal));
  platform::ScreenStart();
  int code = RunPreview(request.args, journal);
  platform::ScreenFinish();
  return code;
}

}  // namespace app
