// sifter's way with a candidate: with /PROMPT, ask the operator and mark
// the confirmed line; log the purged user's line, then purge it in place;
// after the pass, remove the user index.
#pragma once

#include "bbsfiles/records.h"
#include "purge/candidate_handler.h"

namespace purge {

class PurgingHandler : public CandidateHandler {
 public:
  // paths names the files to change; prompt is the /PROMPT option.
  PurgingHandler(const bbsfiles::SystemPaths& paths, bool prompt)
      : paths_(paths), prompt_(prompt) {}

  // The column header on the screen and in the log.
  void StartList(int32_t userCount) override;
  // With /PROMPT: "Delete this user?" below the candidate's line, the
  // question's row cleared afterwards; without it, yes at once.
  Answer Confirm(int32_t userNumber, const bbsfiles::UserRecord& user) override;
  // The check mark (with /PROMPT), the log line handed to the host, then
  // the purge actions (PurgeUser).
  void Purge(int32_t userNumber, bbsfiles::UserRecord& user,
             bbsfiles::RecordFile& userFile) override;
  // RemoveUserIndex.
  void FinishList() override;

 private:
  bbsfiles::SystemPaths paths_;
  bool prompt_;
};

}  // namespace purge
