// USERFILE.DAT of the synthetic BBS: one record per user, in a mix of
// callers that gives every selection criterion something to find.
#include <string>
#include <unordered_set>

#include "support/clock_seconds.h"
#include "tools/mkbbs/synthetic_parts.h"

namespace mkbbs::synthetic {

namespace {

using bbsfiles::PutS16;
using bbsfiles::PutS32;
using bbsfiles::PutText;
using bbsfiles::PutU16;
using bbsfiles::PutU32;
namespace user = bbsfiles::user;

// Bytes of the record that Sifter does not read, filled the way the BBS
// would: a real name, a phone number and a home town in the text area.
constexpr size_t kRealName = 40;
// Leaves 100 - 80 = 20 bytes for the phone number, of which PhoneNumber uses 12.
constexpr size_t kPhone = 80;
constexpr size_t kPlace = 100;
// The home town runs up to the flags field, so this bound keeps the text from spilling into it.
constexpr size_t kTextAreaEnd = user::kFlags;

// The figures of one user, settled by kind before any byte of the record is written.
struct Activity {
  int64_t daysBack;  // of the last call
  int32_t calls;
  int32_t posts;
  int32_t uploadK;
  int32_t downloadK;
  int16_t security;
};

// The limits are cumulative, so the order of the tests matters: 4% purged, 8% never called, 10%
// long gone, 8% leeches, 25% occasional and 45% regular. A draw of 21 is long gone, 22 a leech.
// The sysop is never picked here; MakeUsers assigns that kind.
UserKind PickKind(Random& random) {
  const int64_t r = random.Below(100);
  if (r < 4) return UserKind::kPurged;
  if (r < 12) return UserKind::kNeverCalled;
  if (r < 22) return UserKind::kLongGone;
  if (r < 30) return UserKind::kLeech;
  if (r < 55) return UserKind::kOccasional;
  return UserKind::kRegular;
}

// Repeated levels serve as weights: 30 has three chances in ten, 20 and 50 have two each, the
// others one.
int16_t PickSecurity(Random& random) {
  static const std::vector<int16_t> kLevels = {10, 20, 20, 30, 30, 30, 50, 50, 75, 100};
  if (random.Percent(2)) return 200;  // a co-sysop now and then
  return random.Pick(kLevels);
}

// A share of the calls, rounded down: 50 calls at 75% give 37 posts. A percentMax above 100 allows
// more posts than calls.
int32_t PostsFor(int32_t calls, int percentMax, Random& random) {
  return static_cast<int32_t>(static_cast<int64_t>(calls) * random.Between(0, percentMax) / 100);
}

// The activity of each kind. Last calls keep clear of the 700-760 day band,
// so that /NOTCALLED=730 picks exactly the long-gone users.
Activity ActivityFor(UserKind kind, Random& random) {
  // Starts with every field at zero, which the kinds below rely on for figures they do not set.
  Activity a{};
  switch (kind) {
    case UserKind::kSysop:
      a.daysBack = random.Between(1, 2);
      a.calls = static_cast<int32_t>(random.Between(3000, 9000));
      a.posts = PostsFor(a.calls, 60, random);
      a.uploadK = static_cast<int32_t>(random.Between(20000, 90000));
      a.downloadK = static_cast<int32_t>(random.Between(5000, 30000));
      a.security = 255;
      break;
    case UserKind::kRegular:
      a.daysBack = random.Between(1, 59);
      a.calls = static_cast<int32_t>(random.Between(20, 900));
      a.posts = PostsFor(a.calls, 120, random);
      a.uploadK = static_cast<int32_t>(random.Between(0, 6000));
      a.downloadK = static_cast<int32_t>(random.Between(100, 20000));
      a.security = PickSecurity(random);
      break;
    case UserKind::kOccasional:
      a.daysBack = random.Between(60, 700);
      a.calls = static_cast<int32_t>(random.Between(3, 200));
      a.posts = PostsFor(a.calls, 50, random);
      a.uploadK = static_cast<int32_t>(random.Between(0, 800));
      a.downloadK = static_cast<int32_t>(random.Between(0, 5000));
      a.security = PickSecurity(random);
      break;
    // Purged users share these figures because MakeUser keeps their counters; it replaces only the
    // security level with 0.
    case UserKind::kLongGone:
    case UserKind::kPurged:
      a.daysBack = random.Between(760, 3000);
      a.calls = static_cast<int32_t>(random.Between(1, 60));
      a.posts = PostsFor(a.calls, 80, random);
      a.uploadK = random.Percent(50) ? 0 : static_cast<int32_t>(random.Between(1, 300));
      a.downloadK = static_cast<int32_t>(random.Between(0, 2000));
      a.security = random.Percent(85) ? static_cast<int16_t>(10 * random.Between(1, 5)) : 100;
      break;
    // Calls stay at 0, which no other kind can have. MakeUser still writes a last-call date from
    // daysBack, so the count is what tells these users apart.
    case UserKind::kNeverCalled:
      a.daysBack = random.Between(1, 400);  // the day they signed up
      a.security = 10;
      break;
    // Uploads stay at 0 against at least 2000 downloaded, with three posts at most.
    case UserKind::kLeech:
      a.daysBack = random.Between(1, 300);
      a.calls = static_cast<int32_t>(random.Between(10, 300));
      a.posts = static_cast<int32_t>(random.Between(0, 3));
      a.downloadK = static_cast<int32_t>(random.Between(2000, 40000));
      a.security = static_cast<int16_t>(10 * random.Between(2, 5));
      break;
  }
  return a;
}

// Up to four flag characters, mostly letters, in alphabetical order.
std::string PickFlags(UserKind kind, Random& random) {
  if (kind == UserKind::kSysop) return "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One slot per possible flag, so the result is sorted and free of duplicates without further
  // work. Drawing C, A and C again fills two slots and gives "AC", which is why a user can end up
  // with fewer flags than count.
  std::string chosen(kAlphabet.size(), ' ');
  const int64_t count = random.Percent(35) ? 0 : random.Between(1, 4);
  for (int64_t i = 0; i < count; ++i) {
    // Slots 0 to 25 are the letters and 26 to 35 the digits.
    const size_t at =
        static_cast<size_t>(random.Percent(85) ? random.Below(26) : random.Between(26, 35));
    chosen[at] = kAlphabet[at];
  }
  std::string flags;
  for (char c : chosen) {
    if (c != ' ') flags += c;
  }
  return flags;
}

// Tries up to four handles, then appends a number to the last one and counts up until it is free:
// if "Dark Wolf" and "Dark Wolf57" are taken, a suffix starting at 57 ends at "Dark Wolf58". The
// caller must pass the same set for all users of a file.
std::string UniqueHandle(Random& random, std::unordered_set<std::string>& used) {
  std::string handle = MakeHandle(random);
  for (int attempt = 0; attempt < 3 && used.count(handle) != 0; ++attempt)
    handle = MakeHandle(random);
  if (used.count(handle) != 0) {
    const std::string stem = handle;
    for (int64_t suffix = random.Between(2, 99); used.count(handle) != 0; ++suffix) {
      handle = stem + std::to_string(suffix);
    }
  }
  used.insert(handle);
  return handle;
}

// The lower bounds keep the width constant, since to_string adds no leading zeros.
std::string PhoneNumber(Random& random) {
  return std::to_string(random.Between(201, 989)) + "-555-" +
         std::to_string(random.Between(1000, 9999));
}

// Writes the fields common to all kinds first, then either the purged or the live version of the
// rest.
bbsfiles::UserRecord MakeUser(const platform::LocalDate& now, UserKind kind, Random& random,
                              std::unordered_set<std::string>& used) {
  bbsfiles::UserRecord record;
  uint8_t* p = record.bytes.data();
  const Activity a = ActivityFor(kind, random);
  const CallMoment last = MomentBefore(now, a.daysBack, random);

  // Covers the whole text area, so it has to come before the three fields inside it are written.
  PutText(p + kRealName, kTextAreaEnd - kRealName, "");
  PutText(p + kRealName, kPhone - kRealName, MakeRealName(random));
  PutText(p + kPhone, kPlace - kPhone, PhoneNumber(random));
  PutText(p + kPlace, kTextAreaEnd - kPlace, MakePlace(random));
  // This text and the seconds count below come from the same moment and therefore agree on the
  // date.
  PutText(p + user::kLastOnText, user::kLastOnTextLength, LastOnText(last.date));
  PutS32(p + user::kLastCallTime, support::SecondsCount(last.date, last.time));
  PutS32(p + user::kCallCount, a.calls);
  PutS32(p + user::kPostCount, a.posts);
  PutS32(p + user::kUploadK, a.uploadK);
  PutS32(p + user::kDownloadK, a.downloadK);

  // Returns before UniqueHandle, so a purged user neither reserves a handle nor draws flags.
  if (kind == UserKind::kPurged) {
    // As an earlier purge left it: blanked, marked, the counters kept.
    PutText(p + user::kHandle, user::kHandleLength, "");
    PutText(p + user::kFlags, user::kFlagsLength, "");
    PutU32(p + user::kClearedOnPurge, 0);
    PutS16(p + user::kSecurityLevel, 0);
    PutU16(p + user::kMarkedOnPurge, 1);
    return record;
  }
  PutText(p + user::kHandle, user::kHandleLength, UniqueHandle(random, used));
  PutText(p + user::kFlags, user::kFlagsLength, PickFlags(kind, random));
  // Starts at 1 so that a live user never has the 0 that marks a purged record.
  PutU32(p + user::kClearedOnPurge, static_cast<uint32_t>(random.Between(1, 999)));
  PutS16(p + user::kSecurityLevel, a.security);
  PutU16(p + user::kMarkedOnPurge, 0);
  return record;
}

}  // namespace

// Appends to users and kinds in step, so user n is at index n - 1 in both. That holds only if both
// are empty on entry, and MakeMail depends on it.
void MakeUsers(const SyntheticBbsOptions& options, SyntheticBbs& bbs) {
  Random random = StreamFor(options.seed, 1);
  std::unordered_set<std::string> used;
  bbs.users.reserve(static_cast<size_t>(options.users));
  bbs.kinds.reserve(static_cast<size_t>(options.users));
  for (int32_t n = 1; n <= options.users; ++n) {
    // User 1 takes no draw for the kind; the others each take one before their record is made.
    const UserKind kind = n == 1 ? UserKind::kSysop : PickKind(random);
    bbs.kinds.push_back(kind);
    bbs.users.push_back(MakeUser(options.now, kind, random, used));
  }
}

}  // namespace mkbbs::synthetic
