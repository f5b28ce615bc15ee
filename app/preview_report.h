// sifter-preview's command line and the forms of its report: the list on
// the screen (sifter's screen, the default), the counts of every threshold
// (--counts, app/preview_counts.h), and either as a document for scripts
// (--json, --csv).
#pragma once

#include <string>
#include <vector>

#include "app/preview_json.h"
#include "platform/journal_store.h"

namespace app {

struct PreviewRequest {
  bool counts = false;            // --counts
  bool json = false;              // --json
  bool csv = false;               // --csv
  std::vector<std::string> args;  // the other words, sifter's command line
  std::string error;              // a usage error, "" when there is none
};

// The preview's own words, --counts, --json and --csv, exactly so written,
// are taken from among the words of the command line (split as sifter
// splits it, app/options.h) wherever they stand; the rest, in order, are
// sifter's. --json and --csv together are a usage error.
PreviewRequest ReadPreviewRequest(const std::vector<std::string>& args);

// The preview as a report runs it: its screen (which nobody sees) kept in
// the report as lines, the files it opened noted, its hints taken. Like
// RunPreview it resets the program's state first; it starts the screen
// itself.
PreviewReport RunPreviewReport(const std::vector<std::string>& args,
                               platform::JournalStore* journal);

// sifter-preview as its main runs it, in the form the command line asks
// for: the screen (platform::ScreenStart), or the report on standard output
// (a usage error on standard error, exit code 1). Returns the exit code:
// the preview's, which is sifter's.
int RunPreviewProgram(const std::vector<std::string>& args, platform::JournalStore* journal);

}  // namespace app
