// sifter-preview's way with a candidate: count it and purge nothing, the
// dry run beside PurgingHandler. Nothing is logged and nobody is asked.
#pragma once

#include <cstdint>

#include "purge/candidate_handler.h"

namespace purge {

class CountingHandler : public CandidateHandler {
 public:
  // The column header on the screen only.
  void StartList(const std::string& userFilePath, int32_t userCount) override;
  // Counts the candidate; the answer is no, given at once.
  Answer Confirm(int32_t userNumber, const bbsfiles::UserRecord& user) override;
  // Never called, as Confirm never says yes.
  void Purge(int32_t userNumber, bbsfiles::UserRecord& user,
             bbsfiles::RecordFile& userFile) override;
  void FinishList() override {}

  int32_t records() const { return records_; }    // the user file's record count
  int32_t selected() const { return selected_; }  // candidates listed

 private:
  int32_t records_ = 0;
  int32_t selected_ = 0;
};

}  // namespace purge
