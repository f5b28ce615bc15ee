#include "app/undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/entries.h"
#include "platform/clock_testing.h"
#include "platform/host.h"
#include "testsupport/memory_env.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/undo_run.h"

namespace app {
namespace {

namespace j = journal;

// The paths of a text written with "/" ("/memory/journal", "/bbs/a"), as
// sifter-undo writes them on this host: with "\\" on Windows.
std::string Written(std::string text) {
  if (platform::HostCommandShell() != platform::HostShell::kWindowsCmd) return text;
  for (const char* path : {"/memory/journal", "/bbs/a", "/bbs/b"}) {
    std::string host = path;
    for (char& c : host) c = c == '/' ? '\\' : c;
    for (size_t at; (at = text.find(path)) != std::string::npos;)
      text.replace(at, host.size(), host);
  }
  return text;
}
using testsupport::RunUndoInProcess;

std::string StartOf(const std::string& time, const std::string& folder,
                    std::vector<std::string> args = {}) {
  // The folder goes in twice, as the place the run started and as the host path of its
  // SYSPATHS.CFG, so a run built here matches a folder on both counts.
  return j::EncodeEntry(
      j::StartEntry{time, folder, {}, std::move(args), "SYSPATHS.CFG", folder + "/SYSPATHS.CFG"});
}

// The location matters for a run-time error: its high 16 bits are printed before the colon and its
// low 16 after, so 0x13000010 reads 1300:0010.
std::string EndOf(uint8_t cause, int32_t code, uint32_t location = 0) {
  return j::EncodeEntry(j::RunEndEntry{cause, code, location, j::kNoFailedEntry});
}

// A purged user's entry; the handle fills the record's first 40 bytes, padded
// with spaces, as the BBS writes it.
std::string UserOf(int32_t n, const std::string& handle = "") {
  j::UserEntry user{n, {}};
  if (!handle.empty()) {
    std::string padded = handle + std::string(40 - handle.size(), ' ');
    std::copy(padded.begin(), padded.end(), user.record.bytes.begin());
  }
  return j::EncodeEntry(user);
}

TEST(UndoListTest, ShowsEachRunWithHowItEnded) {
  testsupport::MemoryJournalStore store;
  auto& files = store.files();
  files["20261224-090000.journal"] =
      StartOf("2026-12-24 09:00:00", "/bbs/a", {"/NOTCALLED=730", "/FLAG=A B"}) +
      UserOf(3, "Stealth Wolf") +
      UserOf(9,
             "Ren\x82"
             "e") +
      EndOf(0, 0);
  files["20261224-090000-2.journal"] = StartOf("2026-12-24 09:00:00", "/bbs/a") + EndOf(6, 255);
  files["20261224-090000-10.journal"] =
      StartOf("2026-12-24 09:00:00", "/bbs/a") + UserOf(1) + EndOf(5, 5, 0x13000010);
  files["20261224-090100.journal"] = StartOf("2026-12-24 09:01:00", "/bbs/b") + UserOf(1);
  files["20261224-090200.journal"] = StartOf("2026-12-24 09:02:00", "/bbs/b") + EndOf(3, 0);
  files["20261224-090300.journal"] =
      StartOf("2026-12-24 09:03:00", "/bbs/b") + "garbage" + EndOf(4, 0);
  testsupport::UndoResult list = RunUndoInProcess({}, &store);
  // The command line in the words of the host's shell, to be pasted there.
  const std::string flag = platform::HostCommandShell() == platform::HostShell::kWindowsCmd
                               ? "\"/FLAG=A B\""
                               : "'/FLAG=A B'";
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(
      list.out,
      Written("Purge runs in the journal (/memory/journal), oldest first:\n"
              "\n20261224-090000\n"
              "    started 2026-12-24 09:00:00 in /bbs/a\n"
              "    sifter /NOTCALLED=730 " +
              flag +
              "\n"
              "    2 users purged, ended normally\n"
              "        3 \"Stealth Wolf\", 9 \"Ren\\x82e\"\n"
              "\n20261224-090000-2\n"
              "    started 2026-12-24 09:00:00 in /bbs/a\n"
              "    sifter\n"
              "    0 users purged, cut short by a break (exit code 255)\n"
              "\n20261224-090000-10\n"
              "    started 2026-12-24 09:00:00 in /bbs/a\n"
              "    sifter\n"
              "    1 user purged, cut short by a run-time error: Runtime error 005 at 1300:0010\n"
              "        1\n"
              "\n20261224-090100\n"
              "    started 2026-12-24 09:01:00 in /bbs/b\n"
              "    sifter\n"
              "    1 user purged, cut short: no end recorded (a crash, or the journal was cut)\n"
              "        1\n"
              "\n20261224-090200\n"
              "    started 2026-12-24 09:02:00 in /bbs/b\n"
              "    sifter\n"
              "    0 users purged, stopped at a malformed option\n"
              "\n20261224-090300\n"
              "    started 2026-12-24 09:03:00 in /bbs/b\n"
              "    sifter\n"
              "    0 users purged, stopped: USERFILE.DAT not found\n"
              "    the journal has 1 damaged stretch(es): their entries can't be restored\n"));
}

// "last" is the newest run that started in the current folder, or found
// its SYSPATHS.CFG there, that purged somebody and is not undone yet.
TEST(UndoListTest, LastIsTheNewestRunOfThisFolderNotUndoneYet) {
  std::string here = platform::HostWorkingFolder();
  testsupport::MemoryJournalStore store;
  auto& files = store.files();
  files["20261224-090000.journal"] = StartOf("2026-12-24 09:00:00", here) + UserOf(3) + EndOf(0, 0);
  files["20261224-090500.journal"] = StartOf("2026-12-24 09:05:00", here) + UserOf(4) + EndOf(0, 0);
  files["20261224-091000.journal"] =
      StartOf("2026-12-24 09:10:00", "/elsewhere") + UserOf(5) + EndOf(0, 0);
  // A nightly run that purged nobody is passed over.
  files["20261224-091200.journal"] = StartOf("2026-12-24 09:12:00", here) + EndOf(0, 0);
  testsupport::UndoResult last = RunUndoInProcess({"last", "--dry-run"}, &store);
  EXPECT_EQ(last.exitCode, kUndoDamaged) << last.err;  // the journals place no file
  EXPECT_EQ(last.out.rfind("Run 20261224-090500, ", 0), 0u) << last.out;
  files["20261224-091500.journal"] =
      j::EncodeEntry(j::StartEntry{
          "2026-12-24 09:15:00", "/other", {}, {}, "C:\\SYSPATHS.CFG", here + "/SYSPATHS.CFG"}) +
      UserOf(6) + EndOf(0, 0);
  last = RunUndoInProcess({"last", "--dry-run"}, &store);
  EXPECT_EQ(last.out.rfind("Run 20261224-091500, ", 0), 0u) << last.out;

  // Undone (the dry runs recorded nothing), a run is passed over too: last
  // twice walks back two runs, and a third time finds none left here.
  EXPECT_EQ(RunUndoInProcess({"last"}, &store).out.rfind("Run 20261224-091500, ", 0), 0u);
  EXPECT_EQ(RunUndoInProcess({"last"}, &store).out.rfind("Run 20261224-090500, ", 0), 0u);
  EXPECT_EQ(RunUndoInProcess({"last"}, &store).out.rfind("Run 20261224-090000, ", 0), 0u);
  testsupport::UndoResult none = RunUndoInProcess({"last"}, &store);
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err,
            "sifter-undo: every run started in this folder that purged somebody is undone "
            "already (sifter-undo lists them)\n");
  EXPECT_NE(RunUndoInProcess({}, &store)
                .out.find("    1 user purged, ended normally\n"
                          "        3\n"
                          "    undone "),
            std::string::npos);
}

// The exit code adds up what happened: 2 for conflicts kept, 4 for damaged
// entries skipped; 1 for a failure.
TEST(UndoExitTest, CodesAddUp) {
  testsupport::MemoryEnv env('C', "VBBS");
  platform::ScopedEnv scoped(env);
  env.SetFile("C:\\VBBS\\DATA\\USERFILE.DAT", std::string(1048, 'x'));
  env.SetFile("C:\\VBBS\\DATA\\SIFTER.LOG", "old");
  std::string head =
      StartOf("2026-12-24 09:00:00", testsupport::MemoryHostPath("C/VBBS")) +
      j::EncodeEntry(j::FoldersEntry{{"C:\\VBBS\\DATA", testsupport::MemoryHostPath("C/VBBS/DATA")},
                                     {"C:\\VBBS\\MAIL", testsupport::MemoryHostPath("C/VBBS/MAIL")},
                                     {"C:\\VBBS", testsupport::MemoryHostPath("C/VBBS")}}) +
      j::EncodeEntry(j::PreviousLogEntry{1, "old"}) +
      j::EncodeEntry(j::UserFileEntry{"C:\\VBBS\\DATA\\USERFILE.DAT",
                                      testsupport::MemoryHostPath("C/VBBS/DATA/USERFILE.DAT")});
  // User 1's record holds neither what it held nor what the purge wrote.
  j::UserEntry user{1, {}};
  user.record.bytes.fill('u');
  std::string conflict = j::EncodeEntry(user);
  // Each run in a journal of its own: they changed the same file, and an
  // older one is undone only after the later ones.
  auto undoAlone = [](const std::string& journal) {
    testsupport::MemoryJournalStore store;
    store.files()["run.journal"] = journal;
    return RunUndoInProcess({"run"}, &store).exitCode;
  };
  EXPECT_EQ(undoAlone(head + EndOf(0, 0)), 0);
  EXPECT_EQ(undoAlone(head + conflict + EndOf(0, 0)), 2);
  EXPECT_EQ(undoAlone(head + "damage" + EndOf(0, 0)), 4);
  EXPECT_EQ(undoAlone(head + conflict + "damage" + EndOf(0, 0)), 6);
  testsupport::MemoryJournalStore store;
  store.files()["b.journal"] = head + conflict + EndOf(0, 0);
  env.SetReadOnly("C:\\VBBS\\DATA\\USERFILE.DAT", true);
  testsupport::UndoResult failed = RunUndoInProcess({"b"}, &store);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.out.find("error: can't open USERFILE.DAT"), std::string::npos) << failed.out;
  EXPECT_EQ(RunUndoInProcess({"a"}, nullptr).exitCode, 1);
}

