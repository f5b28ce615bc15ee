// sifter-undo: lists the purge runs the journal holds, puts a run back,
// and forgets a run for good.
//
//   sifter-undo [--json]             lists the runs, oldest first (--json:
//                                    as a JSON document, with whether each
//                                    run is undone, found by a dry run)
//   sifter-undo RUN [--user N] [--dry-run] [--at FOLDER]
//                                    restores the run (or one user of it;
//                                    --at: of a BBS moved to FOLDER since)
//   sifter-undo --forget RUN [--yes] deletes the run's journal (asked
//                                    first on a terminal, unless --yes)
//   sifter-undo --help | -h | /? | --version
//
// The help words, alone on the command line, are answered before RunUndo
// (app::AnswerHelpRequest with UndoHelp(), app/program_help.h); among other
// words RunUndo takes one for a usage error.
//
// RUN is a run as the list names it, or "last": the newest run that was
// started in the current folder or took its SYSPATHS.CFG from there.
//
// Exit codes: 0 everything restored (or nothing was left to restore; a
// list or a forget that worked); 1 a usage error, or a journal or file that
// could not be read or written; otherwise the sum of 2 (changes made since
// the run were kept: conflicts) and 4 (damaged journal entries were
// skipped).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/journal_store.h"

namespace app {

constexpr int kUndoDone = 0;
constexpr int kUndoFailed = 1;
constexpr int kUndoConflicts = 2;
constexpr int kUndoDamaged = 4;

// Where sifter-undo writes: its report (out) and its complaints (err).
// RunUndo hands them text of whole lines whose control bytes are shown
// visibly (platform::ShownLines).
struct UndoOutput {
  std::function<void(const std::string&)> out;
  std::function<void(const std::string&)> err;
  // Asks the sysop the question (a line of text without its end) and
  // says whether to go on: the answer was yes, or there is nobody to ask (no
  // terminal), and nothing waited for an answer. Empty: nobody to ask.
  std::function<bool(const std::string&)> confirm;
};

// Runs sifter-undo on its arguments (without the program name) with the
// journal store (nullptr: the journal is turned off) and the Env in use for
// the BBS's files; returns the exit code.
int RunUndo(const std::vector<std::string>& args, platform::JournalStore* store,
            const UndoOutput& output);

}  // namespace app
