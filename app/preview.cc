#include "app/preview.h"

#include <algorithm>

#include "app/ignored_words.h"
#include "app/options.h"
#include "app/preview_testing.h"
#include "app/preview_warnings.h"
#include "app/program_help.h"
#include "app/run.h"
#include "app/shell_words.h"
#include "bbsfiles/file_check.h"
#include "bbsfiles/find_file.h"
#include "bbsfiles/records.h"
#include "console/colour.h"
#include "console/neighbour_stop.h"
#include "console/report.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/read_only_env.h"
#include "platform/screen.h"
#include "platform/shown_text.h"
#include "purge/counting_handler.h"
#include "purge/neighbour_check.h"
#include "purge/purge_foresight.h"
#include "purge/purge_options.h"
#include "purge/purge_pass.h"
#include "support/clock_seconds.h"
#include "support/text.h"

namespace app {

namespace {

using bbsfiles::ForeseenStop;

// A line end right after column 80 would leave an empty row behind it.
constexpr size_t kCommandColumns = 79;
// Foreseen stops shown in full; a BBS with many missing vote files gets the
// first ones and a count of the rest.
constexpr size_t kStopsShown = 8;

// The summary's first line: "N of M users selected." (M is the user file's
// record count).
std::string SelectedCountText(int32_t selected, int32_t records) {
  return support::IntText(selected) + " of " + support::IntText(records) + " users selected.";
}

// Writes text from column `used` on (the columns before it are written),
// broken at spaces into rows of at most kCommandColumns, each row after the
// first indented by four spaces; a word wider than a row keeps one of its
// own.
void WriteWrapped(const std::string& text, size_t used) {
  std::string row;       // the row's text after the columns already used
  size_t column = used;  // where row starts
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = std::min(text.find(' ', start), text.size());
    std::string word = text.substr(start, end - start);
    if (!row.empty() && column + row.size() + 1 + word.size() > kCommandColumns) {
      platform::ScreenWrite(row + "\r\n");
      row = "    " + word;
      column = 0;
    } else {
      row += row.empty() ? word : " " + word;
    }
    start = end + 1;
  }
  platform::ScreenWrite(row + "\r\n");
}

// "*** Label: text", the label's part in the colours of sifter's own
// messages. Written in two parts: a word may be longer than a coded text
// can be.
void WriteFlagged(const std::string& label, const std::string& text) {
  console::WriteCoded("\0036*** \003U" + label + "\0032:\0030 ");
  WriteWrapped(text, 4 + label.size() + 2);
}

}  // namespace

void ShowWrapped(const std::string& text) { WriteWrapped(text, 0); }

void ShowWarnings(const std::vector<std::string>& warnings) {
  // A warning may quote the command line, which may hold any byte.
  for (const std::string& warning : warnings) {
    WriteFlagged("Warning", platform::ShownText(warning));
  }
}

std::string WhenItStops(bbsfiles::FileRole role) {
  switch (role) {
    case bbsfiles::FileRole::kSysPaths:
    case bbsfiles::FileRole::kJournal:
    case bbsfiles::FileRole::kLog:
      return "at its start";
    case bbsfiles::FileRole::kUserFile:
      return "before the list";
    case bbsfiles::FileRole::kUserIndex:
      return "at the end of the pass";
    default:
      return "at its first purge";
  }
}

