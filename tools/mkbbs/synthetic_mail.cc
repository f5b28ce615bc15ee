// EMAIL.DAT and ONELINE.DAT of the synthetic BBS: 582-byte records, each
// belonging to one user by its user number.
#include "support/text.h"
#include "tools/mkbbs/synthetic_parts.h"

namespace mkbbs::synthetic {

namespace {

using bbsfiles::PutS32;
using bbsfiles::PutText;
using bbsfiles::PutU16;
namespace mail = bbsfiles::mail;

// Bytes Sifter does not read, laid out as a message header and body.
constexpr size_t kMessageNumber = 0;
// Each text field ends where the next offset begins, so moving one offset also resizes the field
// before it. The subject gets 48 - 8 = 40 bytes, and the date gets 96 - 88 = 8, exactly the length
// of MM-DD-YY.
constexpr size_t kSubject = 8;
constexpr size_t kFrom = 48;
constexpr size_t kDate = 88;
constexpr size_t kBody = 96;

// Pick reduces a draw modulo the list's size, so adding or removing an entry changes which
// subjects an existing seed produces. The list must not become empty.
const std::vector<std::string> kSubjects = {
    "Re: Upload ratio",      "Door game high scores", "Welcome aboard!",  "Your file request",
    "Node 2 is down again",  "Re: Echomail links",    "Meeting Saturday", "Thanks for the ZIP",
    "Re: 14.4 modem prices", "Trade wars strategy",   "Lost password",    "New file area",
    "Re: Sysop chat",        "BBS list update",       "Happy birthday",   "Re: ANSI artwork"};

const std::vector<std::string> kBodies = {
    "Hey, just wanted to say thanks for the help last night. See you on the board.",
    "Did you get the file I sent? The transfer died at 90% so I tried again.",
    "Remember to keep your upload ratio up or the sysop will cut your downloads.",
    "I beat your score in the door game. Rematch tonight after eleven?",
    "The new file area is open. Please upload anything good you have.",
    "Can you call back on node 1? Node 2 keeps dropping carrier on me.",
    "Got a new 14.4 modem yesterday. Downloads fly now. Drop me a line."};

// Used as message bodies with an empty subject, and picked from the one-liners' own stream.
const std::vector<std::string> kOneLiners = {"Greetings from the other side of the modem!",
                                             "Upload or perish.",
                                             "Who keeps hogging node 1?",
                                             "First time caller, long time lurker.",
                                             "ANSI forever, RIP graphics never.",
                                             "Anyone up for a game of LORD?",
                                             "My mom picked up the phone again...",
                                             "This board rocks. Keep it running!",
                                             "Looking for the latest PKZIP, anyone?",
                                             "Night owls unite."};

// A handle to sign a message with: a user who still has one.
std::string SenderHandle(const SyntheticBbs& bbs, Random& random) {
  // Purged users have a blank handle, so a draw may have to be repeated. The limit of eight
  // ensures an end even when nearly all handles are blank.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Needs at least one user, since Below must not be given a bound of zero.
    const auto& sender =
        bbs.users[static_cast<size_t>(random.Below(static_cast<int64_t>(bbs.users.size())))];
    const std::string handle = support::TrimTrailing(bbsfiles::Handle(sender));
    if (!handle.empty()) return handle;
  }
  // Falls back on user 1, whom MakeUsers always creates as the sysop and therefore with a handle.
  return support::TrimTrailing(bbsfiles::Handle(bbs.users.front()));
}

// Fills one record for mail and one-liners alike, drawing owner, sender, date and deletion mark in
// that order from the caller's stream. A purged owner skips the draw for the mark, so a change in
// the mix of users also shifts the messages that follow.
bbsfiles::MailRecord MakeMessage(const SyntheticBbs& bbs, const platform::LocalDate& now,
                                 int32_t number, const std::string& subject,
                                 const std::string& body, Random& random) {
  bbsfiles::MailRecord record;
  uint8_t* p = record.bytes.data();
  const int32_t owner =
      static_cast<int32_t>(random.Between(1, static_cast<int64_t>(bbs.users.size())));
  // User numbers start at 1 while kinds is indexed from 0 in the same order as users: owner 1 is
  // kinds[0].
  const bool ownerPurged = bbs.kinds[static_cast<size_t>(owner - 1)] == UserKind::kPurged;
  PutS32(p + kMessageNumber, number);
  PutS32(p + mail::kUserNumber, owner);
  PutText(p + kSubject, kFrom - kSubject, subject);
  PutText(p + kFrom, kDate - kFrom, SenderHandle(bbs, random));
  PutText(p + kDate, kBody - kDate, HeaderDate(DaysBefore(now, random.Between(1, 1500))));
  PutText(p + kBody, mail::kDeletedMark - kBody, body);
  // Mail of a user purged before is marked already; a few others were
  // deleted by their readers.
  PutU16(p + mail::kDeletedMark, ownerPurged || random.Percent(6) ? 1 : 0);
  // The mark takes two bytes, so the remainder starts at +2 and runs to the end of the record.
  PutText(p + mail::kDeletedMark + 2, mail::kSize - mail::kDeletedMark - 2, "");
  return record;
}

}  // namespace

// Run this after MakeUsers: owners and senders come from bbs.users, and bbs.kinds must have an
// entry for each of them. Messages use stream 2 and one-liners stream 3, so the number of messages
// does not affect the one-liners.
void MakeMail(const SyntheticBbsOptions& options, SyntheticBbs& bbs) {
  Random random = StreamFor(options.seed, 2);
  bbs.email.reserve(static_cast<size_t>(options.messages));
  for (int32_t i = 1; i <= options.messages; ++i) {
    // Picked in a statement of its own so that the subject is always drawn before the body; the
    // order in which call arguments are evaluated is not fixed.
    const std::string& subject = random.Pick(kSubjects);
    bbs.email.push_back(MakeMessage(bbs, options.now, i, subject, random.Pick(kBodies), random));
  }
  Random lines = StreamFor(options.seed, 3);
  bbs.oneliners.reserve(static_cast<size_t>(options.oneliners));
  for (int32_t i = 1; i <= options.oneliners; ++i) {
    // One-liners have their own numbering, starting again at 1.
    bbs.oneliners.push_back(MakeMessage(bbs, options.now, i, "", lines.Pick(kOneLiners), lines));
  }
}

}  // namespace mkbbs::synthetic
