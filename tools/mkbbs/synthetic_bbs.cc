// The synthetic BBS: directory settings, voting topics, the user index, and
// the writing of every file into a host folder laid out as drive C:.
#include "tools/mkbbs/synthetic_bbs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "support/text.h"
#include "tools/mkbbs/synthetic_parts.h"

namespace mkbbs {

namespace synthetic {

namespace {

using bbsfiles::PutS16;
using bbsfiles::PutS32;
using bbsfiles::PutText;

// SYSPATHS.CFG's nine 40-byte directory fields, in file order; Sifter reads
// the first (system), the third (data) and the eighth (mail).
const std::vector<std::string> kSystemDirectories = {
    "C:\\VBBS",        "C:\\VBBS\\GFILES", "C:\\VBBS\\DATA", "C:\\VBBS\\MSGS", "C:\\VBBS\\FILES",
    "C:\\VBBS\\DOORS", "C:\\VBBS\\TEXT",   "C:\\VBBS\\MAIL", "C:\\VBBS\\TEMP"};

// At most kMaxChoices choices fit a VOTE.CFG record, though MakeTopicRecord stores the full count;
// keep new topics within that.
struct Topic {
  std::string question;
  std::vector<std::string> choices;
};

// TopicFor cycles through these, so a changed order or number of entries changes the generated
// bytes.
const std::vector<Topic> kTopics = {
    {"Which door game should we add next?",
     {"Legend of the Red Dragon", "Trade Wars 2002", "Usurper", "Barren Realms Elite"}},
    {"What modem do you call with?", {"2400 baud", "9600 baud", "14.4k", "28.8k", "Telnet"}},
    {"Should the board stay open 24 hours?", {"Yes", "No", "Weekends only"}},
    {"Favourite message base?", {"General chat", "Programming", "Games", "Trading post"}},
    {"How often do you call?", {"Every day", "Every week", "Now and then"}},
    {"Best archive format?", {"ZIP", "ARJ", "LHA", "RAR"}},
};

// VOTE.CFG record: question, number of choices, then the choices.
constexpr size_t kQuestion = 0;
constexpr size_t kQuestionLength = 80;
constexpr size_t kChoiceCount = 80;
// The choices start right after the two-byte count at 80. Ten of 40 bytes each reach up to offset
// 482.
constexpr size_t kChoices = 82;
constexpr size_t kChoiceLength = 40;
constexpr size_t kMaxChoices = 10;

// USERFILE.IDX entry: the upper-cased handle, then the user number.
constexpr size_t kIndexNameLength = 28;
constexpr size_t kIndexEntrySize = kIndexNameLength + 4;

// k counts from 1. With six texts, topic 7 wraps round to the first one and becomes "Topic 7:
// Which door game should we add next?", so repeated questions stay distinguishable.
Topic TopicFor(int32_t k) {
  Topic topic = kTopics[static_cast<size_t>(k - 1) % kTopics.size()];
  if (static_cast<size_t>(k) > kTopics.size()) {
    topic.question = "Topic " + std::to_string(k) + ": " + topic.question;
  }
  return topic;
}

VoteTopicRecord MakeTopicRecord(const Topic& topic) {
  VoteTopicRecord record{};
  PutText(record.data() + kQuestion, kQuestionLength, topic.question);
  PutS16(record.data() + kChoiceCount, static_cast<int16_t>(topic.choices.size()));
  // Runs over all ten slots, not just the used ones, so unused choices are written as empty text
  // too.
  for (size_t i = 0; i < kMaxChoices; ++i) {
    PutText(record.data() + kChoices + i * kChoiceLength, kChoiceLength,
            i < topic.choices.size() ? topic.choices[i] : "");
  }
  return record;
}

// Users of these two kinds keep the slot value 0 in every topic.
bool CanVote(UserKind kind) { return kind != UserKind::kPurged && kind != UserKind::kNeverCalled; }

}  // namespace

void MakeSystemPaths(SyntheticBbs& bbs) {
  for (size_t i = 0; i < kSystemDirectories.size(); ++i) {
    PutText(bbs.paths.bytes.data() + i * bbsfiles::syspaths::kDirLength,
            bbsfiles::syspaths::kDirLength, kSystemDirectories[i]);
  }
}

// Needs bbs.users and bbs.kinds filled. Topics are drawn one after another from stream 4, so
// asking for more topics leaves the votes of the earlier ones unchanged.
void MakeVotes(const SyntheticBbsOptions& options, SyntheticBbs& bbs) {
  Random random = StreamFor(options.seed, 4);
  for (int32_t k = 1; k <= options.topics; ++k) {
    const Topic topic = TopicFor(k);
    bbs.topics.push_back(MakeTopicRecord(topic));
    std::vector<uint16_t> slots(bbs.users.size(), 0);
    for (size_t n = 0; n < slots.size(); ++n) {
      // CanVote comes first, so no random number is drawn for a user who can't vote. About 45
      // percent of the others get a choice counted from 1; the rest keep 0, no vote.
      if (CanVote(bbs.kinds[n]) && random.Percent(45)) {
        slots[n] =
            static_cast<uint16_t>(random.Between(1, static_cast<int64_t>(topic.choices.size())));
      }
    }
    bbs.votes.push_back(std::move(slots));
  }
}

// Collects the upper-cased handles with their user numbers, sorts them and packs them into fixed
// 32-byte entries. Users with an empty handle get no entry, so the index can be shorter than the
// user file.
void MakeUserIndex(SyntheticBbs& bbs) {
  std::vector<std::pair<std::string, int32_t>> entries;
  for (size_t i = 0; i < bbs.users.size(); ++i) {
    const std::string handle = support::TrimTrailing(bbsfiles::Handle(bbs.users[i]));
    if (!handle.empty())
      entries.emplace_back(support::UpperText(handle), static_cast<int32_t>(i + 1));
  }
  // Pairs compare by handle first, then by user number, so equal handles still have one fixed
  // order.
  std::sort(entries.begin(), entries.end());
  bbs.userIndex.assign(entries.size() * kIndexEntrySize, ' ');
  for (size_t i = 0; i < entries.size(); ++i) {
    auto* p = reinterpret_cast<uint8_t*>(bbs.userIndex.data()) + i * kIndexEntrySize;
    // The sort used the whole handle; only the stored name is cut to 28 bytes.
    PutText(p, kIndexNameLength, entries[i].first.substr(0, kIndexNameLength));
    PutS32(p + kIndexNameLength, entries[i].second);
  }
}

// Draws no random numbers: the choice depends only on the count and the kinds, so flagging leaves
// the other bytes as they were.
void FlagUsers(int32_t count, SyntheticBbs& bbs) {
  std::vector<size_t> eligible;
  for (size_t i = 0; i < bbs.users.size(); ++i) {
    const auto kind = bbs.kinds[i];
    if (kind != UserKind::kSysop && kind != UserKind::kPurged) eligible.push_back(i);
  }
  // Also catches a negative count, which turns into a huge size_t. With a count of 0 the loop
  // below doesn't run, so its division by count never sees zero.
  if (static_cast<size_t>(count) > eligible.size()) {
    throw std::invalid_argument("--flagged " + std::to_string(count) + " is more than the " +
                                std::to_string(eligible.size()) + " users that can be flagged");
  }
  for (int32_t j = 0; j < count; ++j) {
    // Even spacing by integer division: 3 out of 10 eligible users gives positions 0, 3 and 6.
    // Since count is no larger than the list, no position comes up twice.
    const size_t at =
        eligible[static_cast<size_t>(j) * eligible.size() / static_cast<size_t>(count)];
    bbs.users[at].bytes[bbsfiles::user::kFlags + bbsfiles::user::kFlagsLength - 1] = kBenchmarkFlag;
  }
}

}  // namespace synthetic

// The order matters: votes, index and flags all read the users, and votes and flags also the
// kinds, that MakeUsers sets up.
SyntheticBbs MakeSyntheticBbs(const SyntheticBbsOptions& options) {
  if (options.users < 1) throw std::invalid_argument("a BBS needs at least one user, the sysop");
  SyntheticBbs bbs;
  synthetic::MakeSystemPaths(bbs);
  synthetic::MakeUsers(options, bbs);
  synthetic::MakeMail(options, bbs);
  synthetic::MakeVotes(options, bbs);
  synthetic::MakeUserIndex(bbs);
  // After the index, which holds handles only.
  synthetic::FlagUsers(options.flagged, bbs);
  return bbs;
}

namespace {

// Writes a host file from the given pieces (each a byte range), in order.
template <typename Pieces, typename BytesOf>
void WriteHostFile(const std::filesystem::path& path, const Pieces& pieces, BytesOf bytesOf) {
  // Binary mode keeps bytes that look like line ends unchanged on every platform. An existing file
  // is replaced.
  std::ofstream out(path, std::ios::binary);
  if (!out) throw std::runtime_error("cannot create " + path.string());
  for (const auto& piece : pieces) {
    const auto bytes = bytesOf(piece);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Closed by hand before the check, because buffered bytes may only reach the disk now. Left to
  // the destructor, a full disk would go unreported.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

template <typename Record>
void WriteRecords(const std::filesystem::path& path, const std::vector<Record>& records) {
  // The view points into the record itself, without a copy; the vector outlives the call.
  WriteHostFile(path, records, [](const Record& r) {
    return std::string_view(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
  });
}

// Wraps the whole text as a single piece for WriteHostFile.
void WriteText(const std::filesystem::path& path, const std::string& bytes) {
  WriteHostFile(path, std::vector<std::string_view>{bytes}, [](std::string_view b) { return b; });
}

void WriteVoteFiles(const SyntheticBbs& bbs, const std::filesystem::path& vbbs) {
  WriteHostFile(vbbs / "VOTE.CFG", bbs.topics, [](const VoteTopicRecord& t) {
    return std::string_view(reinterpret_cast<const char*>(t.data()), t.size());
  });
  // Vectors count from 0 and file names from 1: votes[0] goes to VOTE1.DAT. Inside a file, user
  // n's slot starts at (n - 1) * kSlotSize.
  for (size_t k = 0; k < bbs.votes.size(); ++k) {
    std::string bytes(bbs.votes[k].size() * bbsfiles::vote::kSlotSize, '\0');
    for (size_t n = 0; n < bbs.votes[k].size(); ++n) {
      bbsfiles::PutU16(reinterpret_cast<uint8_t*>(bytes.data()) + n * bbsfiles::vote::kSlotSize,
                       bbs.votes[k][n]);
    }
    WriteText(vbbs / "DATA" / ("VOTE" + std::to_string(k + 1) + ".DAT"), bytes);
  }
}

}  // namespace

void WriteSyntheticBbs(const SyntheticBbs& bbs, const std::string& driveRoot) {
  const std::filesystem::path vbbs = std::filesystem::path(driveRoot) / "VBBS";
  // The empty name stands for VBBS itself. The folders come first because WriteHostFile doesn't
  // create any; those that get no file here still exist, as SYSPATHS.CFG names them.
  for (const char* folder :
       {"", "DATA", "MAIL", "GFILES", "MSGS", "FILES", "DOORS", "TEXT", "TEMP"}) {
    std::error_code error;
    // An existing folder is no error. The error_code form lets the exception below name the
    // folder.
    std::filesystem::create_directories(vbbs / folder, error);
    if (error)
      throw std::runtime_error("cannot create " + (vbbs / folder).string() + ": " +
                               error.message());
  }
  WriteText(
      vbbs / "SYSPATHS.CFG",
      std::string(reinterpret_cast<const char*>(bbs.paths.bytes.data()), bbs.paths.bytes.size()));
  WriteRecords(vbbs / "DATA" / "USERFILE.DAT", bbs.users);
  WriteText(vbbs / "DATA" / "USERFILE.IDX", bbs.userIndex);
  WriteRecords(vbbs / "MAIL" / "EMAIL.DAT", bbs.email);
  WriteRecords(vbbs / "MAIL" / "ONELINE.DAT", bbs.oneliners);
  WriteVoteFiles(bbs, vbbs);
}

}  // namespace mkbbs
