#include "purge/counting_handler.h"

#include "console/report.h"

namespace purge {

void CountingHandler::StartList(const std::string&, int32_t userCount) {
  records_ = userCount;
  console::ShowColumnHeaderOnScreen();
}

CandidateHandler::Answer CountingHandler::Confirm(int32_t userNumber,
                                                  const bbsfiles::UserRecord& user) {
  ++selected_;
  if (listed_) {
    // The pass found the user a candidate a moment ago: its rules find the
    // same now (only the days test depends on the time, and a later clock
    // only moves its cut-off on).
    std::optional<RuleMatches> why = MatchRules(user, options_);
    listed_(userNumber, user, why.value_or(RuleMatches{}));
  }
  return {};
}

void CountingHandler::Purge(int32_t, bbsfiles::UserRecord&, bbsfiles::RecordFile&) {}

}  // namespace purge
