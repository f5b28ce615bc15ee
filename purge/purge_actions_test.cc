/*
 * Runs the purge's file changes on a sandboxed drive C and compares the bytes left in the files
 * with what is expected. The fixture lays out the directories with empty message and topic files,
 * so that a test writes only the files it is about. Contents follow a repeatable pattern, so the
 * expected file is the original with just the purged bytes replaced. Where the order or number of
 * file operations matters, a FaultEnv around the current environment records them; runs that stop
 * are checked by their exit code.
 */
#include "purge/purge_actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/entries.h"
#include "journal/writer.h"
#include "platform/process.h"
#include "platform/screen_testing.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/run_stop.h"

namespace purge {
namespace {

using testsupport::ExitCodeOf;
using testsupport::FaultEnv;
using testsupport::FileOp;
using testsupport::ScopedEnv;

// The same size and seed give the same bytes again. With seed 1, bytes 18 and 19 are 244 and 257 %
// 253 = 4: neither is 0, so clearing them shows.
std::string Patterned(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + seed * 7 + 3) % 253);
  return bytes;
}

// Pads a directory text with spaces to its 40-byte field. The text may have at most 40 characters:
// beyond that the unsigned subtraction wraps round to a huge count.
std::string Field(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

std::string MailRecordBytes(int32_t owner, uint16_t mark, int seed) {
  std::string record = Patterned(582, seed);
  auto* p = reinterpret_cast<uint8_t*>(record.data());
  bbsfiles::PutS32(p + bbsfiles::mail::kUserNumber, owner);
  bbsfiles::PutU16(p + bbsfiles::mail::kDeletedMark, mark);
  return record;
}

// Drive C is the sandbox: system directory C:\VBBS, data C:\VBBS\DATA, mail
// C:\VBBS\MAIL; the current directory is C:\VBBS.
class PurgeActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ScreenStartForTesting(&screen, [] { return -1; });
    sandbox.MakeDirectory("VBBS/DATA");
    sandbox.MakeDirectory("VBBS/MAIL");
    sandbox.MapDrive('C', sandbox.root());
    sandbox.Enter(sandbox.Host("VBBS"));
    // The directory texts sit at offsets 0, 80 and 280 of the 360-byte record, and the bytes
    // between them keep the pattern.
    std::string bytes = Patterned(360, 1);
    bytes.replace(0, 40, Field("C:\\VBBS"));
    bytes.replace(80, 40, Field("C:\\VBBS\\DATA"));
    bytes.replace(280, 40, Field("C:\\VBBS\\MAIL"));
    std::copy(bytes.begin(), bytes.end(), paths.bytes.begin());
    // MarkUserMail and ClearUserVotes open these files even when there is nothing to change, and a
    // missing one stops the run.
    sandbox.WriteFile("VBBS/MAIL/EMAIL.DAT", "");
    sandbox.WriteFile("VBBS/MAIL/ONELINE.DAT", "");
    sandbox.WriteFile("VBBS/VOTE.CFG", "");
  }
  void TearDown() override { platform::ScreenFinish(); }

  std::string Read(const std::string& name) { return sandbox.ReadFile(name).value_or("<none>"); }

  std::string screen;
  testsupport::DriveSandbox sandbox;
  bbsfiles::SystemPaths paths;
};

TEST_F(PurgeActionsTest, PurgeUserChangesOnlyTheFiveFieldsOfItsRecord) {
  std::string users = Patterned(1048 * 10, 2);
  sandbox.WriteFile("VBBS/DATA/USERFILE.DAT", users);
  bbsfiles::RecordFile userFile{bbsfiles::FileRole::kUserFile};
  userFile.Open("C:\\VBBS\\DATA\\USERFILE.DAT", 1048);
  bbsfiles::UserRecord user;
  userFile.ReadRecord(4, user.bytes.data());
  PurgeUser(paths, 5, user, userFile);
  userFile.Close();

  std::string expected = users;
  // User 5 is record 4, which starts at byte 4 * 1048 = 4192; the other nine records must come
  // through unchanged.
  size_t at = 4 * 1048;
  expected.replace(at + 0, 40, std::string(40, ' '));
  expected.replace(at + 343, 26, std::string(26, ' '));
  expected.replace(at + 369, 4, std::string(4, '\0'));
  expected.replace(at + 373, 2, std::string(2, '\0'));
  // The mark 1 is stored low byte first. The explicit length keeps the zero byte, without which
  // the replacement would shorten the text by one.
  expected.replace(at + 381, 2, std::string("\x01\x00", 2));
  EXPECT_TRUE(Read("VBBS/DATA/USERFILE.DAT") == expected);
  EXPECT_TRUE(std::string(user.bytes.begin(), user.bytes.end()) == expected.substr(at, 1048));
}

