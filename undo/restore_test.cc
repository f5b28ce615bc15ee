#include "undo/restore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/report.h"
#include "testsupport/memory_env.h"

namespace undo {
namespace {

namespace j = journal;
using namespace std::string_literals;

// Offsets and sizes of the fields a purge writes, from the user record's
// layout (handle, flags, clearedOnPurge, securityLevel, markedOnPurge).
struct Field {
  size_t offset;
  size_t size;
};
constexpr Field kHandle{0, 40};
constexpr Field kFlags{343, 26};
constexpr Field kCleared{369, 4};
constexpr Field kSecurity{373, 2};
constexpr Field kMarked{381, 2};
constexpr size_t kUserSize = 1048;
constexpr size_t kMailSize = 582;

const std::string kUserFile = "C:\\VBBS\\DATA\\USERFILE.DAT";
const std::string kEmail = "C:\\VBBS\\MAIL\\EMAIL.DAT";
const std::string kLog = "C:\\VBBS\\DATA\\SIFTER.LOG";
const std::string kIndex = "C:\\VBBS\\DATA\\USERFILE.IDX";
std::string Vote(int k) { return "C:\\VBBS\\DATA\\VOTE" + std::to_string(k) + ".DAT"; }

// A record as the BBS had it: every field differs from what a purge writes.
std::string UserBytes(int seed) {
  std::string bytes(kUserSize, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('A' + (i * 7 + seed) % 26);
  bytes[kMarked.offset] = 5;  // markedOnPurge 5, never the purge's 1
  bytes[kMarked.offset + 1] = 0;
  // The handle as the BBS pads it: "Caller 2" and spaces.
  std::string handle = "Caller " + std::to_string(seed);
  bytes.replace(kHandle.offset, kHandle.size,
                handle + std::string(kHandle.size - handle.size(), ' '));
  return bytes;
}

// The same record after the purge: the five fields as the layout's table
// says, written here by hand.
std::string Purged(std::string bytes) {
  bytes.replace(kHandle.offset, kHandle.size, std::string(40, ' '));
  bytes.replace(kFlags.offset, kFlags.size, std::string(26, ' '));
  bytes.replace(kCleared.offset, kCleared.size, std::string(4, '\0'));
  bytes.replace(kSecurity.offset, kSecurity.size, std::string(2, '\0'));
  bytes.replace(kMarked.offset, kMarked.size, std::string("\1\0", 2));
  return bytes;
}

std::string MailBytes(int32_t owner, uint16_t mark, char fill) {
  std::string bytes(kMailSize, fill);
  for (int i = 0; i < 4; ++i)
    bytes[4 + i] = static_cast<char>(static_cast<uint32_t>(owner) >> (8 * i));
  bytes[332] = static_cast<char>(mark & 0xFF);
  bytes[333] = static_cast<char>(mark >> 8);
  return bytes;
}

struct RestoreTest : testing::Test {
  testsupport::MemoryEnv env{'C', "VBBS"};
  platform::ScopedEnv scoped{env};
  std::vector<j::Entry> entries;
  std::vector<std::string> before;  // record bytes of users 1.. as they were
  std::string userFile;

  void SetUp() override {
    entries.push_back(j::StartEntry{
        "2026-12-24 09:07:10", testsupport::MemoryHostPath("C/VBBS"), {}, {}, "", ""});
    entries.push_back(
        j::FoldersEntry{{"C:\\VBBS\\DATA", testsupport::MemoryHostPath("C/VBBS/DATA")},
                        {"C:\\VBBS\\MAIL", testsupport::MemoryHostPath("C/VBBS/MAIL")},
                        {"C:\\VBBS", testsupport::MemoryHostPath("C/VBBS")}});
    entries.push_back(j::PreviousLogEntry{1, "the log before\r\n"});
    entries.push_back(
        j::UserFileEntry{kUserFile, testsupport::MemoryHostPath("C/VBBS/DATA/USERFILE.DAT")});
    for (int n = 1; n <= 4; ++n) {
      before.push_back(UserBytes(n));
      userFile += before.back();
    }
    env.SetFile(kIndex, "index");
    env.SetFile(kLog, "the log before\r\n");  // as if the run stopped before creating it
  }

  // User n purged: its entry, and its record as the purge left it.
  void PurgeUser(int32_t n) {
    j::UserEntry entry;
    entry.userNumber = n;
    std::copy(before[n - 1].begin(), before[n - 1].end(), entry.record.bytes.begin());
    entries.push_back(entry);
    userFile.replace((n - 1) * kUserSize, kUserSize, Purged(before[n - 1]));
  }
  void WriteUserFile() { env.SetFile(kUserFile, userFile); }
  std::string UserFileNow() { return *env.File(kUserFile); }
  std::string RecordNow(int32_t n) { return UserFileNow().substr((n - 1) * kUserSize, kUserSize); }

  void AddVote(int32_t topic, int32_t n, uint32_t sizeBefore, std::string slot) {
    j::VoteEntry vote;
    vote.topic = topic;
    vote.userNumber = n;
    vote.sizeBefore = sizeBefore;
    // A slot is at most two bytes; the bound also tells GCC so.
    const size_t length = std::min(slot.size(), vote.slot.size());
    vote.slotBytes = static_cast<uint8_t>(length);
    std::copy_n(slot.begin(), length, vote.slot.begin());
    entries.push_back(vote);
  }
  void AddMail(int32_t n, int32_t index, uint16_t markBefore) {
    j::MailEntry mail;
    mail.file = j::MailFile::kEmail;
    mail.userNumber = n;
    mail.index = index;
    mail.deletedMark = {static_cast<uint8_t>(markBefore), static_cast<uint8_t>(markBefore >> 8)};
    mail.owner = {static_cast<uint8_t>(n), 0, 0, 0};
    entries.push_back(mail);
  }
  void EndNormally() { entries.push_back(j::RunEndEntry{}); }

  RestoreOutcome Restore(RestoreRequest request = {}) {
    j::DecodedJournal journal;
    for (const j::Entry& entry : entries) journal.entries.push_back({0, 0, entry});
    return RestoreRun(journal, request);
  }

  // The log text the run wrote, from the report's own texts.
  std::string RunLog(const std::vector<int32_t>& users) {
    std::string text = console::TitleLogText() + console::ColumnHeaderLogText();
    for (int32_t n : users) {
      bbsfiles::UserRecord record;
      std::copy(before[n - 1].begin(), before[n - 1].end(), record.bytes.begin());
      text += console::PurgedUserLogText(n, record);
    }
    return text;
  }
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST_F(RestoreTest, APurgedRecordComesBackAndTheIndexGoes) {
  PurgeUser(2);
  PurgeUser(4);
  WriteUserFile();
  RestoreOutcome out = Restore();
  EXPECT_EQ(RecordNow(2), before[1]);
  EXPECT_EQ(RecordNow(4), before[3]);
  EXPECT_EQ(RecordNow(1), before[0]);
  EXPECT_EQ(out.restored, 11);  // five fields each, and the index
  EXPECT_EQ(out.conflicts, 0);
  EXPECT_FALSE(env.File(kIndex));
  EXPECT_NE(Joined(out.lines).find("user 2 \"Caller 2\": record: restored handle, flags, "
                                   "security level, purge marks\n"),
            std::string::npos)
      << Joined(out.lines);
}

const std::string kZeros2("\0\0", 2);

// Each field on its own: what the purge wrote is put back, what was there
// before needs nothing, and a write cut short is finished backwards.
TEST_F(RestoreTest, EachFieldByItsOwnState) {
  PurgeUser(3);
  std::string record = Purged(before[2]);
  // The flags as they were (a purge cut short would not leave this, but a
  // sysop who put them back would).
  record.replace(kFlags.offset, kFlags.size, before[2].substr(kFlags.offset, kFlags.size));
  // The handle's write cut short after 10 bytes.
  record.replace(kHandle.offset + 10, 30, before[2].substr(kHandle.offset + 10, 30));
  userFile.replace(2 * kUserSize, kUserSize, record);
  WriteUserFile();

  RestoreOutcome out = Restore();
  EXPECT_EQ(RecordNow(3), before[2]);
  EXPECT_EQ(out.conflicts, 0) << Joined(out.lines);
  EXPECT_EQ(out.restored, 5);   // four fields and the index
  EXPECT_EQ(out.unchanged, 2);  // the flags, and the log, which the run did not replace
  EXPECT_NE(Joined(out.lines).find("user 3 \"Caller 3\": record: restored handle, "
                                   "security level, purge marks\n"),
            std::string::npos)
      << Joined(out.lines);
  EXPECT_FALSE(env.File(kIndex));
}

// A record that is no longer what the purge left is someone else's: the
// number went to a new caller, or the BBS or the sysop used the blank
// record. Nothing of the purged user comes back, neither the record's
// fields nor its mail marks nor its vote slot, and the user is named once.
struct TakenCase {
  const char* name;
  std::function<void(std::string& record)> change;
  const char* line;  // the user's one line, after "conflict: "
};

class TakenNumberTest : public RestoreTest, public testing::WithParamInterface<TakenCase> {};

TEST_P(TakenNumberTest, NothingOfThePurgedUserComesBack) {
  PurgeUser(3);
  AddMail(3, 0, 0);
  AddMail(3, 1, 0);
  AddVote(1, 3, 8, "\x07\x01"s);
  std::string record = Purged(before[2]);
  GetParam().change(record);
  userFile.replace(2 * kUserSize, kUserSize, record);
  WriteUserFile();
  const std::string email = MailBytes(3, 1, 'a') + MailBytes(3, 1, 'b');
  const std::string votes = "abcd"s + kZeros2 + "gh"s;
  env.SetFile(kEmail, email);
  env.SetFile(Vote(1), votes);

  RestoreRequest request;
  request.runName = "20261224-090710";
  RestoreOutcome out = Restore(request);
  EXPECT_EQ(RecordNow(3), record);
  EXPECT_EQ(*env.File(kEmail), email);
  EXPECT_EQ(*env.File(Vote(1)), votes);
  EXPECT_EQ(out.conflicts, 1) << Joined(out.lines);
  EXPECT_EQ(out.restored, 0) << Joined(out.lines);
  EXPECT_TRUE(env.File(kIndex));  // no record came back: the index stays
  std::vector<std::string> userLines;
  for (const std::string& line : out.lines) {
    if (line.find("user 3") != std::string::npos) userLines.push_back(line);
  }
  EXPECT_EQ(userLines, std::vector<std::string>{"conflict: "s + GetParam().line});

  // The sysop who knows better gets the user back on purpose, the five
  // fields over whatever they hold and the mail and the vote as usual.
  request.user = 3;
  request.force = true;
  out = Restore(request);
  std::string forced = record;
  for (Field field : {kHandle, kFlags, kCleared, kSecurity, kMarked}) {
    forced.replace(field.offset, field.size, before[2].substr(field.offset, field.size));
  }
  EXPECT_EQ(RecordNow(3), forced);
  EXPECT_EQ(*env.File(kEmail), MailBytes(3, 0, 'a') + MailBytes(3, 0, 'b'));
  EXPECT_EQ(*env.File(Vote(1)), "abcd\x07\x01gh"s);
  EXPECT_EQ(out.conflicts, 0) << Joined(out.lines);
  EXPECT_NE(Joined(out.lines).find(" over a record changed since the purge (--force)\n"),
            std::string::npos)
      << Joined(out.lines);
}

void SetText(std::string& record, Field field, const std::string& text) {
  record.replace(field.offset, field.size,
                 (text + std::string(field.size, ' ')).substr(0, field.size));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TakenNumberTest,
    testing::Values(
        // A new caller laid into the blank record: a handle, level 10, no
        // flags, zero purge marks, and every other byte its own.
        TakenCase{
            "NewCaller",
            [](std::string& record) {
              for (size_t i = 0; i < record.size(); ++i) {
                record[i] = static_cast<char>('a' + (i * 11) % 26);
              }
              SetText(record, kHandle, "New Caller");
              SetText(record, kFlags, "");
              record.replace(kCleared.offset, 4, std::string(4, '\0'));
              record.replace(kSecurity.offset, 2, "\x0A\x00"s);
              record.replace(kMarked.offset, 2, std::string(2, '\0'));
            },
            "user 3 \"Caller 3\" is now \"New Caller\": the number went to a new caller since the "
            "purge; nothing of the old user was restored (sifter-undo 20261224-090710 "
            "--user 3 --force restores it anyway)"},
        // One of the purge's fields holds a third value.
        TakenCase{"SecurityLevelChanged",
                  [](std::string& record) { record[kSecurity.offset] = 20; },
                  "user 3 \"Caller 3\": its record was changed since the purge: the number may "
                  "have gone to "
                  "someone else; nothing of the old user was restored (sifter-undo "
                  "20261224-090710 --user 3 --force restores it anyway)"},
        // A byte the purge wrote as it read it (the call count).
        TakenCase{"AByteOutsideTheFields", [](std::string& record) { record[385] = 'Z'; },
                  "user 3 \"Caller 3\": its record was changed since the purge: the number may "
                  "have gone to "
                  "someone else; nothing of the old user was restored (sifter-undo "
                  "20261224-090710 --user 3 --force restores it anyway)"},
        // A handle with a control byte is shown as the other texts are.
        TakenCase{
            "HandleWithAnEscape",
            [](std::string& record) { SetText(record, kHandle, "Mal\x1b[2Jory"); },
            "user 3 \"Caller 3\" is now \"Mal\\x1b[2Jory\": the number went to a new caller since "
            "the purge; nothing of the old user was restored (sifter-undo "
            "20261224-090710 --user 3 --force restores it anyway)"}),
    [](const testing::TestParamInfo<TakenCase>& info) { return std::string(info.param.name); });

TEST_F(RestoreTest, ARecordAsItWasNeedsNothingAndKeepsTheIndex) {
  PurgeUser(1);
  userFile.replace(0, kUserSize, before[0]);  // cut short before the write
  WriteUserFile();
  RestoreOutcome out = Restore();
  EXPECT_EQ(out.restored, 0);
  EXPECT_EQ(out.unchanged, 6);  // the five fields and the log
  EXPECT_TRUE(env.File(kIndex));
  EXPECT_EQ(UserFileNow(), userFile);
}

TEST_F(RestoreTest, ARecordNoLongerThereIsAConflict) {
  PurgeUser(4);
  userFile.resize(3 * kUserSize + 100);
  WriteUserFile();
  RestoreOutcome out = Restore();
  EXPECT_EQ(out.conflicts, 1);
  EXPECT_EQ(UserFileNow(), userFile);
}

TEST_F(RestoreTest, MailMarksComeBackWhileTheRecordStillBelongsToTheUser) {
  PurgeUser(2);
  WriteUserFile();
  AddMail(2, 0, 0);  // marked by the purge: back to 0
  AddMail(2, 1, 1);  // already marked before: nothing to do
  AddMail(2, 2, 7);  // marked by the purge, the mark was 7
  AddMail(2, 3, 0);  // marked by the purge, then given another mark: kept
  AddMail(2, 4, 0);  // marked by the purge, then given to user 9: kept
  AddMail(2, 5, 0);  // the entry's write never happened: as before
  std::string email = MailBytes(2, 1, 'a') + MailBytes(2, 1, 'b') + MailBytes(2, 1, 'c') +
                      MailBytes(2, 3, 'd') + MailBytes(9, 1, 'e') + MailBytes(2, 0, 'f');
  env.SetFile(kEmail, email);
  RestoreOutcome out = Restore();
  std::string expected = MailBytes(2, 0, 'a') + MailBytes(2, 1, 'b') + MailBytes(2, 7, 'c') +
                         MailBytes(2, 3, 'd') + MailBytes(9, 1, 'e') + MailBytes(2, 0, 'f');
  EXPECT_EQ(*env.File(kEmail), expected);
  EXPECT_EQ(out.conflicts, 2);
  std::string lines = Joined(out.lines);
  EXPECT_NE(
      lines.find(
          "conflict: user 2 \"Caller 2\": EMAIL.DAT record 3: deleted mark is 3, not the 1 the "
          "purge wrote (it was 0): kept"),
      std::string::npos)
      << lines;
  EXPECT_NE(
      lines.find(
          "conflict: user 2 \"Caller 2\": EMAIL.DAT record 4: it now belongs to user 9: kept"),
      std::string::npos)
      << lines;
}

struct VoteCase {
  const char* name;
  uint32_t sizeBefore;     // of VOTE1.DAT, user 3's slot at bytes 4 and 5
  std::string slotBefore;  // the slot's bytes the file held
  std::string now;         // the file as it is when the undo runs
  std::string expected;    // and afterwards
  int conflicts;
};

class VoteRestoreTest : public RestoreTest, public testing::WithParamInterface<VoteCase> {};

TEST_P(VoteRestoreTest, PutsTheSlotAndTheSizeBack) {
  const VoteCase& c = GetParam();
  PurgeUser(3);
  WriteUserFile();
  AddVote(1, 3, c.sizeBefore, c.slotBefore);
  env.SetFile(Vote(1), c.now);
  RestoreOutcome out = Restore();
  EXPECT_EQ(*env.File(Vote(1)), c.expected) << Joined(out.lines);
  EXPECT_EQ(out.conflicts, c.conflicts) << Joined(out.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, VoteRestoreTest,
    testing::Values(
        VoteCase{"ClearedSlot", 8, "\x07\x01"s, "abcd"s + kZeros2 + "gh"s, "abcd\x07\x01gh"s, 0},
        VoteCase{"SlotAsBefore", 8, "\x07\x01"s, "abcd\x07\x01gh"s, "abcd\x07\x01gh"s, 0},
        VoteCase{"VotedAgain", 8, "\x07\x01"s, "abcd\x03\x00gh"s, "abcd\x03\x00gh"s, 1},
        VoteCase{"HalfWrittenSlot", 8, "\x07\x01"s, "abcd\x00\x01gh"s, "abcd\x07\x01gh"s, 0},
        // The purge extended the file from 2 bytes to 6.
        VoteCase{"Extended", 2, ""s, "ab"s + kZeros2 + kZeros2, "ab"s, 0},
        VoteCase{"NeverWritten", 2, ""s, "ab"s, "ab"s, 0},
        VoteCase{"ExtendedFurtherSince", 2, ""s, "ab"s + kZeros2 + kZeros2 + "xy"s,
                 "ab"s + kZeros2 + kZeros2 + "xy"s, 1},
        VoteCase{"AVoteInTheExtension", 2, ""s, "ab\x05"s + std::string(3, '\0'),
                 "ab\x05"s + std::string(3, '\0'), 1},
        // A write cut short: the file got one of the two bytes.
        VoteCase{"ExtendedByHalf", 4, ""s, "abcd"s + std::string(1, '\0'), "abcd"s, 0},
        // The file ended inside the slot: its one byte comes back.
        VoteCase{"PartOfTheSlot", 5, "\x09"s, "abcd"s + kZeros2, "abcd\x09"s, 0},
        VoteCase{"Shrunk", 8, "\x07\x01"s, "abc"s, "abc"s, 1}),
    [](const testing::TestParamInfo<VoteCase>& info) { return std::string(info.param.name); });

// Users 2 and 4 both extended VOTE1.DAT (from 2 bytes to 4, then to 8):
// undone last first, the file shrinks back in two steps.
TEST_F(RestoreTest, AFileExtendedTwiceShrinksBackInSteps) {
  PurgeUser(2);
  AddVote(1, 2, 2, "");
  PurgeUser(4);
  AddVote(1, 4, 4, "");
  WriteUserFile();
  env.SetFile(Vote(1), "ab" + std::string(6, '\0'));
  RestoreOutcome out = Restore();
  EXPECT_EQ(*env.File(Vote(1)), "ab");
  EXPECT_EQ(out.conflicts, 0) << Joined(out.lines);

  // One user alone can't be undone while the other's slot lies beyond.
  env.SetFile(Vote(1), "ab" + std::string(6, '\0'));
  WriteUserFile();
  RestoreRequest one;
  one.user = 2;
  out = Restore(one);
  EXPECT_EQ(*env.File(Vote(1)), "ab" + std::string(6, '\0'));
  EXPECT_EQ(out.conflicts, 1);
}

struct LogCase {
  const char* name;
  bool endedNormally;
  bool previousLog;  // else the run created the log
  int logUsers;      // the log now: the run's text up to and with this many users' lines
  int cutBytes;      // ... less this many bytes from its end
  bool restored;
};

class LogRestoreTest : public RestoreTest, public testing::WithParamInterface<LogCase> {};

TEST_P(LogRestoreTest, PutsTheOldLogBackOnlyOverTheRunsOwnText) {
  const LogCase& c = GetParam();
  if (!c.previousLog) entries[2] = j::PreviousLogEntry{0, ""};
  PurgeUser(1);
  PurgeUser(3);
  WriteUserFile();
  if (c.endedNormally) EndNormally();
  std::vector<int32_t> logged = {1, 3};
  logged.resize(static_cast<size_t>(c.logUsers));
  std::string log = RunLog(logged);
  log.resize(log.size() - static_cast<size_t>(c.cutBytes));
  env.SetFile(kLog, log);
  RestoreOutcome out = Restore();
  std::optional<std::string> now = env.File(kLog);
  if (!c.restored) {
    EXPECT_EQ(now, log);
    EXPECT_EQ(out.conflicts, 1);
  } else if (c.previousLog) {
    EXPECT_EQ(now, "the log before\r\n");
  } else {
    EXPECT_FALSE(now) << *now;
  }
}

INSTANTIATE_TEST_SUITE_P(Logs, LogRestoreTest,
                         testing::Values(LogCase{"WholeLog", true, true, 2, 0, true},
                                         LogCase{"CreatedByTheRun", true, false, 2, 0, true},
                                         LogCase{"ShortLogOfANormalEnd", true, true, 1, 0, false},
                                         LogCase{"CutShortRunsLogSoFar", false, true, 1, 0, true},
                                         LogCase{"CutShortMidLine", false, true, 2, 30, true},
                                         LogCase{"CutShortEmptyLog", false, false, 0, 200, true},
                                         LogCase{"MoreThanTheRunWrote", false, true, 2, -3, false}),
                         [](const testing::TestParamInfo<LogCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RestoreTest, ALogChangedSinceIsKeptAndAnOldLogStillThereNeedsNothing) {
  PurgeUser(1);
  WriteUserFile();
  EndNormally();
  env.SetFile(kLog, "the log before\r\n");
  RestoreOutcome out = Restore();
  EXPECT_EQ(out.conflicts, 0);
  EXPECT_EQ(*env.File(kLog), "the log before\r\n");

  env.SetFile(kLog, RunLog({1}) + "a note of the sysop\r\n");
  WriteUserFile();
  out = Restore();
  EXPECT_EQ(out.conflicts, 1);
  EXPECT_EQ(*env.File(kLog), RunLog({1}) + "a note of the sysop\r\n");
}

TEST_F(RestoreTest, OneUserLeavesTheOthersAndTheLog) {
  PurgeUser(2);
  PurgeUser(3);
  WriteUserFile();
  EndNormally();
  env.SetFile(kLog, RunLog({2, 3}));
  RestoreRequest one;
  one.user = 3;
  RestoreOutcome out = Restore(one);
  EXPECT_EQ(out.users, 1);
  EXPECT_EQ(RecordNow(3), before[2]);
  EXPECT_EQ(RecordNow(2), Purged(before[1]));
  EXPECT_EQ(*env.File(kLog), RunLog({2, 3}));
  EXPECT_FALSE(env.File(kIndex));
}

TEST_F(RestoreTest, ADryRunWritesNothing) {
  PurgeUser(2);
  AddVote(1, 2, 2, "");
  AddMail(2, 0, 0);
  WriteUserFile();
  EndNormally();
  env.SetFile(Vote(1), "ab" + kZeros2);
  env.SetFile(kEmail, MailBytes(2, 1, 'm'));
  env.SetFile(kLog, RunLog({2}));
  auto files = env.files();
  RestoreRequest dry;
  dry.dryRun = true;
  RestoreOutcome out = Restore(dry);
  EXPECT_EQ(env.files(), files);
  EXPECT_EQ(out.restored, 9);  // 5 fields, the mark, the size, the log, the index
  EXPECT_NE(Joined(out.lines).find("would restore handle"), std::string::npos);
  EXPECT_EQ(env.OpenHandles(), 0u);
}

TEST_F(RestoreTest, AFileThatFailsIsReportedAndTheRestStillRestored) {
  PurgeUser(2);
  AddMail(2, 0, 0);
  WriteUserFile();
  env.SetFile(kEmail, MailBytes(2, 1, 'm'));
  env.SetReadOnly(kEmail, true);
  RestoreOutcome out = Restore();
  EXPECT_EQ(out.failures, 1);
  EXPECT_NE(
      Joined(out.lines).find("error: can't open EMAIL.DAT (Z:\\memory\\C\\VBBS\\MAIL\\EMAIL.DAT): "
                             "access denied (5)"),
      std::string::npos)
      << Joined(out.lines);
  EXPECT_EQ(RecordNow(2), before[1]);
}

// Without the entry that places the folders, no file has a place the run
// could be shown to have opened: the user file's own entry names a folder,
// but only the data folder's entry (or the run's start folder) vouches for
// it. Everything is skipped, and nothing is written.
TEST_F(RestoreTest, EntriesWithoutTheirFolderAreSkipped) {
  entries.erase(entries.begin() + 1);
  PurgeUser(2);
  AddMail(2, 0, 0);
  AddVote(1, 2, 8, kZeros2);
  WriteUserFile();
  env.SetFile(kEmail, MailBytes(2, 1, 'm'));
  auto files = env.files();
  RestoreOutcome out = Restore();
  EXPECT_EQ(out.skipped, 2) << Joined(out.lines);  // the user, and the log
  EXPECT_EQ(env.files(), files);
}

}  // namespace
}  // namespace undo