// --forget-before deletes the journals of the runs started before a date,
// or before a number of days ago, with what sifter-undo recorded beside
// them; a run whose start can't be told is kept.
TEST(UndoForgetTest, RunsStartedBeforeTheLimitAreForgotten) {
  platform::SetClockForTesting(
      [] {
        return platform::LocalDate{2026, 12, 25};
      },
      [] {
        return platform::LocalTime{10, 30, 0, 0};
      });
  testsupport::MemoryJournalStore store;
  auto& files = store.files();
  auto reset = [&] {
    files.clear();
    files["20261101-080000.journal"] = StartOf("2026-11-01 08:00:00", "/bbs") + UserOf(1);
    files["20261101-080000.undone"] = j::EncodeEntry(j::UndoneEntry{"2026-11-02 09:00:00", 0, 0});
    files["20261125-103000.journal"] = StartOf("2026-11-25 10:30:00", "/bbs") + UserOf(2);
    files["20261201-080000.journal"] = StartOf("2026-12-01 08:00:00", "/bbs");
    files["20261224-090710.journal"] = StartOf("2026-12-24 09:07:10", "/bbs") + UserOf(3);
    // No start in the journal: its name tells when it started.
    files["20261102-070000.journal"] = UserOf(4);
    files["notes.journal"] = UserOf(5);
  };
  auto names = [&] {
    std::string all;
    for (const auto& [name, bytes] : files) all += name + " ";
    return all;
  };

  reset();
  testsupport::UndoResult dry = RunUndoInProcess({"--forget-before", "2026-12-01", "-n"}, &store);
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out,
            Written("Would forget 3 runs started before 2026-12-01 00:00:00, in the journal "
                    "(/memory/journal):\n    20261101-080000\n    20261102-070000\n"
                    "    20261125-103000\n"));
  EXPECT_EQ(files.size(), 7u);
  testsupport::UndoResult forgot = RunUndoInProcess({"--forget-before=2026-12-01"}, &store);
  EXPECT_EQ(forgot.exitCode, 0) << forgot.err;
  EXPECT_EQ(forgot.out.rfind("Forgot 3 runs started before 2026-12-01 00:00:00", 0), 0u)
      << forgot.out;
  EXPECT_EQ(names(), "20261201-080000.journal 20261224-090710.journal notes.journal ");

  // 30 days before 2026-12-25 10:30:00: the run of 10:30:00 that day is
  // not older than that.
  reset();
  EXPECT_EQ(RunUndoInProcess({"--forget-before", "30"}, &store).exitCode, 0);
  EXPECT_EQ(names(),
            "20261125-103000.journal 20261201-080000.journal 20261224-090710.journal "
            "notes.journal ");
  testsupport::UndoResult none = RunUndoInProcess({"--forget-before", "2000-01-01"}, &store);
  EXPECT_EQ(none.out,
            Written("No run in the journal (/memory/journal) was started before 2000-01-01 "
                    "00:00:00.\n"));

  for (std::vector<std::string> bad : {std::vector<std::string>{"--forget-before", "yesterday"},
                                       {"--forget-before", "2026-02-30"},
                                       {"--forget-before"},
                                       {"--forget-before", "30", "20261224-090710"},
                                       {"--forget-before", "30", "--user", "3"}}) {
    testsupport::UndoResult result = RunUndoInProcess(bad, &store);
    EXPECT_EQ(result.exitCode, 1) << testing::PrintToString(bad);
    EXPECT_NE(result.err.find("--forget-before"), std::string::npos) << result.err;
  }
  platform::SetClockForTesting({}, {});
}

}  // namespace
}  // namespace app
