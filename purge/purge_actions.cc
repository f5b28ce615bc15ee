#include "purge/purge_actions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bbsfiles/find_file.h"
#include "bbsfiles/record_block.h"
#include "journal/writer.h"
#include "platform/env.h"
#include "purge/mail_scan.h"
#include "support/text.h"

namespace purge {

namespace {
using bbsfiles::FileRole;
using bbsfiles::RecordFile;

constexpr uint32_t kSlotSize = bbsfiles::vote::kSlotSize;

// A vote file as the user's slot is about to be written: its size and the
// slot's bytes that it holds (both, one for a file that ends inside the
// slot, or none).
struct VoteSlotNow {
  int32_t size = 0;
  uint32_t held = 0;
  uint8_t slot[kSlotSize] = {0, 0};

  bool operator==(const VoteSlotNow& other) const {
    return size == other.size && held == other.held && slot[0] == other.slot[0] &&
           slot[1] == other.slot[1];
  }
};

uint32_t SlotBytesHeld(int32_t size, int32_t userNumber) {
  uint32_t slotStart = static_cast<uint32_t>(userNumber - 1) * kSlotSize;
  return static_cast<uint32_t>(size) > slotStart
             ? std::min<uint32_t>(kSlotSize, static_cast<uint32_t>(size) - slotStart)
             : 0;
}

// With a journal open: what the vote file holds now, before the slot is
// written. These reads change nothing, and a failure of one stops the run
// at a location of its own (the vote file is never read otherwise). The
// size is the one the file had when it was just opened, which the host may
// give without asking again.
VoteSlotNow ReadVoteSlot(RecordFile& votes, int32_t userNumber) {
  VoteSlotNow now;
  now.size = votes.ByteSizeAsOpened();
  now.held = SlotBytesHeld(now.size, userNumber);
  if (now.held == kSlotSize) {
    // A whole slot is read as a field, which the host may give from a
    // mapping of the file that it keeps from one user to the next.
    bbsfiles::FieldsRead read =
        bbsfiles::ReadRecordFields(votes, userNumber - 1, 1, 0, kSlotSize, now.slot);
    if (read.error != 0) {
      bbsfiles::RuntimeErrorStop(read.error, FileRole::kVoteData, bbsfiles::FileStep::kRead);
    }
    if (read.records < 1) {
      bbsfiles::RuntimeErrorStop(100, FileRole::kVoteData, bbsfiles::FileStep::kRead);
    }
  } else if (now.held > 0 && votes.ReadRecordUpTo(userNumber - 1, now.slot) < now.held) {
    // Fewer coming than the file holds is failure 100, as for a record.
    bbsfiles::RuntimeErrorStop(100, FileRole::kVoteData, bbsfiles::FileStep::kRead);
  }
  return now;
}

// The same ahead of the purge's writes, through an open for reading only
// that stops nothing: false when the file can't be opened or read so, and
// the purge's own open and reads then meet what there is to meet.
bool LookAtVoteSlot(const std::string& path, int32_t userNumber, VoteSlotNow* now) {
  platform::Env& env = platform::CurrentEnv();
  platform::FileHandle handle = -1;
  if (env.OpenExisting(bbsfiles::CutFileName(path), &handle) != 0) return false;
  auto position = static_cast<int32_t>(static_cast<uint32_t>(userNumber - 1) * kSlotSize);
  bool read = env.LastFileSize(handle, &now->size) == 0;
  if (read) now->held = SlotBytesHeld(now->size, userNumber);
  if (read && now->held > 0) {
    size_t got = 0;
    read =
        env.Seek(handle, position) == 0 &&
        (now->held == kSlotSize
             ? env.ReadRecordFields(handle, {kSlotSize, 0, kSlotSize}, 1, now->slot, &got) == 0 &&
                   got == 1
             : env.Read(handle, now->slot, now->held, &got) == 0 && got == now->held);
  }
  env.Close(handle);
  return read;
}

void JournalVoteSlot(int32_t topic, int32_t userNumber, const VoteSlotNow& now) {
  journal::WriteVote(topic, userNumber, now.size, now.slot, now.held);
}

// VOTE<k>.DAT's path in the data directory, built in one string that keeps
// its storage from one topic to the next.
class VotePaths {
 public:
  explicit VotePaths(const std::string& dataDir) : prefix_(dataDir + "\\VOTE") {}
  const std::string& Of(int32_t topic) {
    path_.assign(prefix_);
    path_ += support::IntText(topic);
    path_ += ".DAT";
    return path_;
  }

