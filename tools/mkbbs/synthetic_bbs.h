// A synthetic VBBS installation: what sifter-mkbbs writes, and what the demo,
// the end-to-end tests and the benchmark run Sifter on.
//
// MakeSyntheticBbs builds every file Sifter touches, in memory, from a seed
// and a reference date ("now"): the same options give the same bytes. The
// users follow a believable mix (regular callers, occasional ones, long
// inactive ones, new users who never called, leeches who only download, a
// few records purged before, the sysop as user 1), so that criteria such as
// /NOTCALLED=730 or /UDR=0 select a handful of them.
//
// WriteSyntheticBbs lays the files out as drive C: of a DOSBox install:
//   VBBS/SYSPATHS.CFG, VBBS/VOTE.CFG,
//   VBBS/DATA/USERFILE.DAT, USERFILE.IDX, VOTE1.DAT ... VOTE<t>.DAT,
//   VBBS/MAIL/EMAIL.DAT, ONELINE.DAT,
// with SYSPATHS.CFG naming C:\VBBS, C:\VBBS\DATA and C:\VBBS\MAIL.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bbsfiles/records.h"
#include "platform/clock.h"

namespace mkbbs {

struct SyntheticBbsOptions {
  int32_t users = 60;      // at least 1: user 1 is the sysop
  int32_t messages = 200;  // EMAIL.DAT records
  int32_t oneliners = 50;  // ONELINE.DAT records
  int32_t topics = 3;      // VOTE.CFG records and VOTE<k>.DAT files
  uint64_t seed = 1;
  // The day the data is "taken": last calls lie before it.
  platform::LocalDate now{2026, 1, 1};
  // Users given kBenchmarkFlag, for benchmarks.
  int32_t flagged = 0;
};

// The flag character of SyntheticBbsOptions::flagged. No user of the mix has
// it, so /FLAG=! selects exactly the flagged users. It goes into the last
// flag position of users spread evenly over the file, chosen only among
// users in Sifter's default security range: never the sysop, never a user
// purged before.
constexpr char kBenchmarkFlag = '!';

// What the generator decided about one user, for tests and the demo.
enum class UserKind : uint8_t {
  kSysop,
  kRegular,      // last call within the last two months
  kOccasional,   // last call two months to 700 days back
  kLongGone,     // last call 760 days back or more
  kNeverCalled,  // signed up, no call counted
  kLeech,        // downloads, no uploads
  kPurged,       // blanked by an earlier purge: security 0, empty handle
};

using VoteTopicRecord = std::array<uint8_t, bbsfiles::vote::kTopicSize>;

struct SyntheticBbs {
  bbsfiles::SystemPaths paths;
  std::vector<bbsfiles::UserRecord> users;  // record n-1 is user n
  std::vector<UserKind> kinds;              // one per user
  std::vector<bbsfiles::MailRecord> email;
  std::vector<bbsfiles::MailRecord> oneliners;
  std::vector<VoteTopicRecord> topics;
  std::vector<std::vector<uint16_t>> votes;  // votes[k-1][n-1]: user n's choice in topic k
  std::string userIndex;                     // USERFILE.IDX
};

// Throws std::invalid_argument when there are no users or more users are to
// be flagged than can be.
SyntheticBbs MakeSyntheticBbs(const SyntheticBbsOptions& options);

// Writes the files below driveRoot (which must exist), creating the VBBS
// folders. Throws std::runtime_error naming the file that failed.
void WriteSyntheticBbs(const SyntheticBbs& bbs, const std::string& driveRoot);

}  // namespace mkbbs
