#include "purge/purge_pass.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "bbsfiles/file_check.h"
#include "bbsfiles/find_file.h"
#include "bbsfiles/record_block.h"
#include "bbsfiles/record_file.h"
#include "console/prompt.h"
#include "console/report.h"
#include "console/stop_messages.h"
#include "support/clock_seconds.h"
#include "support/extended.h"

namespace purge {

namespace {
constexpr int32_t kSecondsPerDay = 86400;

// The user file as found through the current directory, then dataDir,
// exactly as FindFile built the name.
std::string FindUserFile(const bbsfiles::SystemPaths& paths) {
  std::string found = bbsfiles::FindFile("USERFILE.DAT", bbsfiles::DataDirText(paths));
  if (found.empty()) {
    bbsfiles::HintAboutSearch("USERFILE.DAT", bbsfiles::DataDirText(paths));
    console::StopWithoutUserFile();
  }
  return found;
}
}  // namespace

support::Extended CountsRatio(int32_t dividend, int32_t divisor) {
  return support::Extended(dividend) / support::Extended(divisor);
}

// The float limit's exact value: neither side is rounded to 32 bits or to
// decimals first.
support::Extended RatioLimit(float limit) { return support::Extended(limit); }

bool RatioAtMost(const support::Extended& ratio, float limit) {
  return RatioAtMost(ratio, RatioLimit(limit));
}

bool PostCallRatioMatch(int32_t postCount, int32_t callCount, float postCallRatio) {
  return callCount > 0 && RatioAtMost(CountsRatio(postCount, callCount), postCallRatio);
}

bool UpDownRatioMatch(int32_t uploadK, int32_t downloadK, float upDownRatio) {
  return downloadK > 0 && RatioAtMost(CountsRatio(uploadK, downloadK), upDownRatio);
}

bool FlagMatch(std::string_view flags, char letter) {
  return flags.find(letter) != std::string_view::npos;
}

int64_t DaysSinceCall(int32_t clock, int32_t lastCallTime) {
  int64_t seconds = int64_t{clock} - lastCallTime;
  int64_t days = seconds / kSecondsPerDay;
  return seconds % kSecondsPerDay < 0 ? days - 1 : days;
}

std::optional<RuleMatches> MatchRules(const bbsfiles::UserRecord& user,
                                      const PurgeOptions& options) {
  if (!InSecurityRange(bbsfiles::SecurityLevel(user), options)) return std::nullopt;
  int32_t uploadK = bbsfiles::UploadK(user);
  int32_t downloadK = bbsfiles::DownloadK(user);
  // Every test is made, also after a match: the days test reads the clock
  // for every record in range.
  RuleMatches matches;
  matches.uploads = UploadsMatch(uploadK, options.uploadKLimit);
  matches.downloads = DownloadsMatch(downloadK, options.downloadKLimit);
  if (options.notCalledDays >= 0) {
    matches.clock = support::ClockSeconds();
    matches.notCalled =
        NotCalledMatch(*matches.clock, options.notCalledDays, bbsfiles::LastCallTime(user));
  }
  matches.postCallRatio = PostCallRatioMatch(bbsfiles::PostCount(user), bbsfiles::CallCount(user),
                                             options.postCallRatio);
  matches.upDownRatio = UpDownRatioMatch(uploadK, downloadK, options.upDownRatio);
  std::string flags = options.flagLetters.empty() ? std::string() : bbsfiles::Flags(user);
  for (char letter : options.flagLetters) {
    if (FlagMatch(flags, letter) && matches.flags.find(letter) == std::string::npos) {
      matches.flags += letter;
    }
  }
  return matches;
}

bool IsPurgeCandidate(const bbsfiles::UserRecord& user, const PurgeOptions& options) {
  std::optional<RuleMatches> matches = MatchRules(user, options);
  return matches && matches->Any();
}

namespace {

// Reads the candidate's record again by itself, so that what is shown,
// asked about and purged is the record as it is now, not as the block read
// found it: a record is never written from a copy older than the one just
// read. Returns whether the records after it must be read afresh: the
// answer took a wait, or the purge took the time of its writes.
bool TakeCandidate(bbsfiles::RecordFile& userFile, int32_t userNumber, const PurgeOptions& options,
                   CandidateHandler& handler, bbsfiles::UserRecord& user) {
  userFile.ReadRecord(userNumber - 1, user.bytes.data());
  if (!IsPurgeCandidate(user, options)) return false;  // changed meanwhile
  console::ShowCandidateLine(userNumber, user);
  CandidateHandler::Answer answer = handler.Confirm(userNumber, user);
  // The cursor's shape for the list, whether the candidate was asked about
  // or not and whatever the answer.
  console::SetCursorShape(5, 6, 7);
  if (answer.purge) handler.Purge(userNumber, user, userFile);
  return answer.waited || answer.purge;
}

// Reads records first .. end-1 in one go and walks them. Returns where the
// walk goes on: at end, or right after a candidate whose handling took
// time, where the rest is to be read afresh. Records that did not come (the
// file shrank) stop the run with 100 where reading the first of them alone
// would have, once the records before it are done.
int32_t WalkRecords(bbsfiles::RecordFile& userFile, int32_t first, int32_t end,
                    const PurgeOptions& options, CandidateHandler& handler, uint8_t* block) {
  int32_t got = bbsfiles::ReadRecordBlock(userFile, first, end - first, block);
  bbsfiles::UserRecord user;
  for (int32_t i = 0; i < got; ++i) {
    const uint8_t* record = block + static_cast<size_t>(i) * bbsfiles::user::kSize;
    std::copy(record, record + bbsfiles::user::kSize, user.bytes.begin());
    if (!IsPurgeCandidate(user, options)) continue;
    int32_t userNumber = first + i + 1;
    if (TakeCandidate(userFile, userNumber, options, handler, user)) return userNumber;
  }
  if (got < end - first) {
    bbsfiles::RuntimeErrorStop(100, bbsfiles::FileRole::kUserFile, bbsfiles::FileStep::kRead);
  }
  return end;
}

}  // namespace

void RunPurgePass(const bbsfiles::SystemPaths& paths, const PurgeOptions& options,
                  CandidateHandler& handler) {
  std::string found = FindUserFile(paths);
  bbsfiles::RecordFile userFile{bbsfiles::FileRole::kUserFile};
  std::string userFilePath = bbsfiles::ExpandPath(found);
  userFile.Open(userFilePath, bbsfiles::user::kSize);
  // The count taken at the open bounds the pass: records appended later
  // are not visited.
  int32_t userCount = userFile.RecordCount();
  handler.StartList(userFilePath, userCount);
  // Not cleared first: every byte looked at has just been read into it.
  auto block = std::make_unique_for_overwrite<uint8_t[]>(
      static_cast<size_t>(std::min(kUserBlockRecords, userCount)) * bbsfiles::user::kSize);
  // A block starts where the last walk stopped: after a candidate whose
  // handling took time, the next block is read from the record after it,
  // in one read.
  int32_t index = 0;
  while (index < userCount) {
    int32_t end = index + std::min(kUserBlockRecords, userCount - index);
    index = WalkRecords(userFile, index, end, options, handler, block.get());
  }
  userFile.Close();
  handler.FinishList();
}

}  // namespace purge
