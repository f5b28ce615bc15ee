#include "purge/purge_actions.h"

#include <algorithm>

#include "bbsfiles/find_file.h"
#include "bbsfiles/record_block.h"
#include "journal/writer.h"
#include "purge/mail_scan.h"
#include "support/text.h"

namespace purge {

namespace {
using bbsfiles::FileRole;
using bbsfiles::RecordFile;

// With a journal open: what the vote file holds now, in the journal
// before the slot is written. These reads change nothing, and a failure of
// one stops the run at a location of its own (the vote file is never read
// otherwise). The size is the one the file had when it was just opened,
// which the host may give without asking again.
void JournalVoteSlot(RecordFile& votes, int32_t topic, int32_t userNumber) {
  if (!journal::IsOpen()) return;
  int32_t size = votes.ByteSizeAsOpened();
  uint8_t slot[bbsfiles::vote::kSlotSize] = {0, 0};
  uint32_t slotStart = static_cast<uint32_t>(userNumber - 1) * bbsfiles::vote::kSlotSize;
  // The slot's bytes the file holds: both, one (a file that ends inside
  // the slot) or none. Fewer coming than that is failure 100, as for a
  // record.
  uint32_t held =
      static_cast<uint32_t>(size) > slotStart
          ? std::min<uint32_t>(bbsfiles::vote::kSlotSize, static_cast<uint32_t>(size) - slotStart)
          : 0;
  if (held == bbsfiles::vote::kSlotSize) {
    // A whole slot is read as a field, which the host may give from a
    // mapping of the file that it keeps from one user to the next.
    bbsfiles::FieldsRead read =
        bbsfiles::ReadRecordFields(votes, userNumber - 1, 1, 0, bbsfiles::vote::kSlotSize, slot);
    if (read.error != 0) {
      bbsfiles::RuntimeErrorStop(read.error, FileRole::kVoteData, bbsfiles::FileStep::kRead);
    }
    if (read.records < 1) {
      bbsfiles::RuntimeErrorStop(100, FileRole::kVoteData, bbsfiles::FileStep::kRead);
    }
  } else if (held > 0 && votes.ReadRecordUpTo(userNumber - 1, slot) < held) {
    bbsfiles::RuntimeErrorStop(100, FileRole::kVoteData, bbsfiles::FileStep::kRead);
  }
  journal::WriteVote(topic, userNumber, size, slot, held);
}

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
  std::string dataDir = bbsfiles::DataDirText(paths);
  const uint8_t cleared[bbsfiles::vote::kSlotSize] = {0, 0};
  std::string name;
  for (int32_t topic = 1; topic <= topicCount; ++topic) {
    RecordFile votes{FileRole::kVoteData};
    // dataDir + "\\VOTE" + the topic's number + ".DAT", built in one string.
    name.assign(dataDir).append("\\VOTE").append(support::IntText(topic)).append(".DAT");
    votes.Open(name, bbsfiles::vote::kSlotSize);
    JournalVoteSlot(votes, topic, userNumber);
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