TEST_F(PurgeActionsTest, EveryRecordOfTheUserIsMarkedAndWritten) {
  // User 7 owns records 0, 2 and 4. Record 3 belongs to 65543, whose low 16 bits are also 7, so
  // the owner must be compared in full; the 7 bytes after the fifth record are no whole record and
  // must stay.
  std::string email = MailRecordBytes(7, 0, 1) + MailRecordBytes(8, 0, 2) +
                      MailRecordBytes(7, 1, 3) + MailRecordBytes(7 + 65536, 0, 4) +
                      MailRecordBytes(7, 0, 5) + "partial";
  std::string oneline = MailRecordBytes(3, 0, 6);
  sandbox.WriteFile("VBBS/MAIL/EMAIL.DAT", email);
  sandbox.WriteFile("VBBS/MAIL/ONELINE.DAT", oneline);
  FaultEnv env(platform::CurrentEnv());
  {
    ScopedEnv scoped(env);
    MarkUserMail(paths, 7);
  }
  std::string expected = email;
  // The count 2 takes in the literal's terminating zero, which gives the bytes 01 00 of the mark
  // at offset 332.
  for (size_t record : {0u, 2u, 4u}) expected.replace(record * 582 + 332, 2, "\x01", 2);
  EXPECT_TRUE(Read("VBBS/MAIL/EMAIL.DAT") == expected);
  EXPECT_TRUE(Read("VBBS/MAIL/ONELINE.DAT") == oneline);
  EXPECT_EQ(env.Count(FileOp::kWrite), 3);  // the one already marked is written again
  // The owners of both files read to their last whole record, in one block
  // each, and each of the user's records read whole before it is written.
  EXPECT_EQ(env.Count(FileOp::kFields), 2);
  EXPECT_EQ(env.Count(FileOp::kRead), 3);
  EXPECT_EQ(env.Count(FileOp::kClose), 2);
}

// User 9 owns neither record, so the trace has no whole-record read and no write, yet both files
// are scanned, EMAIL.DAT closed before ONELINE.DAT is opened.
TEST_F(PurgeActionsTest, MessageFilesAreScannedInOrderAlsoWithoutMail) {
  sandbox.WriteFile("VBBS/MAIL/EMAIL.DAT", MailRecordBytes(1, 0, 1));
  sandbox.WriteFile("VBBS/MAIL/ONELINE.DAT", MailRecordBytes(2, 0, 2));
  FaultEnv env(platform::CurrentEnv());
  {
    ScopedEnv scoped(env);
    MarkUserMail(paths, 9);
  }
  EXPECT_EQ(env.TraceText(),
            "open C:\\VBBS\\MAIL\\EMAIL.DAT -> 0\n"
            "size C:\\VBBS\\MAIL\\EMAIL.DAT -> 0\n"
            "seek C:\\VBBS\\MAIL\\EMAIL.DAT 0 -> 0\n"
            "fields C:\\VBBS\\MAIL\\EMAIL.DAT 1 -> 0\n"
            "close C:\\VBBS\\MAIL\\EMAIL.DAT -> 0\n"
            "open C:\\VBBS\\MAIL\\ONELINE.DAT -> 0\n"
            "size C:\\VBBS\\MAIL\\ONELINE.DAT -> 0\n"
            "seek C:\\VBBS\\MAIL\\ONELINE.DAT 0 -> 0\n"
            "fields C:\\VBBS\\MAIL\\ONELINE.DAT 1 -> 0\n"
            "close C:\\VBBS\\MAIL\\ONELINE.DAT -> 0\n");
}

