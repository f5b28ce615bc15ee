// sifter-preview: sifter's run up to its list of candidates, changing
// nothing, so that the sysop sees exactly who a purge would take.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/preview_list.h"
#include "bbsfiles/file_check.h"
#include "console/neighbour_stop.h"
#include "platform/journal_store.h"
#include "platform/process.h"
#include "purge/purge_options.h"

namespace app {

// What a preview found out, for the reports that give it in other forms
// (app/preview_report.h).
struct PreviewFindings {
  std::optional<purge::PurgeOptions> options;  // once the command line was read
  std::string sysPathsFile;                    // the full DOS path SYSPATHS.CFG was read by
  std::string userFile;                        // the user file's, once the pass found it
  bool passDone = false;                       // the pass went through the user file
  int32_t records = 0;                         // its record count
  std::vector<ListedUser> listed;              // in list order, each with its reasons
  // Every stop sifter would meet, in the order it would meet them (the
  // first one ends it); empty when none is foreseen.
  std::vector<bbsfiles::ForeseenStop> stops;
  // sifter's stop at its start beside a DOSBox that holds the BBS's files
  // (console/neighbour_stop.h): when there is one, it comes first, and
  // stops is what sifter would meet once the BBS is down.
  std::optional<console::NeighbourStop> neighbour;
  // The preview's own stop, where sifter stops too (its message, a
  // malformed option, a run-time error, the break), unless a stop at
  // sifter's start comes first (then in stops).
  std::optional<platform::RunEnded> ended;
  // The warnings below the list (app/preview_warnings.h), in screen order.
  std::vector<std::string> warnings;
};

// Runs the preview on the command-line arguments (without the program name)
// and returns the exit code. SYSPATHS.CFG and USERFILE.DAT are found as
// sifter finds them and the options parsed with sifter's messages and stops;
// the title, the column header and the candidate lines are sifter's, then
// the summary follows the list: the count, the files the folders and the
// users were read from, the warnings (app/preview_warnings.h), the stops
// foreseen and the command. Every file is opened for reading only, no
// log is created, nothing is written or deleted and nobody is asked:
// "/PROMPT" is accepted and has no effect. Like RunSifter it resets the
// program's state first and needs a started screen.
//
// journal is the store sifter would keep its journal in (nullptr: the
// journal is off): a store that would refuse the journal is a stop sifter
// makes at its start, foreseen with the store's Probe, which makes nothing.
//
// Below each candidate line the preview says which rules selected the user
// (ShowReasons, app/preview_list.h). findings, when given, gets what the
// preview found.
//
// The exit code is sifter's: that of the first stop foreseen, or of the
// preview's own stop; else kIgnoredOptionExitCode (64) when sifter would
// ignore a word that looks like an option, else 0. When sifter would stop
// at its start and the user file can't be found either (a drive without its
// folder), the preview shows only the stops, as sifter shows only its stop.
int RunPreview(const std::vector<std::string>& args, platform::JournalStore* journal = nullptr,
               PreviewFindings* findings = nullptr);

// "*** Warning: TEXT" at the cursor for each warning, wrapped to the screen.
void ShowWarnings(const std::vector<std::string>& warnings);

// A line of the summary at the cursor: broken at spaces into rows of at
// most 79 columns, every row after the first indented by four.
void ShowWrapped(const std::string& text);

// When in sifter's run a stop at a file of this kind would come: "at its
// start", "before the list", "at its first purge" or "at the end of the
// pass".
std::string WhenItStops(bbsfiles::FileRole role);

}  // namespace app
