// What the purge pass does with the candidates it finds.
//
// There is one walk over the user file (RunPurgePass): it reads the
// records, selects the candidates, lists each one on the screen and hands it
// to a handler, which decides about it and acts. sifter purges through a
// PurgingHandler; sifter-preview counts through a CountingHandler, which
// never purges. The pass calls, in this order:
//
//   StartList     once, when the user file has been opened and counted;
//   Confirm       for each candidate, once its line is on the screen;
//   Purge         after Confirm, when it answered yes;
//   FinishList    once, when the user file has been closed.
//
// Each may end the run (a stop, the run-time error stop, the break). More
// that is to happen for every candidate, or before each purge (a journal
// entry, say), belongs in a handler, or in one that wraps another; the walk
// stays as it is.
#pragma once

#include <cstdint>
#include <string>

#include "bbsfiles/record_file.h"
#include "bbsfiles/records.h"

namespace purge {

class CandidateHandler {
 public:
  virtual ~CandidateHandler() = default;

  // The user file, opened as userFilePath, holds userCount records. Shows
  // the column header and opens the list window.
  virtual void StartList(const std::string& userFilePath, int32_t userCount) = 0;

  struct Answer {
    bool purge = false;   // yes: Purge follows
    bool waited = false;  // the operator was asked, so time has passed
  };
  // Decides about the candidate whose line was just written, user holding
  // its record as just read. When the answer took a wait, the pass reads
  // the records after it afresh: the BBS may have changed them meanwhile.
  virtual Answer Confirm(int32_t userNumber, const bbsfiles::UserRecord& user) = 0;

  // Purges the confirmed candidate. user holds its record as just read; the
  // purge changes it and writes it back through userFile, the user file the
  // pass keeps open.
  virtual void Purge(int32_t userNumber, bbsfiles::UserRecord& user,
                     bbsfiles::RecordFile& userFile) = 0;

  // The pass has visited every record and closed the user file.
  virtual void FinishList() = 0;
};

}  // namespace purge
