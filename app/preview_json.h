// sifter-preview's reports for scripts: the preview as one JSON document
// (--json), the listed users as CSV (--csv). Both say what the screen says,
// in a form a program reads.
#pragma once

#include <string>
#include <vector>

#include "app/cp437_text.h"
#include "app/files_read_env.h"
#include "app/preview.h"
#include "app/preview_list.h"

namespace app {

// What one preview found, with what a report needs besides.
struct PreviewReport {
  std::vector<std::string> args;  // the command line's words, without the preview's own
  PreviewFindings findings;
  std::vector<FileRead> files;     // every file the preview opened
  std::string screen;              // what the screen showed, as lines
  std::vector<std::string> hints;  // the run's hints (platform/hints.h)
  int exitCode = 0;                // the preview's, which is sifter's
};

// One JSON object (documented in sifter-preview(1)): the program and its
// version, the command line's words, the options as sifter understands them
// (null when its run stopped before reading them), the words that are
// options and those sifter ignores, the files read, the user file's
// record count, every listed user with the rules that selected it, the
// stops sifter would meet with their lines and exit codes, the exit code,
// the command that purges the listed users (null when there is none to
// give) and the hints. Ends with a line end.
std::string PreviewJson(const PreviewReport& report);

// The line the preview's own stop showed ("*** Error: USERFILE Not
// Found!", "Runtime error 100 at 1200:0050."); "" when it had none.
std::string OwnStopLine(const PreviewReport& report);

// The listed users as CSV (RFC 4180): a header row, then one row per
// user, UTF-8, every row ended by CR LF; a field holding a comma, a quote,
// CR or LF is quoted, its quotes doubled.
std::string PreviewCsv(const std::vector<ListedUser>& users);

// One field as CSV writes it.
std::string CsvField(const std::string& text);

}  // namespace app
