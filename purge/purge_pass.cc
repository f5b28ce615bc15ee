#include "purge/purge_pass.h"

#include <string>

#include "bbsfiles/find_file.h"
#include "bbsfiles/record_file.h"
#include "console/prompt.h"
#include "console/report.h"
#include "console/stop_messages.h"
#include "support/clock_seconds.h"

namespace purge {

namespace {
constexpr int32_t kSecondsPerDay = 86400;

// The cut-off of the days test: now minus the days, with the 32-bit
// wrap-around of the BBS's own arithmetic (a day count of 24856 or more
// wraps the product).
int32_t NotCalledCutOff(int32_t days) {
  uint32_t back = static_cast<uint32_t>(days) * static_cast<uint32_t>(kSecondsPerDay);
  return static_cast<int32_t>(static_cast<uint32_t>(support::ClockSeconds()) - back);
}

// A ratio of two 32-bit counts in extended precision, compared with the
// float limit's exact value.
bool RatioAtMost(int32_t dividend, int32_t divisor, float limit) {
  long double ratio = static_cast<long double>(dividend) / static_cast<long double>(divisor);
  return ratio <= static_cast<long double>(limit);
}

bool HasAnyFlag(const bbsfiles::UserRecord& user, const std::string& letters) {
  std::string flags = bbsfiles::Flags(user);
  bool match = false;
  for (char letter : letters) {
    if (flags.find(letter) != std::string::npos) match = true;
  }
  return match;
}

// The user file as found through the current directory, then dataDir,
// exactly as FindFile built the name.
std::string FindUserFile(const bbsfiles::SystemPaths& paths) {
  std::string found = bbsfiles::FindFile("USERFILE.DAT", bbsfiles::DataDirText(paths));
  if (found.empty()) console::StopWithoutUserFile();
  return found;
}
}  // namespace

bool IsPurgeCandidate(const bbsfiles::UserRecord& user, const PurgeOptions& options) {
  int16_t level = bbsfiles::SecurityLevel(user);
  if (level > options.maxSec || level < options.minSec) return false;
  int32_t uploadK = bbsfiles::UploadK(user);
  int32_t downloadK = bbsfiles::DownloadK(user);
  int32_t callCount = bbsfiles::CallCount(user);
  // Every test is made, also after a match: the days test reads the clock
  // for every record in range.
  bool match = false;
  if (uploadK <= options.uploadKLimit) match = true;
  if (downloadK >= options.downloadKLimit) match = true;
  if (options.notCalledDays >= 0 &&
      NotCalledCutOff(options.notCalledDays) >= bbsfiles::LastCallTime(user)) {
    match = true;
  }
  if (callCount > 0 && RatioAtMost(bbsfiles::PostCount(user), callCount, options.postCallRatio)) {
    match = true;
  }
  if (downloadK > 0 && RatioAtMost(uploadK, downloadK, options.upDownRatio)) match = true;
  if (HasAnyFlag(user, options.flagLetters)) match = true;
  return match;
}

void RunPurgePass(const bbsfiles::SystemPaths& paths, const PurgeOptions& options,
                  CandidateHandler& handler) {
  std::string found = FindUserFile(paths);
  bbsfiles::RecordFile userFile{bbsfiles::FileRole::kUserFile};
  userFile.Open(bbsfiles::ExpandPath(found), bbsfiles::user::kSize);
  int32_t userCount = userFile.RecordCount();
  handler.StartList(userCount);
  bbsfiles::UserRecord user;
  for (int32_t index = 0; index < userCount; ++index) {
    int32_t userNumber = index + 1;
    userFile.ReadRecord(index, user.bytes.data());
    if (!IsPurgeCandidate(user, options)) continue;
    console::ShowCandidateLine(userNumber, user);
    CandidateHandler::Answer answer = handler.Confirm(userNumber, user);
    // The cursor's shape for the list, whether the candidate was asked
    // about or not and whatever the answer.
    console::SetCursorShape(5, 6, 7);
    if (answer.purge) handler.Purge(userNumber, user, userFile);
  }
  userFile.Close();
  handler.FinishList();
}

}  // namespace purge