 private:
  std::string prefix_;
  std::string path_;
};

}  // namespace

void BlankUserRecord(bbsfiles::UserRecord& user) {
  uint8_t* bytes = user.bytes.data();
  bbsfiles::PutText(bytes + bbsfiles::user::kHandle, bbsfiles::user::kHandleLength, "");
  bbsfiles::PutText(bytes + bbsfiles::user::kFlags, bbsfiles::user::kFlagsLength, "");
  bbsfiles::PutU32(bytes + bbsfiles::user::kClearedOnPurge, 0);
  bbsfiles::PutS16(bytes + bbsfiles::user::kSecurityLevel, 0);
  bbsfiles::PutU16(bytes + bbsfiles::user::kMarkedOnPurge, 1);
}

void PurgeUser(const bbsfiles::SystemPaths& paths, int32_t userNumber, bbsfiles::UserRecord& user,
               RecordFile& userFile) {
  BlankUserRecord(user);
  userFile.WriteRecord(userNumber - 1, user.bytes.data());
  MarkUserMail(paths, userNumber);
  ClearUserVotes(paths, userNumber);
}

void MarkUserMail(const bbsfiles::SystemPaths& paths, int32_t userNumber) {
  std::string mailDir = bbsfiles::MailDirText(paths);
  MarkMailFile(mailDir + "\\EMAIL.DAT", FileRole::kEmail, userNumber);
  MarkMailFile(mailDir + "\\ONELINE.DAT", FileRole::kOneLine, userNumber);
}

void ClearUserVotes(const bbsfiles::SystemPaths& paths, int32_t userNumber) {
  RecordFile topics{FileRole::kVoteConfig};
  topics.Open(bbsfiles::SystemDirText(paths) + "\\VOTE.CFG", bbsfiles::vote::kTopicSize);
  int32_t topicCount = topics.RecordCount();
  VotePaths votePaths(bbsfiles::DataDirText(paths));
  // With a journal that syncs, every topic's slot is journaled before the
  // first slot is written, so that the journal syncs once for them all
  // (journal/writer.h); from a topic that can't be looked at so on, and
  // always when the journal makes no syncs, each is journaled just before
  // its write, where its own failures stop the run.
  std::vector<VoteSlotNow> ahead;
  for (int32_t topic = 1; journal::Syncs() && topic <= topicCount; ++topic) {
    VoteSlotNow now;
    if (!LookAtVoteSlot(votePaths.Of(topic), userNumber, &now)) break;
    JournalVoteSlot(topic, userNumber, now);
    ahead.push_back(now);
  }
  const uint8_t cleared[kSlotSize] = {0, 0};
  for (int32_t topic = 1; topic <= topicCount; ++topic) {
    RecordFile votes{FileRole::kVoteData};
    votes.Open(votePaths.Of(topic), kSlotSize);
    if (journal::IsOpen()) {
      // What the file holds at the write is what the journal must hold:
      // when it changed since the look ahead, the later entry stands.
      VoteSlotNow now = ReadVoteSlot(votes, userNumber);
      auto looked = static_cast<size_t>(topic - 1);
      if (looked >= ahead.size() || !(ahead[looked] == now)) {
        JournalVoteSlot(topic, userNumber, now);
      }
    }
    votes.WriteRecord(userNumber - 1, cleared);
    votes.Close();
  }
  topics.Close();
}

void RemoveUserIndex(const bbsfiles::SystemPaths& paths) {
  std::string dataDir = bbsfiles::DataDirText(paths);
  if (bbsfiles::FindFile("USERFILE.IDX", dataDir).empty()) return;
  // The data directory's index is the one the BBS rebuilds, whichever copy
  // the search came upon.
  std::string index = dataDir + "\\USERFILE.IDX";
  journal::WriteIndex(index);
  bbsfiles::DeleteFile(index, FileRole::kUserIndex);
}

}  // namespace purge
