// sifter-preview --counts: how many users each value of each criterion
// would select, from one walk over the user file, so that the sysop can
// choose a value by the numbers before a purge.
//
// Counted are the users in the security range of the options given (the
// default range when none is given). For each criterion there is a row per
// value: the days since the last call at 30, 90, 180, 365, 730, 1095 and
// 1825 days and the value given; the kilobyte limits and the ratios at the
// value given and round values (1, 2, 5 times a power of ten) around it,
// or at a few round values when none is given; every flag character that
// a /FLAG= value can carry and a user in the range holds, and the letters
// given. Each row holds:
//
//   alone     the users a run with the security range and this value only
//             would select;
//   combined  the users a run with every option given, this value in place
//             of the criterion's own, would select;
//   sysop     of those combined, user 1 and the users of level 255.
//
// Every test is the pass's own (the tests purge::MatchRules makes, each
// ratio divided once per user for all its limits), each day count's
// cut-off taken from the clock read once per record in the range, as the
// pass reads it once per record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/preview_report.h"
#include "bbsfiles/records.h"
#include "purge/purge_options.h"

namespace app {

enum class Criterion { kDays, kUploads, kDownloads, kPostCallRatio, kUpDownRatio, kFlags };

struct CountRow {
  std::string value;   // as an option's value would be typed: "730", "0.05", "AB"
  bool given = false;  // the command line's own value
  int32_t whole = 0;   // days, kilobytes: the value
  float ratio = 0;     // a ratio: the 32-bit float the value stands for
  int32_t alone = 0;
  int32_t combined = 0;
  int32_t sysop = 0;
};

struct CountSection {
  std::string option;  // "/NOTCALLED="
  std::string title;   // "Days since the last call"
  Criterion criterion;
  std::vector<CountRow> rows;
};

struct Counts {
  int32_t records = 0;  // in the user file
  int32_t inRange = 0;  // of them in the security range
  bool userOneInRange = false;
  int32_t level255InRange = 0;  // users of level 255 in the range, user 1 among them
  std::vector<CountSection> sections;
};

// The values each criterion's rows are counted at, for these options (the
// counts all 0).
std::vector<CountSection> CountSections(const purge::PurgeOptions& options);

// Walks USERFILE.DAT once, found and read as the pass finds and reads it,
// and counts every row. Stops as the pass stops when there is no user file
// or a read fails.
Counts CountThresholds(const bbsfiles::SystemPaths& paths, const purge::PurgeOptions& options);

// What a counts run found, for its reports.
struct CountsReport {
  PreviewReport preview;  // the words, options, files, screen, hints, exit code; no list
  Counts counts;
  bool counted = false;  // the walk went through the user file
};

// --counts as a report runs it: the screen into report.preview.screen.
CountsReport RunCountsReport(const std::vector<std::string>& args);

// The counts as one JSON document, and as CSV (a row per value).
std::string CountsJson(const CountsReport& report);
std::string CountsCsv(const Counts& counts);

// sifter-preview --counts in the form the request asks for: the chart in
// the line form (also on a terminal, so that the whole chart stays in its
// scrollback), or the document on standard output. Returns the exit code.
int RunCountsProgram(const PreviewRequest& request);

}  // namespace app