TEST_F(PurgeActionsTest, MessageFileFailures) {
  ASSERT_EQ(::chmod(sandbox.Host("VBBS/MAIL/EMAIL.DAT").c_str(), 0444), 0);
  EXPECT_EQ(ExitCodeOf([&] { MarkUserMail(paths, 1); }), 5);  // even with no mail in it
  ASSERT_EQ(::chmod(sandbox.Host("VBBS/MAIL/EMAIL.DAT").c_str(), 0644), 0);
  std::filesystem::remove(sandbox.Host("VBBS/MAIL/ONELINE.DAT"));
  EXPECT_EQ(ExitCodeOf([&] { MarkUserMail(paths, 1); }), 2);
  EXPECT_NE(screen.find("Runtime error 002 at 1400:0010."), std::string::npos) << screen;
}

TEST_F(PurgeActionsTest, VoteSlotIsClearedInEveryTopicFile) {
  // Three whole topics of 546 bytes, then 545 bytes of a fourth, which does not count.
  sandbox.WriteFile("VBBS/VOTE.CFG", Patterned(546 * 3 + 545, 9));
  std::string vote1 = Patterned(40, 1);
  std::string vote2 = Patterned(20, 2);
  sandbox.WriteFile("VBBS/DATA/VOTE1.DAT", vote1);
  sandbox.WriteFile("VBBS/DATA/VOTE2.DAT", vote2);
  sandbox.WriteFile("VBBS/DATA/VOTE3.DAT", Patterned(8, 3));  // 4 slots
  sandbox.WriteFile("VBBS/DATA/VOTE4.DAT", "untouched");      // beyond the topic count
  // User 10's slot is bytes 18 and 19, since (10 - 1) * 2 = 18: inside VOTE1.DAT, at the very end
  // of VOTE2.DAT and past the end of VOTE3.DAT.
  ClearUserVotes(paths, 10);
  EXPECT_EQ(Read("VBBS/DATA/VOTE1.DAT"), vote1.replace(18, 2, std::string(2, '\0')));
  EXPECT_EQ(Read("VBBS/DATA/VOTE2.DAT"), vote2.replace(18, 2, std::string(2, '\0')));
  std::string vote3 = Read("VBBS/DATA/VOTE3.DAT");
  // Writing the slot past the end grows the file from 8 to 20 bytes. The old 8 bytes and the slot
  // are checked, but not bytes 8 to 17 between them.
  ASSERT_EQ(vote3.size(), 20u);
  EXPECT_EQ(vote3.substr(0, 8), Patterned(8, 3));
  EXPECT_EQ(vote3.substr(18), std::string(2, '\0'));
  EXPECT_EQ(Read("VBBS/DATA/VOTE4.DAT"), "untouched");
}

// With the journal open each slot is journaled as the file held it before
// the write, with the file's size: a slot held whole, a file that ends
// inside the slot, one that ends before it.
TEST_F(PurgeActionsTest, VoteSlotsAreJournaledAsTheFilesHeldThem) {
  sandbox.WriteFile("VBBS/VOTE.CFG", Patterned(546 * 3, 9));
  sandbox.WriteFile("VBBS/DATA/VOTE1.DAT", Patterned(40, 1));
  sandbox.WriteFile("VBBS/DATA/VOTE2.DAT", Patterned(19, 2));  // ends inside user 10's slot
  sandbox.WriteFile("VBBS/DATA/VOTE3.DAT", Patterned(8, 3));   // ends before it
  testsupport::MemoryJournalStore store;
  journal::RunStart start;
  start.paths = paths;
  start.sysPathsPath = "C:\\VBBS\\SYSPATHS.CFG";
  start.logPath = "C:\\VBBS\\DATA\\SIFTER.LOG";
  journal::JournalWriter writer;
  journal::ScopedRunJournal installed(writer);
  writer.Open(store, start);
  ClearUserVotes(paths, 10);
  writer.Close(std::nullopt);
  std::vector<journal::VoteEntry> votes;
  for (const journal::FoundEntry& found : journal::DecodeJournal(store.OnlyFile()).entries) {
    if (const auto* vote = std::get_if<journal::VoteEntry>(&found.entry)) votes.push_back(*vote);
  }
  // One entry for each topic, also if the slots were journaled ahead of the writes: a second entry
  // is made only when the file changed in between.
  ASSERT_EQ(votes.size(), 3u);
  struct Expected {
    uint32_t sizeBefore;
    uint8_t slotBytes;
    std::string slot;  // the bytes the file held, zero-filled to 2
  };
  // The slot starts at byte 18, so a file of 40 bytes holds both its bytes, one of 19 holds 19 -
  // 18 = 1, and one of 8 holds none.
  const Expected expected[] = {{40, 2, Patterned(40, 1).substr(18, 2)},
                               {19, 1, Patterned(19, 2).substr(18, 1) + std::string(1, '\0')},
                               {8, 0, std::string(2, '\0')}};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(votes[k].topic, static_cast<int32_t>(k + 1));
    EXPECT_EQ(votes[k].userNumber, 10);
    EXPECT_EQ(votes[k].sizeBefore, expected[k].sizeBefore);
    EXPECT_EQ(votes[k].slotBytes, expected[k].slotBytes);
    EXPECT_EQ(std::string(votes[k].slot.begin(), votes[k].slot.end()), expected[k].slot);
  }
}

