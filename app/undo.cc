#include "app/undo.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/cp437_text.h"
#include "app/program_help.h"
#include "app/shell_words.h"
#include "bbsfiles/runtime_error.h"
#include "journal/entries.h"
#include "platform/env.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/read_only_env.h"
#include "support/text.h"
#include "undo/restore.h"

#ifndef SIFTER_VERSION
#error "SIFTER_VERSION must name the project's version"
#endif

namespace app {

namespace {

namespace j = journal;

constexpr const char* kSuffix = ".journal";

struct Command {
  enum class Kind { kList, kRestore, kForget } kind = Kind::kList;
  std::string run;
  std::optional<int32_t> user;
  bool dryRun = false;
  bool json = false;  // the list as a JSON document
};

// A whole decimal user number from 1 up.
std::optional<int32_t> ParseUserNumber(const std::string& text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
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
    } else if (arg == "--json") {
      command.json = true;
    } else if (arg == "--forget") {
      forget = true;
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
  if (command.json && (!runs.empty() || forget || command.user || command.dryRun)) {
    *error = "--json goes with the list alone";
    return std::nullopt;
  }
  if (runs.empty()) {
    if (forget || command.user || command.dryRun) {
      *error = "which run? (sifter-undo without arguments lists them)";
      return std::nullopt;
    }
    return command;
  }
  command.run = runs[0];
  if (forget && (command.user || command.dryRun)) {
    *error = "--forget takes a run and nothing else";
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
  return {run.start ? run.start->startTime + " " + base : base, number};
}

Run ReadRun(platform::JournalStore& store, const std::string& name) {
  Run run;
  run.name = name;
  run.id = name.substr(0, name.size() - std::string(kSuffix).size());
  std::string bytes;
  run.status = store.Read(name, &bytes);
  if (!run.status.ok()) return run;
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
    output.err("sifter-undo: can't list the journal " + status.path + ": " + status.reason + "\n");
    return false;
  }
  for (const std::string& name : names) runs->push_back(ReadRun(store, name));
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

std::string UsersText(int users) {
  return std::to_string(users) + (users == 1 ? " user" : " users") + " purged";
}

void ListRuns(const std::vector<Run>& runs, platform::JournalStore& store,
              const UndoOutput& output) {
  if (runs.empty()) {
    output.out("No purge runs in the journal (" + store.Folder() + ").\n");
    return;
  }
  output.out("Purge runs in the journal (" + store.Folder() + "), oldest first:\n");
  for (const Run& run : runs) {
    output.out("\n" + run.id + "\n");
    if (!run.status.ok()) {
      output.out("    can't be read: " + run.status.reason + "\n");
      continue;
    }
    if (run.start) {
      output.out("    started " + run.start->startTime + " in " + run.start->hostFolder + "\n");
    } else {
      output.out("    its start is not in the journal\n");
    }
    output.out("    " + CommandText(run) + "\n");
    output.out("    " + UsersText(run.users) + ", " + EndText(run) + "\n");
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
  item["folder"] = run.start ? Json(run.start->hostFolder) : Json(nullptr);
  item["command"] = CommandText(run);
  item["arguments"] = arguments;
  item["usersPurged"] = users;
  item["ended"] = {{"normally", run.end && run.end->cause == 0},
                   {"text", EndText(run)},
                   {"exitCode", run.end ? Json(run.end->exitCode) : Json(nullptr)}};
  item["damagedStretches"] = run.damaged;
  item.update(UndoneJson(run));
  return item;
}

void ListRunsJson(const std::vector<Run>& runs, platform::JournalStore& store,
                  const UndoOutput& output) {
  Json list = Json::array();
  for (const Run& run : runs) list.push_back(RunJson(run));
  Json document = {{"program", "sifter-undo"},
                   {"version", SIFTER_VERSION},
                   {"journal", store.Folder()},
                   {"runs", list}};
  // A journal's texts are the host's bytes: any that are no UTF-8 become
  // U+FFFD rather than stopping the list.
  output.out(document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

// The run that RUN names: "last", an id, or a file name.
const Run* FindRun(const std::vector<Run>& runs, const std::string& wanted) {
  if (wanted == "last") {
    std::string here = platform::HostWorkingFolder();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      if (!it->start) continue;
      if (it->start->hostFolder == here ||
          platform::HostFolderOf(it->start->sysPathsHostPath) == here) {
        return &*it;
      }
    }
    return nullptr;
  }
  for (const Run& run : runs) {
    if (run.id == wanted || run.name == wanted) return &run;
  }
  return nullptr;
}

int Forget(platform::JournalStore& store, const Run& run, const UndoOutput& output) {
  platform::JournalStatus status = store.Remove(run.name);
  if (!status.ok()) {
    output.err("sifter-undo: can't delete " + status.path + ": " + status.reason + "\n");
    return kUndoFailed;
  }
  output.out("Forgot run " + run.id + ": its journal " + store.Folder() + "/" + run.name +
             " is deleted.\n");
  return kUndoDone;
}

void ReportDamage(const Run& run, const UndoOutput& output) {
  for (const j::Damage& damage : run.journal.damage) {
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

int Restore(const Run& run, const Command& command, const UndoOutput& output) {
  std::string folder = run.start ? run.start->hostFolder : "?";
  output.out("Run " + run.id + (run.start ? ", started " + run.start->startTime : "") + " in " +
             folder + ": " + UsersText(run.users) + ", " + EndText(run) + ".\n");
  if (command.dryRun) output.out("Dry run: nothing is changed.\n");
  ReportDamage(run, output);

  undo::RestoreRequest request;
  request.dryRun = command.dryRun;
  request.user = command.user;
  undo::RestoreOutcome outcome;
  if (command.dryRun) {
    // Whatever the steps ask for, a read-only file layer writes nothing.
    platform::ReadOnlyEnv readOnly(platform::CurrentEnv());
    platform::ScopedEnv scoped(readOnly);
    outcome = undo::RestoreRun(run.journal, request);
  } else {
    outcome = undo::RestoreRun(run.journal, request);
  }
  for (const std::string& line : outcome.lines) output.out(line + "\n");
  if (command.user && outcome.users == 0) {
    output.err("sifter-undo: run " + run.id + " purged no user " + std::to_string(*command.user) +
               "\n");
    return kUndoFailed;
  }
  output.out(std::string(command.dryRun ? "Would restore " : "Restored ") +
             std::to_string(outcome.restored) + " field(s) and file(s) of " +
             std::to_string(outcome.users) + (outcome.users == 1 ? " user" : " users") + "; " +
             std::to_string(outcome.unchanged) + " already as before; " +
             std::to_string(outcome.conflicts) + " conflict(s) kept; " +
             std::to_string(outcome.skipped) + " skipped; " + std::to_string(outcome.failures) +
             " error(s).\n");
  if (outcome.failures > 0) return kUndoFailed;
  int code = kUndoDone;
  if (outcome.conflicts > 0) code += kUndoConflicts;
  if (run.damaged > 0 || outcome.skipped > 0) code += kUndoDamaged;
  return code;
}

}  // namespace

int RunUndo(const std::vector<std::string>& args, platform::JournalStore* store,
            const UndoOutput& output) {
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
  const Run* run = FindRun(runs, command->run);
  if (run == nullptr) {
    output.err(command->run == "last"
                   ? "sifter-undo: no run in the journal was started in this folder\n"
                   : "sifter-undo: no run " + command->run + " in the journal (" + store->Folder() +
                         ")\n");
    return kUndoFailed;
  }
  if (command->kind == Command::Kind::kForget) return Forget(*store, *run, output);
  if (!run->status.ok()) {
    output.err("sifter-undo: can't read the journal " + run->status.path + ": " +
               run->status.reason + "\n");
    return kUndoFailed;
  }
  return Restore(*run, *command, output);
}

}  // namespace app
