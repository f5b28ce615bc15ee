/*
 * Keeps two tallies for a dry run; Confirm's value-initialised Answer has both flags false, so no
 * purge or reread follows.
 */
#include "purge/counting_handler.h"

#include "console/report.h"

namespace purge {

void CountingHandler::StartList(const std::string&, int32_t userCount) {
  records_ = userCount;
  console::ShowColumnHeaderOnScreen();
}

CandidateHandler::Answer CountingHandler::Confirm(int32_t, const bbsfiles::UserRecord&) {
  ++selected_;
  return {};
}

void CountingHandler::Purge(int32_t, bbsfiles::UserRecord&, bbsfiles::RecordFile&) {}

}  // namespace purge