// At 545 bytes the file is one short of a topic, so the count is 0 and the loop over topics never
// runs.
TEST_F(PurgeActionsTest, VoteConfigWithoutAWholeRecordOpensNoVoteFile) {
  sandbox.WriteFile("VBBS/VOTE.CFG", std::string(545, 'v'));
  FaultEnv env(platform::CurrentEnv());
  {
    ScopedEnv scoped(env);
    ClearUserVotes(paths, 1);
  }
  EXPECT_EQ(env.TraceText(),
            "open C:\\VBBS\\VOTE.CFG -> 0\nsize C:\\VBBS\\VOTE.CFG -> 0\n"
            "close C:\\VBBS\\VOTE.CFG -> 0\n");
}

TEST_F(PurgeActionsTest, MissingVoteFiles) {
  std::filesystem::remove(sandbox.Host("VBBS/VOTE.CFG"));
  EXPECT_EQ(ExitCodeOf([&] { ClearUserVotes(paths, 1); }), 2);
  EXPECT_NE(screen.find("Runtime error 002 at 1500:0010."), std::string::npos);
  // Two topics but only the first vote file: the run stops at VOTE2.DAT, when user 1's slot in
  // VOTE1.DAT, here the whole file, is already cleared.
  sandbox.WriteFile("VBBS/VOTE.CFG", std::string(546 * 2, 'v'));
  sandbox.WriteFile("VBBS/DATA/VOTE1.DAT", "ab");
  EXPECT_EQ(ExitCodeOf([&] { ClearUserVotes(paths, 1); }), 2);
  EXPECT_EQ(Read("VBBS/DATA/VOTE1.DAT"), std::string(2, '\0'));
}

TEST_F(PurgeActionsTest, UserIndexIsDeletedByItsDataDirectoryName) {
  struct Case {
    bool inData;
    bool inCurrent;
    int exitCode;  // -1: no stop
  };
  // The last case stops with 2: the copy in the current directory makes the search succeed, but
  // the file to delete is named in the data directory, where there is none.
  for (const Case& c : std::vector<Case>{
           {false, false, -1}, {true, false, -1}, {true, true, -1}, {false, true, 2}}) {
    // A copy in the current directory outlives its case, so both are removed first; removing a
    // file that is not there is no error.
    std::filesystem::remove(sandbox.Host("VBBS/DATA/USERFILE.IDX"));
    std::filesystem::remove(sandbox.Host("VBBS/USERFILE.IDX"));
    if (c.inData) sandbox.WriteFile("VBBS/DATA/USERFILE.IDX", "data");
    if (c.inCurrent) sandbox.WriteFile("VBBS/USERFILE.IDX", "current");
    EXPECT_EQ(ExitCodeOf([&] { RemoveUserIndex(paths); }), c.exitCode);
    EXPECT_FALSE(sandbox.ReadFile("VBBS/DATA/USERFILE.IDX").has_value());
    EXPECT_EQ(sandbox.ReadFile("VBBS/USERFILE.IDX").has_value(), c.inCurrent);
  }
}

}  // namespace
}  // namespace purge
