// The pass over the user file: every record in file order, the selection
// rules and the candidate list, with each candidate handed to a
// CandidateHandler (purge/candidate_handler.h) that decides and acts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bbsfiles/records.h"
#include "purge/candidate_handler.h"
#include "purge/purge_options.h"
#include "support/extended.h"

namespace purge {

// Records of the user file read per block while looking for candidates:
// 134 KiB. After each purge the rest of the block is read again, so a block
// much larger than the distance between candidates costs copying for
// nothing.
constexpr int32_t kUserBlockRecords = 128;

// Walks USERFILE.DAT (found through the current directory, then dataDir),
// lists every candidate of options and hands it to handler, then closes the
// file and tells handler so. Ends the run with the "USERFILE Not Found!"
// message, exit code 0, when there is no user file.
//
// The records are read kUserBlockRecords at a time to find the candidates;
// each candidate is read again by itself before it is shown and handed on.
// When the handler asked the operator or purged, the records after the
// candidate are read afresh (the next block starts there), so no record is
// judged from bytes older than the last thing the run waited for. Every outcome is that of reading
// one record at a time: the same records visited and changed, and on a failure the same error
// number at the same location with the same records done.
void RunPurgePass(const bbsfiles::SystemPaths& paths, const PurgeOptions& options,
                  CandidateHandler& handler);

// Whether the user lies in the security range and matches at least one
// criterion (MatchRules(...)->Any()). Reads the clock once per call when the
// days test is on.
bool IsPurgeCandidate(const bbsfiles::UserRecord& user, const PurgeOptions& options);

// What each selection rule found for a user in the security range.
struct RuleMatches {
  bool uploads = false;        // uploadK at most uploadKLimit
  bool downloads = false;      // downloadK at least downloadKLimit
  bool notCalled = false;      // the last call lies notCalledDays or more back
  bool postCallRatio = false;  // at least one call, and posts per call at most postCallRatio
  bool upDownRatio = false;    // at least one K down, and K up per K down at most upDownRatio
  // The characters of flagLetters that the user's flags hold, each once, in
  // the order of flagLetters; empty when none matched.
  std::string flags;
  // The seconds count the days test read; nullopt when the test is off.
  std::optional<int32_t> clock;

  bool Any() const {
    return uploads || downloads || notCalled || postCallRatio || upDownRatio || !flags.empty();
  }
};

// The selection rules of the pass for one record: nullopt when its security
// level lies outside minSec..maxSec (then no other test is made), else every
// test made, in the order uploads, downloads, days (reading the clock once),
// post/call ratio, up/down ratio, flags, a match skipping none.
std::optional<RuleMatches> MatchRules(const bbsfiles::UserRecord& user,
                                      const PurgeOptions& options);

// The tests themselves, for reports that ask them at other limits than the
// options' (sifter-preview --counts). Each is the one MatchRules makes.
// The small ones are inline: the counts ask them tens of times per record.
inline bool InSecurityRange(int16_t securityLevel, const PurgeOptions& options) {
  return securityLevel <= options.maxSec && securityLevel >= options.minSec;
}
inline bool UploadsMatch(int32_t uploadK, int32_t uploadKLimit) { return uploadK <= uploadKLimit; }
inline bool DownloadsMatch(int32_t downloadK, int32_t downloadKLimit) {
  return downloadK >= downloadKLimit;
}
// The days test at the seconds count clock: off (false) for a negative day
// count; the product, the difference and the comparison wrap as 32-bit
// values (a day count of 24856 or more wraps the product), as the BBS's own
// arithmetic does.
inline bool NotCalledMatch(int32_t clock, int32_t notCalledDays, int32_t lastCallTime) {
  constexpr uint32_t kSecondsPerDay = 86400;
  uint32_t back = static_cast<uint32_t>(notCalledDays) * kSecondsPerDay;
  int32_t cutOff = static_cast<int32_t>(static_cast<uint32_t>(clock) - back);
  return notCalledDays >= 0 && cutOff >= lastCallTime;
}
bool PostCallRatioMatch(int32_t postCount, int32_t callCount, float postCallRatio);
bool UpDownRatioMatch(int32_t uploadK, int32_t downloadK, float upDownRatio);
// The two ratio tests in their steps, for a ratio compared with many
// limits: the quotient of two 32-bit counts in extended precision (the
// divisor above 0), and whether it is at most the limit's exact value.
support::Extended CountsRatio(int32_t dividend, int32_t divisor);
bool RatioAtMost(const support::Extended& ratio, float limit);
// The same in two steps, for a limit compared with many ratios: the limit's
// exact value (neither side is rounded to 32 bits or to decimals first),
// then the comparison.
support::Extended RatioLimit(float limit);
inline bool RatioAtMost(const support::Extended& ratio, const support::Extended& limit) {
  return ratio <= limit;
}
// Whether the 26 bytes of flags hold the character, exactly (case and all).
bool FlagMatch(std::string_view flags, char letter);

// Whole days from the last call to the seconds count clock, rounded down
// (negative for a last call after it), computed without wrap-around.
int64_t DaysSinceCall(int32_t clock, int32_t lastCallTime);

}  // namespace purge