namespace {

void ShowForeseenStops(const std::vector<ForeseenStop>& stops) {
  for (size_t i = 0; i < stops.size() && i < kStopsShown; ++i) {
    const ForeseenStop& stop = stops[i];
    // sifter looks for a link that another user could have aimed at its
    // start, whatever file it lies on the way to.
    std::string when = stop.probe.untrustedLink ? "at its start" : WhenItStops(stop.role);
    WriteFlagged("Error", "sifter stops " + when + ": " + stop.Line());
    platform::ScreenWrite("    ");
    // The journal is the host's: it has no DOS name.
    // The names come from SYSPATHS.CFG and the host, and may hold any byte.
    WriteWrapped(
        platform::ShownText(
            stop.role == bbsfiles::FileRole::kJournal
                ? "it can't create its journal in " + stop.probe.hostPath + ": " + stop.probe.reason
                : bbsfiles::FailureText(stop.dosPath, stop.probe, stop.probe.error)),
        4);
  }
  if (stops.size() > kStopsShown) {
    platform::ScreenWrite("    ... and " +
                          support::IntText(static_cast<int32_t>(stops.size() - kStopsShown)) +
                          " more files that would stop it.\r\n");
  }
  platform::ScreenWrite("sifter would end with exit code " +
                        support::IntText(stops.front().probe.error) +
                        ": mend this first, then preview again.\r\n");
}

// sifter's stop at its start beside a DOSBox that holds the BBS's files:
// sifter's own message, then the exit code. Returns it.
int ShowForeseenNeighbourStop(const console::NeighbourStop& stop) {
  platform::ScreenWrite("sifter would stop at its start with:\r\n");
  console::ShowNeighbourStop(stop);
  platform::ScreenWrite("sifter would end with exit code " +
                        support::IntText(console::kNeighbourExitCode) + ".\r\n");
  return console::kNeighbourExitCode;
}

// A stop on a path that leads nowhere (3): the hint sifter would give about
// the drive's folder, when one can be worked out.
void HintAboutDrives(const std::vector<ForeseenStop>& stops) {
  for (const ForeseenStop& stop : stops) {
    if (stop.probe.error == platform::kPathNotFound && !stop.dosPath.empty()) {
      bbsfiles::HintAboutDrive(stop.dosPath);
    }
  }
}

// "Read /srv/c/VBBS/SYSPATHS.CFG and /srv/c/VBBS/DATA/USERFILE.DAT.": the
// host's files the list came from (a DOS name where the host names none),
// so that a drive standing for another copy of the BBS shows.
void ShowFilesRead(const PreviewFindings& found) {
  auto named = [](const std::string& dosPath) {
    std::string host;
    if (platform::CurrentEnv().HostPathOf(dosPath, &host) != 0 || host.empty()) return dosPath;
    return host;
  };
  if (found.sysPathsFile.empty()) return;
  std::string text = "Read " + named(found.sysPathsFile);
  if (!found.userFile.empty()) text += " and " + named(found.userFile);
  WriteWrapped(text + ".", 0);
}

// Below the list, which stays on screen: the counts, the files read, the
// warnings, the DOSBox that would stop sifter at its start or every file
// that would stop it and, when anybody was selected and nothing would stop
// it, the command that purges them.
void ShowSummary(const purge::CountingHandler& count, const std::vector<std::string>& args,
                 const PreviewFindings& found) {
  console::WriteCodedLine("");
  console::WriteCodedLine("\0030" + SelectedCountText(count.selected(), count.records()));
  ShowFilesRead(found);
  ShowWarnings(found.warnings);
  if (found.neighbour) {
    ShowForeseenNeighbourStop(*found.neighbour);
    return;
  }
  if (!found.stops.empty()) {
    ShowForeseenStops(found.stops);
    HintAboutDrives(found.stops);
    return;
  }
  if (count.selected() > 0) {
    platform::ScreenWrite("To purge them:\r\n");
    CommandPlace place = PreviewCommandPlace(found.sysPathsFile);
    // Written directly: a word may be longer than a coded text can be.
    for (const std::string& line : PurgeCommandLines(args, place, platform::HostCommandShell())) {
      platform::ScreenWrite(platform::ShownText(line) + "\r\n");
    }
  }
  std::string ignored = IgnoredOptionExitText(args);
  if (!ignored.empty()) WriteWrapped(ignored, 0);
}

// A stop for a file already named is named once: the link of a file, which
// sifter looks for at its start, is also what its operation would meet.
void Append(std::vector<ForeseenStop>& stops, std::optional<ForeseenStop> stop) {
  if (!stop) return;
  for (const ForeseenStop& named : stops) {
    if (named.dosPath == stop->dosPath && named.role == stop->role) return;
  }
  stops.push_back(*stop);
}

// The stop of sifter's journal creation (journal::JournalWriter::Open),
// when the store would refuse it.
std::optional<ForeseenStop> ForeseeJournal(platform::JournalStore* journal) {
  if (journal == nullptr) return std::nullopt;
  platform::JournalStatus status = journal->Probe();
  if (status.ok()) return std::nullopt;
  if (status.path.empty()) status.path = journal->Folder();
  return ForeseenStop{"",
                      bbsfiles::FileRole::kJournal,
                      bbsfiles::FileStep::kCreate,
                      {status.error, status.path, status.reason}};
}

// sifter stops at its start and shows its stop alone: so does the preview.
int ShowStartStopsAlone(const std::vector<ForeseenStop>& startStops, PreviewFindings& found) {
  found.stops = startStops;
  ShowForeseenStops(startStops);
  HintAboutDrives(startStops);
  return startStops.front().probe.error;
}

// The exit code of a preview that went through its list.
int ListExitCode(const PreviewFindings& found, const std::vector<ForeseenStop>& stops,
                 const std::vector<std::string>& args) {
  if (found.neighbour) return console::kNeighbourExitCode;
  if (!stops.empty()) return stops.front().probe.error;
  return IgnoredOptionLikeWords(args).empty() ? 0 : kIgnoredOptionExitCode;
}

// sifter's run, as the preview foresees it: *startStops gets what would stop
// sifter before its title (SYSPATHS.CFG opened for writing too, the journal
// created, the log created) as soon as that is known, and found.neighbour
// the stop beside a DOSBox that holds the files, which comes after the first
// and before the others. Returns the exit code.
int RunPreviewSteps(const std::vector<std::string>& args, platform::JournalStore* journal,
                    std::vector<ForeseenStop>* startStops, PreviewFindings& found) {
  const bbsfiles::SystemPaths paths = LoadSystemPaths(&found.sysPathsFile);
  Append(*startStops, bbsfiles::ForeseeOpen(found.sysPathsFile, bbsfiles::FileRole::kSysPaths));
  Append(*startStops, purge::ForeseeUntrustedLink(paths, LogPath(paths)));
  if (startStops->empty()) found.neighbour = purge::ForeseeNeighbourStop(paths);
  Append(*startStops, ForeseeJournal(journal));
  Append(*startStops, bbsfiles::ForeseeCreate(LogPath(paths), bbsfiles::FileRole::kLog));
  std::string userFile = bbsfiles::FindFile("USERFILE.DAT", bbsfiles::DataDirText(paths));
  // Without a user file there is no list to show beside sifter's stop, and
  // the pass's own stop would be one sifter never comes to.
  if (!startStops->empty() && userFile.empty()) {
    if (!found.neighbour) return ShowStartStopsAlone(*startStops, found);
    found.stops = *startStops;
    return ShowForeseenNeighbourStop(*found.neighbour);
  }
  console::ShowTitleOnScreen();
  const purge::PurgeOptions options = ParseOptions(args);
  found.options = options;
  // sifter's own pass over the user file, with candidates counted instead of
  // asked about and purged, and each one's reasons shown below its line.
  purge::CountingHandler counting(options,
                                  [&found](int32_t userNumber, const bbsfiles::UserRecord& user,
                                           const purge::RuleMatches& why) {
                                    found.listed.push_back(ListedUserOf(userNumber, user, why));
                                    ShowReasons(ReasonsOf(found.listed.back()));
                                  });
  purge::RunPurgePass(paths, options, counting);
  found.passDone = true;
  found.records = counting.records();
  std::vector<ForeseenStop> stops = *startStops;
  userFile = bbsfiles::FindFile("USERFILE.DAT", bbsfiles::DataDirText(paths));
  if (!userFile.empty()) {
    found.userFile = bbsfiles::ExpandPath(userFile);
    Append(stops, bbsfiles::ForeseeOpen(found.userFile, bbsfiles::FileRole::kUserFile));
    bbsfiles::HintAboutDriveChoice(bbsfiles::DataDirText(paths));
  }
  for (const ForeseenStop& stop : purge::ForeseePurgeStops(paths, counting.selected() > 0)) {
    Append(stops, stop);
  }
  found.stops = stops;
  found.warnings = ListWarnings(found.listed);
  for (const std::string& warning : CommandLineWarnings(args, support::ClockSeconds())) {
    found.warnings.push_back(warning);
  }
  ShowSummary(counting, args, found);
  return ListExitCode(found, stops, args);
}

}  // namespace

