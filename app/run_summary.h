// What sifter tells the sysop on standard error at a run's end, once the
// terminal is handed back: how many users it purged, the user a stop or a
// break left half purged, and the way back (the sifter-undo command that
// puts the run back, or that no journal was kept). The screen and the log
// are the designed ones and carry none of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/record_file.h"
#include "bbsfiles/records.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/write_recorder.h"
#include "purge/candidate_handler.h"

namespace app {

// A user whose purge a stop cut short after some of its changes were made.
struct HalfPurged {
  int32_t userNumber = 0;
  std::string handle;  // as read before the purge, trailing blanks removed (code page 437)
};

struct RunSummary {
  int32_t purged = 0;  // users whose purge went to its end
  std::optional<HalfPurged> halfPurged;
  std::string runName;  // the journal's run as sifter-undo names it; "" with no journal
};

// How the command that undoes a run is written for the host's shell: the
// program as the shell finds it (platform::HostProgramCommand), the
// journal's setting a pasted command must carry (platform::
// HostJournalSetting, "" when unset) and the shell (platform::
// HostCommandShell).
struct UndoCommandPlace {
  std::string program = "sifter-undo";
  std::string journal;
  platform::HostShell shell = platform::HostShell::kPosix;
};

// The place of this host and process.
UndoCommandPlace HostUndoCommandPlace();

// sifter-undo with the one argument run, as it is pasted into place's
// shell: "sifter-undo 20270102-174352"; with a journal setting
// "SIFTER_JOURNAL=/srv/j sifter-undo last" (POSIX) or
// "set "SIFTER_JOURNAL=C:\j" && sifter-undo last" (the command prompt).
std::string UndoCommand(const std::string& run, const UndoCommandPlace& place);

// The lines for the run's end (without "sifter: ", which the hints add),
// ending as ending says (nullopt: normally).
//
// A run that went to its end (normally, or with changes that did not stay)
// says how many users it purged and, when it purged any, the command that
// undoes it by its name, or that it can't be undone without a journal. A
// stop or a break says so only when it came after a purge began: how many
// were purged before it, the user it left half purged, and that
// "sifter-undo last" from this folder puts the run back (the run's journal
// may have lost its end, and "last" finds it all the same). The stop beside
// a DOSBox says what it leaves in its own lines, and gets none here.
std::vector<std::string> SummaryLines(const RunSummary& summary,
                                      const std::optional<platform::RunEnded>& ending,
                                      const UndoCommandPlace& place);

// The run's handler that keeps summary: hands every call on to inner, and
// counts each purge that returns; a purge that a stop or a break leaves
// after it changed something (a write that written recorded, or the
// user's record blanked for writing) leaves its user in halfPurged.
class SummarizingHandler : public purge::CandidateHandler {
 public:
  SummarizingHandler(purge::CandidateHandler& inner, const platform::WriteRecorder& written,
                     RunSummary& summary)
      : inner_(inner), written_(written), summary_(summary) {}

  void StartList(const std::string& userFilePath, int32_t userCount) override {
    inner_.StartList(userFilePath, userCount);
  }
  Answer Confirm(int32_t userNumber, const bbsfiles::UserRecord& user) override {
    return inner_.Confirm(userNumber, user);
  }
  void Purge(int32_t userNumber, bbsfiles::UserRecord& user,
             bbsfiles::RecordFile& userFile) override;
  void FinishList() override { inner_.FinishList(); }

 private:
  purge::CandidateHandler& inner_;
  const platform::WriteRecorder& written_;
  RunSummary& summary_;
};

}  // namespace app
