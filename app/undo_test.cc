#include "app/undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/entries.h"
#include "platform/host.h"
#include "testsupport/memory_env.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/undo_run.h"

namespace app {
namespace {

namespace j = journal;
using testsupport::RunUndoInProcess;

std::string StartOf(const std::string& time, const std::string& folder,
                    std::vector<std::string> args = {}) {
  return j::EncodeEntry(
      j::StartEntry{time, folder, {}, std::move(args), "SYSPATHS.CFG", folder + "/SYSPATHS.CFG"});
}

std::string EndOf(uint8_t cause, int32_t code, uint32_t location = 0) {
  return j::EncodeEntry(j::RunEndEntry{cause, code, location, j::kNoFailedEntry});
}

std::string UserOf(int32_t n) { return j::EncodeEntry(j::UserEntry{n, {}}); }

TEST(UndoListTest, ShowsEachRunWithHowItEnded) {
  testsupport::MemoryJournalStore store;
  auto& files = store.files();
  files["20261224-090000.journal"] =
      StartOf("2026-12-24 09:00:00", "/bbs/a", {"/NOTCALLED=730", "/FLAG=A B"}) + UserOf(3) +
      UserOf(9) + EndOf(0, 0);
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
  EXPECT_EQ(list.out,
            "Purge runs in the journal (/memory/journal), oldest first:\n"
            "\n20261224-090000\n"
            "    started 2026-12-24 09:00:00 in /bbs/a\n"
            "    sifter /NOTCALLED=730 " +
                flag +
                "\n"
                "    2 users purged, ended normally\n"
                "\n20261224-090000-2\n"
                "    started 2026-12-24 09:00:00 in /bbs/a\n"
                "    sifter\n"
                "    0 users purged, cut short by a break (exit code 255)\n"
                "\n20261224-090000-10\n"
                "    started 2026-12-24 09:00:00 in /bbs/a\n"
                "    sifter\n"
                "    1 user purged, cut short by a run-time error: Runtime error 005 at 1300:0010\n"
                "\n20261224-090100\n"
                "    started 2026-12-24 09:01:00 in /bbs/b\n"
                "    sifter\n"
                "    1 user purged, cut short: no end recorded (a crash, or the journal was cut)\n"
                "\n20261224-090200\n"
                "    started 2026-12-24 09:02:00 in /bbs/b\n"
                "    sifter\n"
                "    0 users purged, stopped at a malformed option\n"
                "\n20261224-090300\n"
                "    started 2026-12-24 09:03:00 in /bbs/b\n"
                "    sifter\n"
                "    0 users purged, stopped: USERFILE.DAT not found\n"
                "    the journal has 1 damaged stretch(es): their entries can't be restored\n");
}

// "last" is the newest run that started in the current folder, or found
// its SYSPATHS.CFG there.
TEST(UndoListTest, LastIsTheNewestRunOfThisFolder) {
  std::string here = platform::HostWorkingFolder();
  testsupport::MemoryJournalStore store;
  auto& files = store.files();
  files["20261224-090000.journal"] = StartOf("2026-12-24 09:00:00", here) + EndOf(0, 0);
  files["20261224-090500.journal"] = StartOf("2026-12-24 09:05:00", here) + EndOf(0, 0);
  files["20261224-091000.journal"] = StartOf("2026-12-24 09:10:00", "/elsewhere") + EndOf(0, 0);
  testsupport::UndoResult last = RunUndoInProcess({"last", "--dry-run"}, &store);
  EXPECT_EQ(last.exitCode, 0) << last.err;
  EXPECT_EQ(last.out.rfind("Run 20261224-090500, ", 0), 0u) << last.out;
  files["20261224-091500.journal"] =
      j::EncodeEntry(j::StartEntry{
          "2026-12-24 09:15:00", "/other", {}, {}, "C:\\SYSPATHS.CFG", here + "/SYSPATHS.CFG"}) +
      EndOf(0, 0);
  last = RunUndoInProcess({"last", "--dry-run"}, &store);
  EXPECT_EQ(last.out.rfind("Run 20261224-091500, ", 0), 0u) << last.out;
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
  testsupport::MemoryJournalStore store;
  store.files()["a.journal"] = head + EndOf(0, 0);
  store.files()["b.journal"] = head + conflict + EndOf(0, 0);
  store.files()["c.journal"] = head + "damage" + EndOf(0, 0);
  store.files()["d.journal"] = head + conflict + "damage" + EndOf(0, 0);
  EXPECT_EQ(RunUndoInProcess({"a"}, &store).exitCode, 0);
  EXPECT_EQ(RunUndoInProcess({"b"}, &store).exitCode, 2);
  EXPECT_EQ(RunUndoInProcess({"c"}, &store).exitCode, 4);
  EXPECT_EQ(RunUndoInProcess({"d"}, &store).exitCode, 6);
  env.SetReadOnly("C:\\VBBS\\DATA\\USERFILE.DAT", true);
  testsupport::UndoResult failed = RunUndoInProcess({"b"}, &store);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.out.find("error: can't open USERFILE.DAT"), std::string::npos) << failed.out;
  EXPECT_EQ(RunUndoInProcess({"a"}, nullptr).exitCode, 1);
}

}  // namespace
}  // namespace app
