/*
 * Runs journal writers against an in-memory host and an in-memory journal store, then decodes the
 * stored bytes and checks the entries. The fixture builds one RunStart that tests hand to Open;
 * entries then go in through the free functions, which reach the installed writer, or through the
 * writer's own methods, and Close adds the run's end. Failures are planted in a store laid over
 * the memory one, and the resulting stop is seen as an exit code, as screen text and as hints.
 * Files, screen text and hints build up across writers, so a check that expects one run's output
 * needs them emptied first.
 */
#include "journal/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "journal/entries.h"
#include "platform/hints.h"
#include "platform/screen_testing.h"
#include "testsupport/fault_journal_store.h"
#include "testsupport/memory_env.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/run_stop.h"

namespace journal {
namespace {

namespace j = journal;
using testsupport::FaultJournalStore;
using testsupport::JournalCall;

// Pads with blanks to a 40-byte field. The text must not be longer than 40 bytes: the unsigned
// subtraction would wrap and the string constructor throw.
std::string Field40(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

struct JournalTest : testing::Test {
  testsupport::MemoryEnv env{'C', "VBBS"};
  // Declared after env, so it is destroyed first and puts the previous Env back while env still
  // exists.
  platform::ScopedEnv scoped{env};
  testsupport::MemoryJournalStore memory;
  std::string screen;
  RunStart start;

  void SetUp() override {
    platform::ScreenStartForTesting(&screen, [] { return -1; });
    // Drops hints left by an earlier test; the tests compare the whole list.
    platform::TakeHints();
    platform::SetHintSource("sifter");  // as sifter's main names it
    env.AddDirectory("C:\\VBBS\\DATA");
    env.AddDirectory("C:\\VBBS\\MAIL");
    // Nine fields of 40 bytes. Those at 0, 80 and 280 become the system, data and mail folders
    // checked later; the others stay filled with 'x'.
    std::string bytes(360, 'x');
    bytes.replace(0, 40, Field40("C:\\VBBS"));
    bytes.replace(80, 40, Field40("C:\\VBBS\\DATA"));
    // Not a drive letter followed by a colon, so no host folder can be found for it and the
    // FOLDERS entry must carry an empty host path for mail.
    bytes.replace(280, 40, Field40("NOWHERE:\\MAIL"));
    std::copy(bytes.begin(), bytes.end(), start.paths.bytes.begin());
    start.arguments = {"/NOTCALLED=730", "/PROMPT"};
    start.sysPathsPath = "C:\\VBBS\\SYSPATHS.CFG";
    start.logPath = "C:\\VBBS\\DATA\\SIFTER.LOG";
    env.SetFile(start.logPath, "the log before\r\n");
  }
  void TearDown() override {
    platform::ScreenFinish();
    platform::TakeHints();
  }

  std::vector<j::Entry> Entries() {
    std::vector<j::Entry> entries;
    // OnlyFile is meant for a store holding a single journal, so a test that opens a second writer
    // on the same store clears the files before it calls this.
    for (j::FoundEntry& found : j::DecodeJournal(memory.OnlyFile()).entries) {
      entries.push_back(found.entry);
    }
    return entries;
  }
  // What a whole run's worth of calls writes, made as the pass makes them:
  // through the run's journal, the writer installed.
  void WriteARun(JournalWriter& writer) {
    // Installed only until this function returns. The writer stays open after that, so the test
    // itself calls Close to get RUN-END written.
    ScopedRunJournal installed(writer);
    writer.Open(memory, start);
    WriteUserFile("C:\\VBBS\\DATA\\USERFILE.DAT", 9);
    bbsfiles::UserRecord user;
    user.bytes.fill('u');
    WriteUser(4, user);
    bbsfiles::MailRecord message;
    message.bytes.fill('m');
    // Both numbers are stored low byte first: the owner 4 must come back as 4, 0, 0, 0 and the
    // mark 0x0102 as 2, 1.
    bbsfiles::PutS32(message.bytes.data() + 4, 4);
    bbsfiles::PutU16(message.bytes.data() + 332, 0x0102);
    WriteMail(bbsfiles::FileRole::kOneLine, 4, 17, message);
    // Only the first byte belongs to the slot, as the count of 1 passed below says.
    const uint8_t slot[2] = {7, 0};
    WriteVote(2, 4, 7, slot, 1);
    WritePassEnd();
    WriteIndex("C:\\VBBS\\DATA\\USERFILE.IDX");
  }
};

TEST_F(JournalTest, WritesEveryEntryInTheDocumentedOrder) {
  JournalWriter writer;
  WriteARun(writer);
  writer.Close(std::nullopt);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(memory.OpenHandles(), 0u);
  std::vector<j::Entry> entries = Entries();
  // Open writes three entries (start, folders, previous log), the calls in WriteARun six more and
  // Close the last: 3 + 6 + 1 = 10.
  ASSERT_EQ(entries.size(), 10u);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Entry types are numbered from 1 in the order a run writes them, so the entry at index 0 has
    // type 1 and RUN-END, at index 9, type 10.
    EXPECT_EQ(static_cast<size_t>(j::TypeOf(entries[i])), i + 1);
  }
  const auto& begin = std::get<j::StartEntry>(entries[0]);
  EXPECT_EQ(begin.arguments, start.arguments);
  EXPECT_EQ(begin.sysPathsDosPath, "C:\\VBBS\\SYSPATHS.CFG");
  EXPECT_EQ(begin.sysPathsHostPath, testsupport::MemoryHostPath("C/VBBS/SYSPATHS.CFG"));
  // The test sets no clock, so the time's value can't be foreseen and only its length is checked.
  EXPECT_EQ(begin.startTime.size(), 19u);
  const auto& folders = std::get<j::FoldersEntry>(entries[1]);
  EXPECT_EQ(folders.data.dirText, "C:\\VBBS\\DATA");
  EXPECT_EQ(folders.data.hostFolder, testsupport::MemoryHostPath("C/VBBS/DATA"));
  EXPECT_EQ(folders.mail.hostFolder, "");  // the host could not say
  EXPECT_EQ(folders.system.hostFolder, testsupport::MemoryHostPath("C/VBBS"));
  const auto& previous = std::get<j::PreviousLogEntry>(entries[2]);
  EXPECT_EQ(previous.kind, 1);
  EXPECT_EQ(previous.bytes, "the log before\r\n");
  EXPECT_EQ(std::get<j::UserFileEntry>(entries[3]).hostPath,
            testsupport::MemoryHostPath("C/VBBS/DATA/USERFILE.DAT"));
  EXPECT_EQ(std::get<j::UserEntry>(entries[4]).userNumber, 4);
  const auto& mail = std::get<j::MailEntry>(entries[5]);
  EXPECT_EQ(mail.file, j::MailFile::kOneLine);
  EXPECT_EQ(mail.index, 17);
  EXPECT_EQ(mail.deletedMark, (std::array<uint8_t, 2>{2, 1}));
  EXPECT_EQ(mail.owner, (std::array<uint8_t, 4>{4, 0, 0, 0}));
  const auto& vote = std::get<j::VoteEntry>(entries[6]);
  EXPECT_EQ(vote.topic, 2);
  EXPECT_EQ(vote.sizeBefore, 7u);
  EXPECT_EQ(vote.slotBytes, 1);
  EXPECT_EQ(vote.slot[0], 7);
  const auto& passEnd = std::get<j::PassEndEntry>(entries[7]);
  // WritePassEnd takes no arguments: the 9 is the user count given to WriteUserFile, and the 1
  // below matches the single WriteUser.
  EXPECT_EQ(passEnd.userCount, 9);
  EXPECT_EQ(passEnd.purged, 1);
  EXPECT_EQ(std::get<j::RunEndEntry>(entries[9]).cause, 0);
  EXPECT_TRUE(platform::TakeHints().empty());
}

TEST_F(JournalTest, TellsWhatLayAtTheLogsPath) {
  // SetUp put a file at the log's path, which gives kind 1. With nothing there the kind is 0, and
  // with a directory there, as in the second half, it is 2.
  env.Delete(start.logPath);
  JournalWriter first;
  first.Open(memory, start);
  first.Close(std::nullopt);
  EXPECT_EQ(std::get<j::PreviousLogEntry>(Entries()[2]).kind, 0);
  // Leaves the second run's journal as the only file, which Entries needs.
  memory.files().clear();
  env.AddDirectory(start.logPath);
  JournalWriter second;
  second.Open(memory, start);
  second.Close(platform::RunEnded{5, platform::EndCause::kRuntimeError, 0x11000020});
  std::vector<j::Entry> entries = Entries();
  EXPECT_EQ(std::get<j::PreviousLogEntry>(entries[2]).kind, 2);
  // The ending given to Close comes back in RUN-END, exit code and location unchanged; without an
  // ending, the cause is 0.
  const auto& end = std::get<j::RunEndEntry>(entries.back());
  EXPECT_EQ(end.cause, 5);
  EXPECT_EQ(end.exitCode, 5);
  EXPECT_EQ(end.location, 0x11000020u);
}

// The run's name is its file's, as sifter-undo lists it: two runs of one
// second get two names, and each names its own file.
TEST_F(JournalTest, NamesTheRunAsItsFileIsNamed) {
  JournalWriter first;
  EXPECT_EQ(first.RunName(), "");
  first.Open(memory, start);
  first.Close(std::nullopt);
  JournalWriter second;
  second.Open(memory, start);
  second.Close(std::nullopt);
  // Both runs go to the same store, so equal names would make them share one file. The names stay
  // readable after Close.
  EXPECT_NE(first.RunName(), second.RunName());
  for (const JournalWriter* writer : {&first, &second}) {
    EXPECT_EQ(memory.files().count(writer->RunName() + ".journal"), 1u) << writer->RunName();
  }
}

// No writer installed, or one that was never opened (the journal turned
// off): every call does nothing.
TEST_F(JournalTest, WithoutAJournalNothingIsWritten) {
  const uint8_t slot[2] = {0, 0};
  // Run twice: first with no writer installed, then with one installed that was never opened.
  auto writeSome = [&] {
    WriteUserFile("C:\\VBBS\\DATA\\USERFILE.DAT", 9);
    WriteUser(4, bbsfiles::UserRecord{});
    WriteMail(bbsfiles::FileRole::kEmail, 4, 0, bbsfiles::MailRecord{});
    WriteVote(1, 4, 8, slot, 2);
    WritePassEnd();
    WriteIndex("C:\\VBBS\\DATA\\USERFILE.IDX");
  };
  writeSome();
  EXPECT_FALSE(IsOpen());
  JournalWriter off;
  {
    ScopedRunJournal installed(off);
    writeSome();
    EXPECT_FALSE(IsOpen());
  }
  // The writer's own methods must be as harmless before Open as the free functions are, Close
  // included.
  off.WriteUser(4, bbsfiles::UserRecord{});
  off.Close(std::nullopt);
  EXPECT_FALSE(off.IsOpen());
  EXPECT_TRUE(memory.files().empty());
}

// The run's journal is the writer installed last, while its scope lasts;
// then the one before it again.
TEST_F(JournalTest, TheRunsJournalIsTheWriterInstalled) {
  testsupport::MemoryJournalStore other;
  JournalWriter outer;
  JournalWriter inner;
  ScopedRunJournal installedOuter(outer);
  outer.Open(memory, start);
  inner.Open(other, start);
  {
    // Takes over from outer for this block only, so user 7 goes to the other store while 8 and 9,
    // written after the block, go to memory. Leaving the block uninstalls inner but doesn't close
    // it.
    ScopedRunJournal installedInner(inner);
    WriteUser(7, bbsfiles::UserRecord{});
  }
  WriteUser(8, bbsfiles::UserRecord{});
  WriteUser(9, bbsfiles::UserRecord{});
  EXPECT_TRUE(IsOpen());
  inner.Close(std::nullopt);
  outer.Close(std::nullopt);
  // outer is still installed here; IsOpen asks whether the installed writer is open, not just
  // whether there is one.
  EXPECT_FALSE(IsOpen());
  auto users = [](const std::string& bytes) {
    std::vector<int32_t> numbers;
    for (const j::FoundEntry& found : j::DecodeJournal(bytes).entries) {
      if (const auto* user = std::get_if<j::UserEntry>(&found.entry)) {
        numbers.push_back(user->userNumber);
      }
    }
    return numbers;
  };
  EXPECT_EQ(users(other.OnlyFile()), std::vector<int32_t>{7});
  EXPECT_EQ(users(memory.OnlyFile()), (std::vector<int32_t>{8, 9}));
}

// A writer dropped while open (no run end came) closes its file, which
// then ends without RUN-END, as a run cut short leaves it.
TEST_F(JournalTest, AWriterDroppedWhileOpenClosesItsFileWithoutAnEnd) {
  {
    JournalWriter writer;
    writer.Open(memory, start);
    writer.WriteUser(4, bbsfiles::UserRecord{});
  }
  EXPECT_EQ(memory.OpenHandles(), 0u);
  std::vector<j::Entry> entries = Entries();
  // Three entries from Open and the one user; the destructor adds nothing.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<j::UserEntry>(entries.back()));
}

// The stop's line from what the run showed.
std::string StopLine(const std::string& screen) {
  // Cuts from "Runtime error " through the first full stop after it, and gives an empty string
  // when the screen shows no stop.
  size_t at = screen.find("Runtime error ");
  return at == std::string::npos ? "" : screen.substr(at, screen.find('.', at) + 1 - at);
}

TEST_F(JournalTest, ACreateThatFailsStopsTheRunWithTheHostsNumberAndAHint) {
  FaultJournalStore faulty(memory);
  // The first create fails with 101. That number becomes the exit code and the one on the screen,
  // while the path and the reason appear only in the hint.
  faulty.FailCall(JournalCall::kCreate, 1,
                  {101, "/home/sysop/.local/state/sifter", "No space left on device"});
  JournalWriter writer;
  int code = testsupport::ExitCodeOf([&] { writer.Open(faulty, start); });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(StopLine(screen), "Runtime error 101 at 1900:0020.");
  EXPECT_EQ(platform::TakeHints(),
            std::vector<std::string>{"sifter: can't create the journal in "
                                     "/home/sysop/.local/state/sifter: No space left on device"});
  EXPECT_FALSE(writer.IsOpen());
}

// Each entry in turn: the stop comes at the journal's location for its
// type, with the host's number, before the call returns.
TEST_F(JournalTest, AnEntryThatFailsStopsAtTheLocationOfItsType) {
  // Each entry is one append, so append k is the entry of type k: 1 to 3 fail inside Open, 4 to 9
  // in the calls after it, and 10 in Close.
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE("append " + std::to_string(k));
    memory.files().clear();
    screen.clear();
    FaultJournalStore faulty(memory);
    faulty.FailCall(JournalCall::kAppend, k, {5, "/j/run.journal", "Permission denied"});
    JournalWriter writer;
    int code = testsupport::ExitCodeOf([&] {
      RunStart copy = start;
      writer.Open(faulty, copy);
      writer.WriteUserFile("C:\\VBBS\\DATA\\USERFILE.DAT", 9);
      writer.WriteUser(4, bbsfiles::UserRecord{});
      writer.WriteMail(bbsfiles::FileRole::kEmail, 4, 0, bbsfiles::MailRecord{});
      const uint8_t slot[2] = {0, 0};
      writer.WriteVote(1, 4, 8, slot, 2);
      writer.WritePassEnd();
      writer.WriteIndex("C:\\VBBS\\DATA\\USERFILE.IDX");
    });
    // The tenth, RUN-END, is written by Close, which never stops.
    std::optional<platform::RunEnded> ending;
    // ExitCodeOf gives -1 when the calls ran through without a stop; the ending then stays empty,
    // as for a run that finished normally.
    if (code != -1) ending = platform::RunEnded{code, platform::EndCause::kRuntimeError, 0};
    writer.Close(ending);
    std::vector<std::string> hints = platform::TakeHints();
    if (k == 10) {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(hints, std::vector<std::string>{"sifter: can't finish the journal /j/run.journal: "
                                                "Permission denied (sifter-undo lists the run as "
                                                "cut short)"});
      continue;
    }
    EXPECT_EQ(code, 5);
    char location[8];
    // The location is 01 followed by the type in two hex digits: a failed USER entry, k = 5, stops
    // at 1900:0105.
    std::snprintf(location, sizeof location, "01%02X", k);
    EXPECT_EQ(StopLine(screen), "Runtime error 005 at 1900:" + std::string(location) + ".");
    EXPECT_EQ(hints, std::vector<std::string>{"sifter: can't write the journal /j/run.journal: "
                                              "Permission denied"});
    // What came before the failed entry is in the journal, and the run's
    // end after it.
    j::DecodedJournal decoded = j::DecodeJournal(memory.OnlyFile());
    // The k - 1 entries before the failed one, plus the RUN-END that Close still appends: for k =
    // 4, three from Open and the end.
    ASSERT_EQ(decoded.entries.size(), static_cast<size_t>(k));
    // Nothing of the failed entry reached the file: the end follows at once
    // and names the place where it would have been.
    const j::FoundEntry& last = decoded.entries.back();
    ASSERT_TRUE(std::holds_alternative<j::RunEndEntry>(last.entry));
    EXPECT_EQ(std::get<j::RunEndEntry>(last.entry).failedEntryAt, last.offset);
  }
}

}  // namespace
}  // namespace journal
