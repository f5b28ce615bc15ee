// sifter's way with a candidate: with /PROMPT, ask the operator and mark
// the confirmed line; journal the purged user's record, log its line, then
// purge it in place; after the pass, remove the user index. Every change is
// preceded by its journal entry (journal/writer.h) when a journal is open.
#pragma once

#include <string>

#include "bbsfiles/records.h"
#include "purge/candidate_handler.h"

namespace purge {

class PurgingHandler : public CandidateHandler {
 public:
  // paths names the files to change; prompt is the /PROMPT option.
  PurgingHandler(const bbsfiles::SystemPaths& paths, bool prompt)
      : paths_(paths), prompt_(prompt) {}

  // The user file in the journal; the column header on the screen and in
  // the log.
  void StartList(const std::string& userFilePath, int32_t userCount) override;
  // With /PROMPT: "Delete this user?" below the candidate's line, the
  // question's row cleared afterwards; without it, yes at once.
  Answer Confirm(int32_t userNumber, const bbsfiles::UserRecord& user) override;
  // The user's record in the journal, the check mark (with /PROMPT), the
  // log line handed to the host, then the purge actions (PurgeUser).
  void Purge(int32_t userNumber, bbsfiles::UserRecord& user,
             bbsfiles::RecordFile& userFile) override;
  // The end of the pass in the journal, then RemoveUserIndex.
  void FinishList() override;

 private:
  bbsfiles::SystemPaths paths_;
  bool prompt_;
};

}  // namespace purge