CommandPlace PreviewCommandPlace(const std::string& sysPathsFile) {
  CommandPlace place{platform::HostWorkingFolder(), platform::HostDriveSettings()};
  place.journal = platform::HostJournalSetting();
  place.program = platform::HostProgramCommand("sifter");
  // A SYSPATHS.CFG of the working folder is the one found there again.
  if (!sysPathsFile.empty() && bbsfiles::ExpandPath("SYSPATHS.CFG") != sysPathsFile) {
    size_t cut = sysPathsFile.rfind('\\');
    std::string dosFolder = sysPathsFile.substr(0, cut == 2 ? 3 : cut);
    std::string host;
    if (platform::HostCommandShell() == platform::HostShell::kWindowsCmd) {
      // The command prompt's PATH holds DOS paths, read through the drives.
      place.searchFolder = dosFolder;
    } else if (platform::CurrentEnv().HostPathOf(sysPathsFile, &host) == 0) {
      place.searchFolder = platform::HostFolderOf(host);
    }
  }
  return place;
}

std::vector<std::string> PurgeCommandLines(const std::vector<std::string>& args,
                                           const CommandPlace& place, platform::HostShell shell) {
  bool cmd = shell == platform::HostShell::kWindowsCmd;
  auto safe = [shell](const std::string& word) { return ShellWord(word, shell); };
  const std::string continuation = cmd ? " ^" : " \\";
  std::vector<std::string> lines;
  if (!place.folder.empty()) {
    lines.push_back((cmd ? "cd /d " : "cd ") + safe(place.folder) + " &&" + (cmd ? " ^" : ""));
  }
  std::vector<std::string> tokens;
  for (const platform::HostDriveSetting& drive : place.drives) {
    // In quotes whole: cmd.exe's set keeps a blank before "&&" in the value.
    tokens.push_back(cmd ? "set \"" + drive.name + "=" + drive.value + "\" &&"
                         : drive.name + "=" + safe(drive.value));
  }
  if (!place.journal.empty()) {
    tokens.push_back(cmd ? "set \"SIFTER_JOURNAL=" + place.journal + "\" &&"
                         : "SIFTER_JOURNAL=" + safe(place.journal));
  }
  if (!place.searchFolder.empty()) {
    // Searched first, before the folders of PATH as it is where the command
    // is pasted.
    tokens.push_back(cmd ? "set \"PATH=" + place.searchFolder + ";%PATH%\" &&"
                         : "PATH=" + safe(place.searchFolder) + ":\"$PATH\"");
  }
  tokens.push_back(safe(place.program));
  for (const std::string& word : OptionWords(args)) tokens.push_back(safe(word));
  lines.push_back(tokens.front());
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& shown = tokens[i];
    // Room is kept for the continuation that would end this line if another
    // follows.
    bool fresh = lines.back() == " ";
    if (!fresh && lines.back().size() + 1 + shown.size() + 2 > kCommandColumns) {
      lines.back() += continuation;
      lines.push_back(" ");
    }
    lines.back() += " " + shown;
  }
  return lines;
}

int RunPreview(const std::vector<std::string>& args, platform::JournalStore* journal,
               PreviewFindings* findings) {
  PreviewFindings ownFindings;
  PreviewFindings& found = findings != nullptr ? *findings : ownFindings;
  // Every file operation of the preview goes through a layer that can't
  // change a byte, whatever the steps below ask of it.
  platform::ReadOnlyEnv readOnly(platform::CurrentEnv());
  platform::ScopedEnv scoped(readOnly);
  std::vector<ForeseenStop> startStops;
  try {
    ResetRunState();
    return RunPreviewSteps(args, journal, &startStops, found);
  } catch (const platform::RunEnded& ended) {
    // A stop of the preview's own (sifter's message, or a run-time error)
    // comes later in sifter's run than a stop at its start: sifter would
    // end there first. A break is the operator's, and stays one.
    if (found.neighbour && ended.exitCode != 255) {
      return ShowForeseenNeighbourStop(*found.neighbour);
    }
    if (startStops.empty() || ended.exitCode == 255) {
      found.ended = ended;
      return ended.exitCode;
    }
    return ShowStartStopsAlone(startStops, found);
  }
}

}  // namespace app
