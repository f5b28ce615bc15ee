/*
 * Turns what a run did into its closing lines. SummarizingHandler fills a RunSummary through a
 * reference while the purges run, SummaryLines then picks the wording by how the run ended, and
 * UndoCommand writes the command those lines quote. The summary must be complete before
 * SummaryLines reads it, since the lines are plain copies of its state at that moment.
 */
#include "app/run_summary.h"

#include "app/cp437_text.h"
#include "app/shell_words.h"
#include "support/text.h"

namespace app {

namespace {

std::string UsersText(int32_t count) {
  if (count == 0) return "no users";
  return support::IntText(count) + (count == 1 ? " user" : " users");
}

std::string HalfPurgedText(const HalfPurged& user) {
  std::string text = "user " + support::IntText(user.userNumber);
  // The handle is held in code page 437 and converted only here, for output; an empty one leaves
  // just the number, as in "user 12 half purged".
  if (!user.handle.empty()) text += " (" + Utf8OfCp437(user.handle) + ")";
  return text + " half purged";
}

std::string StopText(platform::EndCause cause) {
  return cause == platform::EndCause::kBreak ? "the break" : "the stop";
}

const char kNoJournal[] = "this run can't be undone: the journal is off (SIFTER_JOURNAL=off)";

// A run that went to its end.
std::vector<std::string> EndedLines(const RunSummary& summary, const UndoCommandPlace& place) {
  std::vector<std::string> lines = {"purged " + UsersText(summary.purged)};
  // With nothing purged there is nothing to put back, so neither the command nor the journal
  // notice follows.
  if (summary.purged == 0) return lines;
  lines.push_back(summary.runName.empty()
                      ? kNoJournal
                      : "to put them back: " + UndoCommand(summary.runName, place));
  return lines;
}

// A run that a stop or a break cut short.
std::vector<std::string> StoppedLines(const RunSummary& summary, platform::EndCause cause,
                                      const UndoCommandPlace& place) {
  // A half purged user is reason enough to speak: with a count of 0 the line reads "purged no
  // users before the stop, and left user 12 half purged".
  if (summary.purged == 0 && !summary.halfPurged) return {};
  std::string what = "purged " + UsersText(summary.purged) + " before " + StopText(cause);
  if (summary.halfPurged) what += ", and left " + HalfPurgedText(*summary.halfPurged);
  return {what, summary.runName.empty()
                    ? kNoJournal
                    : "to put the run back: " + UndoCommand("last", place) + " (from this folder)"};
}

}  // namespace

UndoCommandPlace HostUndoCommandPlace() {
  return {platform::HostProgramCommand("sifter-undo"), platform::HostJournalSetting(),
          platform::HostCommandShell()};
}

std::string UndoCommand(const std::string& run, const UndoCommandPlace& place) {
  bool cmd = place.shell == platform::HostShell::kWindowsCmd;
  std::string command;
  if (!place.journal.empty()) {
    // In quotes whole: the command prompt's set keeps a blank before "&&".
    command = cmd ? "set \"SIFTER_JOURNAL=" + place.journal + "\" && "
                  : "SIFTER_JOURNAL=" + ShellWord(place.journal, place.shell) + " ";
  }
  return command + ShellWord(place.program, place.shell) + " " + ShellWord(run, place.shell);
}

std::vector<std::string> SummaryLines(const RunSummary& summary,
                                      const std::optional<platform::RunEnded>& ending,
                                      const UndoCommandPlace& place) {
  if (!ending || ending->cause == platform::EndCause::kNotKept) return EndedLines(summary, place);
  if (ending->cause == platform::EndCause::kNeighbour) return {};
  return StoppedLines(summary, ending->cause, place);
}

void SummarizingHandler::Purge(int32_t userNumber, bbsfiles::UserRecord& user,
                               bbsfiles::RecordFile& userFile) {
  // Copied first because the purge changes user in place, and the handle must still be readable
  // afterwards.
  const bbsfiles::UserRecord asRead = user;
  // The recorder can already hold earlier writes, so only growth counts: 7 before and 9 after
  // means this purge wrote.
  const size_t writesBefore = written_.writes().size();
  try {
    inner_.Purge(userNumber, user, userFile);
  } catch (const platform::RunEnded&) {
    // The purge blanks the record in user just before writing it, the
    // first of the user's files it changes.
    if (written_.writes().size() > writesBefore || user.bytes != asRead.bytes) {
      summary_.halfPurged = HalfPurged{userNumber, support::TrimTrailing(bbsfiles::Handle(asRead))};
    }
    // Passed on so that the run still ends; it also skips the count below, so a half purged user
    // is not counted as purged.
    throw;
  }
  ++summary_.purged;
}

}  // namespace app
