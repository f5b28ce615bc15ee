#include "app/undo.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/cp437_text.h"
#include "app/program_help.h"
#include "app/run_age.h"
#include "app/shell_words.h"
#include "bbsfiles/runtime_error.h"
#include "console/neighbour_stop.h"
#include "journal/entries.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/read_only_env.h"
#include "platform/shown_text.h"
#include "platform/write_recorder.h"
#include "support/text.h"
#include "undo/moved_run.h"
#include "undo/restore.h"
#include "undo/restore_guard.h"

#ifndef SIFTER_VERSION
#error "SIFTER_VERSION must name the project's version"
#endif

namespace app {

namespace {

namespace j = journal;

// ReadRun cuts this ending off a file name to get the id; FindRun accepts the name with or without
// it.
constexpr const char* kSuffix = ".journal";

constexpr const char* kUndoneSuffix = ".undone";

struct Command {
  enum class Kind { kList, kRestore, kForget, kForgetBefore } kind = Kind::kList;
  std::string run;
  std::optional<int32_t> user;
  bool dryRun = false;
  bool force = false;
  std::string forgetBefore;  // the limit as given
  bool json = false;         // the list as a JSON document
  bool yes = false;          // --forget without asking
  std::string at;            // --at: the folder the BBS was moved to, as given
};

// A whole decimal user number from 1 up.
std::optional<int32_t> ParseUserNumber(const std::string& text) {
  // Ten characters are enough for INT32_MAX and keep the sum below far from overflowing 64 bits.
  // Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // Ten digits can still be too large: 2147483648 gets this far and is refused here, as is 0.
  if (value < 1 || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The command, or the usage error's text.
std::optional<Command> ParseCommand(const std::vector<std::string>& args, std::string* error) {
  Command command;
  bool forget = false;
  std::vector<std::string> runs;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Alone on the command line a help word never gets here (undo_main.cc
    // answers it); among others it does nothing, so that "sifter-undo last
    // --help" restores nothing.
    if (IsHelpWord(arg)) {
      *error = arg + " counts only alone on the command line";
      return std::nullopt;
    }
    if (arg == "--dry-run" || arg == "-n") {
      command.dryRun = true;
    } else if (arg == "--force") {
      command.force = true;
    } else if (arg == "--json") {
      command.json = true;
    } else if (arg == "--forget") {
      forget = true;
    } else if (arg == "--yes") {
      command.yes = true;
    } else if (arg == "--at" || arg.rfind("--at=", 0) == 0) {
      if (arg == "--at") {
        if (i + 1 == args.size()) {
          *error = "--at needs the folder the BBS was moved to";
          return std::nullopt;
        }
        command.at = args[++i];
      } else {
        command.at = arg.substr(5);
      }
      if (command.at.empty()) {
        *error = "--at needs the folder the BBS was moved to";
        return std::nullopt;
      }
    } else if (arg == "--forget-before" || arg.rfind("--forget-before=", 0) == 0) {
      if (arg == "--forget-before") {
        if (i + 1 == args.size()) {
          *error = "--forget-before needs a date (YYYY-MM-DD) or a number of days";
          return std::nullopt;
        }
        command.forgetBefore = args[++i];
      } else {
        command.forgetBefore = arg.substr(16);
      }
      command.kind = Command::Kind::kForgetBefore;
    } else if (arg == "--user" || arg.rfind("--user=", 0) == 0) {
      std::string value;
      if (arg == "--user") {
        if (i + 1 == args.size()) {
          *error = "--user needs a user number";
          return std::nullopt;
        }
        value = args[++i];
      } else {
        value = arg.substr(7);
      }
      command.user = ParseUserNumber(value);
      if (!command.user) {
        *error = "not a user number: " + value;
        return std::nullopt;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      *error = "unknown option " + arg;
      return std::nullopt;
    } else {
      runs.push_back(arg);
    }
  }
  if (runs.size() > 1) {
    *error = "one run at a time";
    return std::nullopt;
  }
  if (command.yes && !forget) {
    *error = "--yes goes with --forget alone";
    return std::nullopt;
  }
  if (!command.at.empty() && (runs.empty() || forget)) {
    *error = "--at goes with a run to undo";
    return std::nullopt;
  }
  if (!command.at.empty() && runs[0] == "last") {
    *error = "--at takes the run as the list names it, not \"last\": the run started elsewhere";
    return std::nullopt;
  }
  if (command.json && (!runs.empty() || forget || command.user || command.dryRun || command.force ||
                       command.kind == Command::Kind::kForgetBefore)) {
    *error = "--json goes with the list alone";
    return std::nullopt;
  }
  if (command.kind == Command::Kind::kForgetBefore) {
    if (!runs.empty() || forget || command.user || command.force) {
      *error = "--forget-before takes a date or a number of days, and --dry-run";
      return std::nullopt;
    }
    return command;
  }
  if (runs.empty()) {
    if (forget || command.user || command.dryRun || command.force) {
      *error = "which run? (sifter-undo without arguments lists them)";
      return std::nullopt;
    }
    return command;
  }
  command.run = runs[0];
  if (forget && (command.user || command.dryRun || command.force)) {
    *error = "--forget takes a run, and --yes";
    return std::nullopt;
  }

  command.kind = forget ? Command::Kind::kForget : Command::Kind::kRestore;
  return command;
}

// One journal file of the store, read and taken apart.
struct Run {
  std::string name;  // the file's name
  std::string id;    // the name without ".journal", as the list shows it
  platform::JournalStatus status;
  j::DecodedJournal journal;
  std::optional<j::StartEntry> start;
  std::optional<j::RunEndEntry> end;
  int users = 0;
  int damaged = 0;    // stretches of damaged bytes
  bool torn = false;  // ends with what is left of an entry whose write was cut
  // What sifter-undo recorded of its undoing, beside the journal (RUN.undone).
  std::vector<j::UndoneEntry> undone;

  bool WhollyUndone() const {
    return std::any_of(undone.begin(), undone.end(),
                       [](const j::UndoneEntry& e) { return e.userNumber == 0; });
  }
  // When the run started, for its place in time: as its journal says, else
  // as its name says; "" when neither does.
  std::string StartTime() const { return start ? start->startTime : StartTimeOfRunName(id); }
};

// Runs of one second sort by their number: "-2" before "-10".
std::pair<std::string, int> OrderOf(const Run& run) {
  std::string base = run.id;
  int number = 1;
  size_t dash = run.id.rfind('-');
  if (dash != std::string::npos && dash > 0 && run.id.size() - dash <= 5) {
    std::string digits = run.id.substr(dash + 1);
    if (!digits.empty() &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        std::count(run.id.begin(), run.id.end(), '-') > 1) {
      base = run.id.substr(0, dash);
      number = std::stoi(digits);
    }
  }
  std::string started = run.StartTime();
  return {started.empty() ? base : started + " " + base, number};
}

Run ReadRun(platform::JournalStore& store, const std::string& name) {
  Run run;
  run.name = name;
  run.id = name.substr(0, name.size() - std::string(kSuffix).size());
  std::string bytes;
  run.status = store.Read(name, &bytes);
  if (!run.status.ok()) return run;
  // A run never undone has no record of it: the read fails, and that is all.
  std::string undone;
  if (store.Read(run.id + kUndoneSuffix, &undone).ok()) {
    for (const j::FoundEntry& found : j::DecodeJournal(undone).entries) {
      if (const auto* e = std::get_if<j::UndoneEntry>(&found.entry)) run.undone.push_back(*e);
    }
  }
  run.journal = j::DecodeJournal(bytes);
  for (const j::FoundEntry& found : run.journal.entries) {
    if (const auto* e = std::get_if<j::StartEntry>(&found.entry); e && !run.start) run.start = *e;
    if (const auto* e = std::get_if<j::RunEndEntry>(&found.entry)) run.end = *e;
    if (std::holds_alternative<j::UserEntry>(found.entry)) ++run.users;
  }
  for (const j::Damage& damage : run.journal.damage) {
    if (damage.torn) {
      run.torn = true;
    } else {
      ++run.damaged;
    }
  }
  return run;
}

// Every run of the store, oldest first; false (with the complaint made)
// when the store can't be listed.
bool ReadRuns(platform::JournalStore& store, const UndoOutput& output, std::vector<Run>* runs) {
  std::vector<std::string> names;
  platform::JournalStatus status = store.List(&names);
  if (!status.ok()) {
    output.err("sifter-undo: can't list the journal " + platform::OneSeparatorPath(status.path) +
               ": " + status.reason + "\n");
    return false;
  }
  for (const std::string& name : names) {
    if (platform::IsJournalFileName(name)) runs->push_back(ReadRun(store, name));
  }
  std::sort(runs->begin(), runs->end(),
            [](const Run& a, const Run& b) { return OrderOf(a) < OrderOf(b); });
  return true;
}

std::string EndText(const Run& run) {
  if (!run.end) return "cut short: no end recorded (a crash, or the journal was cut)";
  auto cause = static_cast<platform::EndCause>(run.end->cause);
  if (run.end->cause == 0) return "ended normally";
  switch (cause) {
    case platform::EndCause::kBreak:
      return "cut short by a break (exit code 255)";
    case platform::EndCause::kRuntimeError: {
      std::string line = bbsfiles::RuntimeErrorLine(
          run.end->exitCode, static_cast<bbsfiles::FileRole>(run.end->location >> 16),
          static_cast<bbsfiles::FileStep>(run.end->location & 0xFFFF));
      return "cut short by a run-time error: " + line.substr(0, line.size() - 1);
    }
    case platform::EndCause::kBadOption:
      return "stopped at a malformed option";
    case platform::EndCause::kNoUserFile:
      return "stopped: USERFILE.DAT not found";
    case platform::EndCause::kNeighbour:
      return "stopped: DOSBox had the BBS's files open (exit code " +
             std::to_string(run.end->exitCode) + ")";
    case platform::EndCause::kNotKept:
      return "ended, but some of its changes did not stay (exit code " +
             std::to_string(run.end->exitCode) + ")";
    case platform::EndCause::kNoSystemPaths:
    case platform::EndCause::kProgramStop:
      break;
  }
  return "stopped (exit code " + std::to_string(run.end->exitCode) + ")";
}

// The command the run was started with, each word as the host's shell
// reads it back.
std::string CommandText(const Run& run) {
  std::string text = "sifter";
  if (run.start) {
    for (const std::string& arg : run.start->arguments) {
      text += " " + ShellWord(arg, platform::HostCommandShell());
    }
  }
  return text;
}

std::string UndoneText(const j::UndoneEntry& undone) {
  std::string who =
      undone.userNumber == 0 ? "undone" : "user " + std::to_string(undone.userNumber) + " undone";
  return who + " " + undone.time + (undone.forced ? " (--force)" : "");
}

std::string UsersText(int users) {
  return std::to_string(users) + (users == 1 ? " user" : " users") + " purged";
}

// Each purged user by number and handle ("2 \"Alice\"", the handle's bytes
// shown as in the undo's lines), the list's lines of them: each starts with
// "        " and none is longer than 79 columns unless one user is.
std::vector<std::string> PurgedUsersLines(const Run& run) {
  constexpr size_t kWidth = 79;
  const std::string indent = "        ";
  std::vector<std::string> lines;
  std::string line;
  for (const j::FoundEntry& found : run.journal.entries) {
    const auto* user = std::get_if<j::UserEntry>(&found.entry);
    if (user == nullptr) continue;
    std::string text = std::to_string(user->userNumber);
    std::string handle = undo::ShownHandle(user->record);
    if (!handle.empty()) text += " " + handle;
    if (!line.empty() && line.size() + 2 + text.size() > kWidth - 1) {
      lines.push_back(line + ",");
      line.clear();
    }
    line += line.empty() ? indent + text : ", " + text;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void ListRuns(const std::vector<Run>& runs, platform::JournalStore& store,
              const UndoOutput& output) {
  if (runs.empty()) {
    output.out("No purge runs in the journal (" + platform::OneSeparatorPath(store.Folder()) +
               ").\n");
    return;
  }
  output.out("Purge runs in the journal (" + platform::OneSeparatorPath(store.Folder()) +
             "), oldest first:\n");
  for (const Run& run : runs) {
    output.out("\n" + run.id + "\n");
    if (!run.status.ok()) {
      output.out("    can't be read: " + run.status.reason + "\n");
      continue;
    }
    if (run.start) {
      output.out("    started " + run.start->startTime + " in " +
                 platform::OneSeparatorPath(run.start->hostFolder) + "\n");
    } else {
      output.out("    its start is not in the journal\n");
    }
    output.out("    " + CommandText(run) + "\n");
    output.out("    " + UsersText(run.users) + ", " + EndText(run) + "\n");
    for (const std::string& line : PurgedUsersLines(run)) output.out(line + "\n");
    for (const j::UndoneEntry& undone : run.undone) output.out("    " + UndoneText(undone) + "\n");
    if (run.damaged > 0) {
      output.out("    the journal has " + std::to_string(run.damaged) +
                 " damaged stretch(es): their entries can't be restored\n");
    }
  }
}

using Json = nlohmann::ordered_json;

// What a dry run of the whole run's restore finds now, which tells whether
// the run has been undone: every field holds what it held before the run
// (nothing to restore, no conflict, no error), or not, or, when files
// could not be read, nobody can tell (null).
Json UndoneJson(const Run& run) {
  platform::ReadOnlyEnv readOnly(platform::CurrentEnv());
  platform::ScopedEnv scoped(readOnly);
  undo::RestoreRequest request;
  request.dryRun = true;
  undo::RestoreOutcome outcome = undo::RestoreRun(run.journal, request);
  Json undone = nullptr;
  if (outcome.failures == 0) undone = outcome.restored == 0 && outcome.conflicts == 0;
  return {{"undone", undone},
          {"dryRun",
           {{"wouldRestore", outcome.restored},
            {"alreadyAsBefore", outcome.unchanged},
            {"conflicts", outcome.conflicts},
            {"skipped", outcome.skipped},
            {"errors", outcome.failures}}}};
}

Json RunJson(const Run& run) {
  Json item = {{"id", run.id}, {"file", run.name}, {"readable", run.status.ok()}};
  if (!run.status.ok()) {
    item["error"] = run.status.reason;
    return item;
  }
  Json users = Json::array();
  for (const j::FoundEntry& found : run.journal.entries) {
    if (const auto* user = std::get_if<j::UserEntry>(&found.entry)) {
      users.push_back(
          {{"userNumber", user->userNumber},
           {"handle", Utf8OfCp437(support::TrimTrailing(bbsfiles::Handle(user->record)))}});
    }
  }
  Json arguments = Json::array();
  if (run.start) arguments = run.start->arguments;
  item["startTime"] = run.start ? Json(run.start->startTime) : Json(nullptr);
  item["folder"] =
      run.start ? Json(platform::OneSeparatorPath(run.start->hostFolder)) : Json(nullptr);
  item["command"] = CommandText(run);
  item["arguments"] = arguments;
  item["usersPurged"] = users;
  item["ended"] = {{"normally", run.end && run.end->cause == 0},
                   {"text", EndText(run)},
                   {"exitCode", run.end ? Json(run.end->exitCode) : Json(nullptr)}};
  item["damagedStretches"] = run.damaged;
  item.update(UndoneJson(run));
  // What sifter-undo recorded of undoing it, beside the journal.
  Json records = Json::array();
  for (const j::UndoneEntry& undone : run.undone) {
    records.push_back(
        {{"time", undone.time},
         {"userNumber", undone.userNumber == 0 ? Json(nullptr) : Json(undone.userNumber)},
         {"forced", undone.forced != 0}});
  }
  item["undoRecords"] = records;
  return item;
}

void ListRunsJson(const std::vector<Run>& runs, platform::JournalStore& store,
                  const UndoOutput& output) {
  Json list = Json::array();
  for (const Run& run : runs) list.push_back(RunJson(run));
  Json document = {{"program", "sifter-undo"},
                   {"version", SIFTER_VERSION},
                   {"journal", platform::OneSeparatorPath(store.Folder())},
                   {"runs", list}};
  // A journal's texts are the host's bytes: any that are no UTF-8 become
  // U+FFFD rather than stopping the list. The document is ASCII alone
  // (\u escapes), so that no character of those texts acts on a terminal.
  output.out(document.dump(2, ' ', true, Json::error_handler_t::replace) + "\n");
}

// Whether the run was started in the current folder or took its
// SYSPATHS.CFG from there.
bool StartedHere(const Run& run) {
  if (!run.start) return false;
  std::string here = platform::HostWorkingFolder();
  // As the host compares names: on Windows "c:\dosbox\c\vbbs" is the folder
  // a run started in as C:\DOSBox\c\VBBS.
  return platform::SameHostPath(run.start->hostFolder, here) ||
         platform::SameHostPath(platform::HostFolderOf(run.start->sysPathsHostPath), here);
}

// The folder --at names, as a full host path: "." is the current folder, a
// relative path is taken from it; nullopt when it can't be made a plain
// one (platform::IsPlainHostPath: no "." or ".." steps).
std::optional<std::string> MovedFolder(const std::string& given) {
  std::string here = platform::HostWorkingFolder();
  std::string folder = given;
  if (given == ".") {
    folder = here;
  } else if (!platform::IsPlainHostPath(platform::OneSeparatorPath(given))) {
    if (here.empty()) return std::nullopt;
    folder = platform::HostPathIn(here, given);
  }
  folder = platform::OneSeparatorPath(folder);
  if (!platform::IsPlainHostPath(folder)) return std::nullopt;
  return folder;
}

// The run that RUN names: "last", an id, or a file name.
const Run* FindRun(const std::vector<Run>& runs, const std::string& wanted) {
  if (wanted == "last") {
    // Runs that purged nobody changed only the log, and runs undone are
    // done with: "last" twice walks back two runs.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      if (StartedHere(*it) && it->users > 0 && !it->WhollyUndone()) return &*it;
    }
    return nullptr;
  }
  for (const Run& run : runs) {
    if (run.id == wanted || run.name == wanted) return &run;
  }
  return nullptr;
}

// Deletes the run's journal and what sifter-undo recorded beside it.
platform::JournalStatus RemoveRun(platform::JournalStore& store, const Run& run) {
  platform::JournalStatus status = store.Remove(run.name);
  if (!status.ok()) return status;
  if (!run.undone.empty()) status = store.Remove(run.id + kUndoneSuffix);
  return status;
}

// Asked on a terminal first (--yes: not asked); a script whose standard
// input is no terminal is never held up by a question, and forgets as told.
int Forget(platform::JournalStore& store, const Run& run, const Command& command,
           const UndoOutput& output) {
  std::string journal = platform::HostPathIn(store.Folder(), run.name);
  if (!command.yes && output.confirm) {
    std::string question = "Forget run " + run.id + " for good (" + UsersText(run.users) +
                           ")? Its journal " + journal + " is deleted, and the run can't be " +
                           "undone any more. [y/N] ";
    if (!output.confirm(platform::ShownText(question))) {
      output.err("sifter-undo: run " + run.id + " is kept: nothing was deleted\n");
      return kUndoFailed;
    }
  }
  platform::JournalStatus status = RemoveRun(store, run);
  if (!status.ok()) {
    output.err("sifter-undo: can't delete " + platform::OneSeparatorPath(status.path) + ": " +
               status.reason + "\n");
    return kUndoFailed;
  }
  output.out("Forgot run " + run.id + ": its journal " + journal + " is deleted.\n");
  return kUndoDone;
}

// Deletes the journals of the runs started before the limit the command
// gives. A run whose start can't be told is kept.
int ForgetBefore(platform::JournalStore& store, const std::vector<Run>& runs,
                 const Command& command, const UndoOutput& output) {
  std::optional<std::string> limit =
      ForgetLimit(command.forgetBefore, platform::ReadLocalDate(), platform::ReadLocalTime());
  if (!limit) {
    output.err("sifter-undo: --forget-before takes a date (YYYY-MM-DD) or a number of days, not " +
               command.forgetBefore + "\n" + UndoHelp().usage);
    return kUndoFailed;
  }
  std::vector<std::string> forgotten;
  int code = kUndoDone;
  for (const Run& run : runs) {
    std::string started = run.StartTime();
    if (started.empty() || !(started < *limit)) continue;
    if (!command.dryRun) {
      platform::JournalStatus status = RemoveRun(store, run);
      if (!status.ok()) {
        output.err("sifter-undo: can't delete " + platform::OneSeparatorPath(status.path) + ": " +
                   status.reason + "\n");
        code = kUndoFailed;
        continue;
      }
    }
    forgotten.push_back(run.id);
  }
  if (forgotten.empty()) {
    output.out("No run in the journal (" + platform::OneSeparatorPath(store.Folder()) +
               ") was started before " + *limit + ".\n");
    return code;
  }
  output.out(std::string(command.dryRun ? "Would forget " : "Forgot ") +
             std::to_string(forgotten.size()) + (forgotten.size() == 1 ? " run" : " runs") +
             " started before " + *limit + ", in the journal (" +
             platform::OneSeparatorPath(store.Folder()) + "):\n");
  for (const std::string& id : forgotten) output.out("    " + id + "\n");
  return code;
}

void ReportDamage(const Run& run, const UndoOutput& output) {
  for (const j::Damage& damage : run.journal.damage) {
    // Both ends are inclusive: offset 100 and size 20 give "bytes 100 to 119".
    std::string where = "bytes " + std::to_string(damage.offset) + " to " +
                        std::to_string(damage.offset + damage.size - 1);
    if (damage.torn) {
      output.out("note: " + where +
                 " of the journal hold an entry whose write was cut short, before the change "
                 "it was to describe\n");
    } else {
      output.out("damaged: " + where + " of the journal hold no valid entry: skipped\n");
    }
  }
}

// The later runs, not undone, that changed what run changed: the runs to
// undo first, newest first (the order to undo them in). A later run that
// purged nobody changed only its log and is none of them.
std::vector<const Run*> RunsToUndoFirst(const std::vector<Run>& runs, const Run& run,
                                        const undo::ChangedFiles& files) {
  std::vector<const Run*> first;
  for (const Run& later : runs) {
    if (&later == &run || !later.status.ok() || later.WhollyUndone() || later.users == 0) continue;
    if (!(OrderOf(run) < OrderOf(later))) continue;
    undo::ChangedFiles theirs = undo::FilesChangedBy(later.journal);
    bool shared = std::any_of(theirs.records.begin(), theirs.records.end(),
                              [&](const std::string& file) { return files.records.count(file); });
    if (shared) first.insert(first.begin(), &later);
  }
  return first;
}

// The newest later run, not undone, that replaced run's log since; nullptr
// when none did.
const Run* LogReplacedBy(const std::vector<Run>& runs, const Run& run,
                         const undo::ChangedFiles& files) {
  const Run* newest = nullptr;
  if (files.log.empty()) return nullptr;
  for (const Run& later : runs) {
    if (&later == &run || !later.status.ok() || later.WhollyUndone()) continue;
    if (!(OrderOf(run) < OrderOf(later))) continue;
    if (undo::FilesChangedBy(later.journal).log != files.log) continue;
    if (newest == nullptr || OrderOf(*newest) < OrderOf(later)) newest = &later;
  }
  return newest;
}

// Records beside the run's journal that it was put back (whole, or one
// user): what the list shows and "last" and the order of undoing go by.
platform::JournalStatus RecordUndone(platform::JournalStore& store, const Run& run,
                                     const Command& command) {
  j::UndoneEntry undone;
  undone.time = StartTimeText(platform::ReadLocalDate(), platform::ReadLocalTime());
  undone.userNumber = command.user.value_or(0);
  undone.forced = command.force ? 1 : 0;
  std::string bytes = j::EncodeEntry(undone);
  return store.AppendToFile(run.id + kUndoneSuffix, bytes.data(), bytes.size());
}

// Whether the run purged the user: its journal holds an entry of the user
// (the record's, or, when damage took that, one of its mail or votes).
bool Purged(const Run& run, int32_t userNumber) {
  return std::any_of(run.journal.entries.begin(), run.journal.entries.end(),
                     [&](const j::FoundEntry& found) {
                       const j::Entry& e = found.entry;
                       if (const auto* user = std::get_if<j::UserEntry>(&e)) {
                         return user->userNumber == userNumber;
                       }
                       if (const auto* mail = std::get_if<j::MailEntry>(&e)) {
                         return mail->userNumber == userNumber;
                       }
                       const auto* vote = std::get_if<j::VoteEntry>(&e);
                       return vote != nullptr && vote->userNumber == userNumber;
                     });
}

// moved: where the BBS is now (--at), "" when it stayed.
int Restore(platform::JournalStore& store, const std::vector<Run>& runs, const Run& run,
            const Command& command, const std::string& moved, const UndoOutput& output) {
  if (command.user && !Purged(run, *command.user)) {
    output.err("sifter-undo: run " + run.id + " purged no user " + std::to_string(*command.user) +
               ": nothing was restored (sifter-undo lists the users it purged)\n");
    return kUndoFailed;
  }
  std::string folder = run.start ? platform::OneSeparatorPath(run.start->hostFolder) : "?";
  if (!moved.empty()) folder += " (now " + moved + ")";
  output.out("Run " + run.id + (run.start ? ", started " + run.start->startTime : "") + " in " +
             folder + ": " + UsersText(run.users) + ", " + EndText(run) + ".\n");
  if (command.dryRun) output.out("Dry run: nothing is changed.\n");
  ReportDamage(run, output);

  undo::ChangedFiles files = undo::FilesChangedBy(run.journal);
  std::vector<const Run*> first = RunsToUndoFirst(runs, run, files);
  if (!first.empty() && !command.force) {
    for (const Run* later : first) {
      output.err("sifter-undo: run " + later->id +
                 (later->start ? ", started " + later->start->startTime + "," : "") +
                 " changed the same files after run " + run.id +
                 " and is not undone: undo it "
                 "first (sifter-undo " +
                 later->id + ")\n");
    }
    output.err("sifter-undo: nothing of run " + run.id +
               " was restored (--force restores it anyway, with the later runs' changes kept "
               "as conflicts)\n");
    return kUndoFailed;
  }
  for (const Run* later : first) {
    output.out("note: run " + later->id +
               " changed the same files after this one and is not "
               "undone (--force)\n");
  }

  undo::RestoreRequest request;
  request.dryRun = command.dryRun;
  request.user = command.user;
  request.force = command.force;
  request.runName = run.id;
  if (const Run* replaced = LogReplacedBy(runs, run, files)) request.logReplacedBy = replaced->id;
  // Nothing is restored beside a DOSBox that holds the files: it would
  // write its old copy back over the restore.
  if (auto stop =
          undo::NeighbourBeforeRestore(undo::FilesTheRestoreChanges(run.journal, request))) {
    std::string text = "sifter-undo: " + console::NeighbourHolding(*stop) + "\n";
    for (const std::string& line : console::NeighbourAdvice(*stop)) text += line + "\n";
    output.err(text);
    return console::kNeighbourExitCode;
  }
  undo::RestoreOutcome outcome;
  if (command.dryRun) {
    // Whatever the steps ask for, a read-only file layer writes nothing.
    platform::ReadOnlyEnv readOnly(platform::CurrentEnv());
    platform::ScopedEnv scoped(readOnly);
    outcome = undo::RestoreRun(run.journal, request);
  } else {
    // What the restore writes, read back after it: a write another program
    // undid is a conflict, not a restore.
    platform::WriteRecorder written(platform::CurrentEnv());
    {
      platform::ScopedEnv scoped(written);
      outcome = undo::RestoreRun(run.journal, request);
    }
    undo::ReadBackRestore(written, outcome);
  }
  for (const std::string& line : outcome.lines) output.out(line + "\n");
  output.out(std::string(command.dryRun ? "Would restore " : "Restored ") +
             std::to_string(outcome.restored) + " field(s) and file(s) of " +
             std::to_string(outcome.users) + (outcome.users == 1 ? " user" : " users") + "; " +
             std::to_string(outcome.unchanged) + " already as before; " +
             std::to_string(outcome.conflicts) + " conflict(s) kept; " +
             std::to_string(outcome.skipped) + " skipped; " + std::to_string(outcome.failures) +
             " error(s).\n");
  if (outcome.failures > 0) return kUndoFailed;
  // Put back as far as it can be: what is left are later changes, kept.
  if (!command.dryRun && (command.user || !run.WhollyUndone())) {
    platform::JournalStatus recorded = RecordUndone(store, run, command);
    if (!recorded.ok()) {
      output.err("sifter-undo: can't record that run " + run.id + " is undone, in " +
                 platform::OneSeparatorPath(recorded.path) + ": " + recorded.reason + "\n");
      return kUndoFailed;
    }
  }
  int code = kUndoDone;
  if (outcome.conflicts > 0) code += kUndoConflicts;
  if (run.damaged > 0 || outcome.skipped > 0) code += kUndoDamaged;
  return code;
}

}  // namespace

int RunUndo(const std::vector<std::string>& args, platform::JournalStore* store,
            const UndoOutput& shownOutput) {
  // Every line names host paths, folder texts or journal texts, which may
  // hold any byte: none reaches the terminal as a control byte.
  const UndoOutput output{
      [&](const std::string& text) { shownOutput.out(platform::ShownLines(text)); },
      [&](const std::string& text) { shownOutput.err(platform::ShownLines(text)); },
      shownOutput.confirm};
  std::string error;
  std::optional<Command> command = ParseCommand(args, &error);
  if (!command) {
    output.err("sifter-undo: " + error + "\n" + UndoHelp().usage);
    return kUndoFailed;
  }
  if (store == nullptr) {
    output.err("sifter-undo: the journal is turned off (SIFTER_JOURNAL=off)\n");
    return kUndoFailed;
  }
  std::vector<Run> runs;
  if (!ReadRuns(*store, output, &runs)) return kUndoFailed;
  if (command->kind == Command::Kind::kList) {
    if (command->json) {
      ListRunsJson(runs, *store, output);
    } else {
      ListRuns(runs, *store, output);
    }
    return kUndoDone;
  }
  if (command->kind == Command::Kind::kForgetBefore) {
    return ForgetBefore(*store, runs, *command, output);
  }
  const Run* run = FindRun(runs, command->run);
  if (run == nullptr) {
    bool anyHere = std::any_of(runs.begin(), runs.end(), StartedHere);
    output.err(command->run != "last"
                   ? "sifter-undo: no run " + command->run + " in the journal (" +
                         platform::OneSeparatorPath(store->Folder()) + ")\n"
               : anyHere ? "sifter-undo: every run started in this folder that purged somebody "
                           "is undone already (sifter-undo lists them)\n"
                         : "sifter-undo: no run in the journal was started in this folder\n");
    return kUndoFailed;
  }
  if (command->kind == Command::Kind::kForget) return Forget(*store, *run, *command, output);
  if (!run->status.ok()) {
    output.err("sifter-undo: can't read the journal " +
               platform::OneSeparatorPath(run->status.path) + ": " + run->status.reason + "\n");
    return kUndoFailed;
  }
  if (command->at.empty()) return Restore(*store, runs, *run, *command, "", output);
  std::optional<std::string> folder = MovedFolder(command->at);
  if (!folder) {
    output.err("sifter-undo: --at " + command->at +
               ": give the folder the BBS was moved to as a full path, or . for this one\n");
    return kUndoFailed;
  }
  // The run as if it had run at the new place: every file is reached there,
  // under the rules for any journaled path.
  std::string why;
  std::optional<j::DecodedJournal> journal = undo::MovedRun(run->journal, *folder, &why);
  if (!journal) {
    output.err("sifter-undo: --at " + *folder + ": " + why + "\n");
    return kUndoFailed;
  }
  Run movedRun = *run;
  movedRun.journal = std::move(*journal);
  return Restore(*store, runs, movedRun, *command, *folder, output);
}

}  // namespace app
