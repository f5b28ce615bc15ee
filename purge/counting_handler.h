// sifter-preview's way with a candidate: count it and purge nothing, the
// dry run beside PurgingHandler. Nothing is logged and nobody is asked.
#pragma once

#include <cstdint>
#include <functional>

#include "purge/candidate_handler.h"
#include "purge/purge_options.h"
#include "purge/purge_pass.h"

namespace purge {

class CountingHandler : public CandidateHandler {
 public:
  // Called for each candidate once its line is on the screen, with its
  // record as just read and what the pass's rules (MatchRules with the
  // pass's options) find for it now.
  using Listed = std::function<void(int32_t userNumber, const bbsfiles::UserRecord& user,
                                    const RuleMatches& why)>;

  CountingHandler() = default;
  CountingHandler(const PurgeOptions& options, Listed listed)
      : options_(options), listed_(std::move(listed)) {}

  // The column header on the screen only.
  void StartList(const std::string& userFilePath, int32_t userCount) override;
  // Counts the candidate and tells listed about it; the answer is no, given
  // at once.
  Answer Confirm(int32_t userNumber, const bbsfiles::UserRecord& user) override;
  // Never called, as Confirm never says yes.
  void Purge(int32_t userNumber, bbsfiles::UserRecord& user,
             bbsfiles::RecordFile& userFile) override;
  void FinishList() override {}

  int32_t records() const { return records_; }    // the user file's record count
  int32_t selected() const { return selected_; }  // candidates listed

 private:
  PurgeOptions options_;
  Listed listed_;
  int32_t records_ = 0;
  int32_t selected_ = 0;
};

}  // namespace purge
