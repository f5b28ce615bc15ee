// sifter beside the programs that hold the BBS's files: a DOSBox that holds
// one stops the run before the change it would write over (at the start,
// before a user, before the index), another program is named after the run,
// and a change that a neighbour undid behind the run's back ends it with 74.
// The neighbours are scripted (testsupport/scripted_holders.h): the test
// says who holds what at each check, and acts there as a neighbour would.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/preview.h"
#include "app/run.h"
#include "bbsfiles/records.h"
#include "journal/entries.h"
#include "platform/hints.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/run_stop.h"
#include "testsupport/scripted_holders.h"
#include "testsupport/undo_run.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace testsupport;

constexpr uint32_t kDosboxPid = 4242;

// Eight users, of whom 2, 5 and 7 are selected by the default options (in
// that order), with mail in both files and three voting topics.
BbsFixture NeighbourBbs() {
  BbsFixture bbs = MakeBbs(8, 7);
  for (int n : {2, 5, 7}) {
    bbs.users[static_cast<size_t>(n - 1)].uploadK = -1;
    bbs.email.push_back(MakeMail(bbs, n));
    bbs.oneline.push_back(MakeMail(bbs, n));
  }
  SetVoteTopics(bbs, 3);
  bbs.oldLog = "the log of an earlier run\r\n";
  return bbs;
}

struct Outcome {
  int exitCode = 0;
  std::string screen;
  std::vector<std::string> hints;
};

class NeighbourTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallBbs(bbs, sandbox); }

  Outcome Run(ScriptedHolders::Script script) {
    ScriptedHolders holders(std::move(script));
    platform::ScopedHolderSource installed(holders);
    Outcome outcome;
    platform::SetHintSource("sifter");
    platform::EnvWrapper env(platform::CurrentEnv());
    outcome.exitCode = RunOnTestScreen(env, &outcome.screen, [&] {
      int code = RunSifter({}, &journal);
      outcome.hints = platform::TakeHints();
      return code;
    });
    platform::SetHintSource("");
    watched = holders.watched();
    told = holders.told();
    return outcome;
  }

  fs::path Host(const std::string& name) const { return HostPath(bbs, sandbox.root(), name); }
  std::map<std::string, std::string> Tree() const { return ReadTree(sandbox.root()); }
  // The tree after the purge of exactly these users, without the log; the
  // index gone or not.
  std::map<std::string, std::string> Expected(const std::set<int32_t>& purged,
                                              bool indexGone) const {
    auto tree = WithoutLog(ExpectedTree(bbs, sandbox.root(), purged));
    if (indexGone) tree.erase(TreeKey(sandbox.root(), Host("USERFILE.IDX")));
    return tree;
  }
  std::map<std::string, std::string> WithoutLog(std::map<std::string, std::string> tree) const {
    tree.erase(TreeKey(sandbox.root(), Host("SIFTER.LOG")));
    return tree;
  }

  // The journal's entries of one type.
  template <typename E>
  std::vector<E> Entries() {
    std::vector<E> found;
    for (const auto& entry : journal::DecodeJournal(journal.OnlyFile()).entries) {
      if (const E* e = std::get_if<E>(&entry.entry)) found.push_back(*e);
    }
    return found;
  }

  BbsFixture bbs = NeighbourBbs();
  DriveSandbox sandbox;
  MemoryJournalStore journal;
  std::vector<std::string> watched;
  std::vector<bool> told;
};

bool HasHint(const Outcome& outcome, const std::string& text) {
  return std::any_of(outcome.hints.begin(), outcome.hints.end(),
                     [&](const std::string& hint) { return hint.find(text) != std::string::npos; });
}

std::string Hints(const Outcome& outcome) {
  std::string all;
  for (const std::string& hint : outcome.hints) all += hint + "\n";
  return all;
}

TEST_F(NeighbourTest, TheRunWatchesEveryFileItChanges) {
  Outcome outcome = Run({});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(watched, (std::vector<std::string>{
                         "USERFILE.DAT", "C:\\VBBS\\DATA\\USERFILE.DAT",
                         "C:\\VBBS\\MAIL\\EMAIL.DAT", "C:\\VBBS\\MAIL\\ONELINE.DAT",
                         "C:\\VBBS\\DATA\\VOTE1.DAT", "C:\\VBBS\\DATA\\VOTE2.DAT",
                         "C:\\VBBS\\DATA\\VOTE3.DAT", "C:\\VBBS\\DATA\\USERFILE.IDX"}));
}

TEST_F(NeighbourTest, ADosboxHoldingAFileAtTheStartChangesNothingAtAll) {
  auto before = Tree();
  Outcome outcome = Run([](int call, bool, const std::vector<std::string>& files) {
    return call == 1 ? HeldBy(files, "DATA\\USERFILE.DAT", "dosbox", kDosboxPid)
                     : platform::HolderReport{};
  });
  EXPECT_EQ(outcome.exitCode, 75);
  EXPECT_EQ(Tree(), before) << "not even the log is created";
  EXPECT_TRUE(journal.files().empty()) << "no journal either";
  EXPECT_EQ(outcome.screen,
            "*** Stop: dosbox (process 4242) has C:\\VBBS\\DATA\\USERFILE.DAT open.\n"
            "    DOSBox keeps its own copy of a file that a DOS program holds open, and\n"
            "    writes it back later over what Sifter changes. Nothing was changed.\n"
            "    Quit the BBS to the DOS prompt or close DOSBox, then run Sifter again.\n");
  EXPECT_TRUE(
      HasHint(outcome, "dosbox (process 4242) has " + Host("USERFILE.DAT").string() + " open"))
      << Hints(outcome);
  EXPECT_FALSE(HasHint(outcome, "sifter-undo")) << "nothing to undo";
}

TEST_F(NeighbourTest, ADosboxThatOpensAFileDuringTheRunStopsItBeforeTheNextUser) {
  // Watch, the check before user 2, then before user 5: DOSBox has EMAIL.DAT
  // open by then.
  Outcome outcome = Run([](int call, bool thorough, const std::vector<std::string>& files) {
    EXPECT_FALSE(thorough && call > 1) << "a check before a user is the cheap one";
    return call == 3 ? HeldBy(files, "EMAIL.DAT", "DOSBox.exe", kDosboxPid)
                     : platform::HolderReport{};
  });
  EXPECT_EQ(outcome.exitCode, 75);
  EXPECT_EQ(WithoutLog(Tree()), Expected({2}, false))
      << "user 2 purged, 5 and 7 not, the index still there";
  EXPECT_NE(outcome.screen.find(
                "*** Stop: DOSBox.exe (process 4242) has C:\\VBBS\\MAIL\\EMAIL.DAT open.\n"
                "    DOSBox keeps its own copy of a file that a DOS program holds open, and\n"
                "    writes it back later over what Sifter changes. The user purged before #5\n"
                "    stays purged; #5 and the users after it were not.\n"
                "    Quit the BBS to the DOS prompt or close DOSBox, then run Sifter again.\n"),
            std::string::npos)
      << outcome.screen;
  EXPECT_EQ(outcome.screen.find("Thank you for using Sifter"), std::string::npos);
  // The journal's account: user 2, and the stop.
  std::vector<journal::UserEntry> users = Entries<journal::UserEntry>();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].userNumber, 2);
  std::vector<journal::RunEndEntry> ends = Entries<journal::RunEndEntry>();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].cause, static_cast<uint8_t>(platform::EndCause::kNeighbour));
  EXPECT_EQ(ends[0].exitCode, 75);
  EXPECT_TRUE(HasHint(outcome, "sifter-undo last")) << Hints(outcome);
}

TEST_F(NeighbourTest, ADosboxHoldingTheIndexAtTheEndLeavesItAfterEveryPurge) {
  Outcome outcome = Run([](int call, bool thorough, const std::vector<std::string>& files) {
    // Watch, three users, then the thorough look before the index.
    return call == 5 && thorough ? HeldBy(files, "USERFILE.IDX", "dosbox-x", kDosboxPid)
                                 : platform::HolderReport{};
  });
  EXPECT_EQ(outcome.exitCode, 75);
  EXPECT_EQ(WithoutLog(Tree()), Expected({2, 5, 7}, false)) << "every purge made, the index left";
  EXPECT_NE(outcome.screen.find("Every purge was made;\n    USERFILE.IDX was not deleted.\n"),
            std::string::npos)
      << outcome.screen;
}

TEST_F(NeighbourTest, AnotherProgramHoldingTheFilesIsNamedAndTheRunGoesOn) {
  Outcome outcome = Run([](int, bool, const std::vector<std::string>& files) {
    platform::HolderReport report = HeldBy(files, "DATA\\USERFILE.DAT", "bbsnode", 300);
    report.holders.push_back({300, "bbsnode", 2});  // EMAIL.DAT
    return report;
  });
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(WithoutLog(Tree()), Expected({2, 5, 7}, true));
  EXPECT_NE(outcome.screen.find("Thank you for using Sifter."), std::string::npos);
  EXPECT_EQ(std::count_if(
                outcome.hints.begin(), outcome.hints.end(),
                [](const std::string& hint) { return hint.find("bbsnode") != std::string::npos; }),
            1)
      << Hints(outcome);
  EXPECT_TRUE(
      HasHint(outcome,
              "sifter: beside the BBS: bbsnode (process 300) had C:\\VBBS\\DATA\\USERFILE.DAT, "
              "C:\\VBBS\\MAIL\\EMAIL.DAT open; it is not DOSBox, so Sifter worked beside it"))
      << Hints(outcome);
}

// A stop of its own after a change was undone: the stop's message and code
// stand, and the change that did not stay is told all the same.
TEST_F(NeighbourTest, AChangeUndoneBeforeARunTimeErrorIsToldBesideTheStop) {
  Outcome outcome = Run([&](int call, bool, const std::vector<std::string>&) {
    if (call == 3) {
      std::string users = ReadBytes(Host("USERFILE.DAT"));
      users.replace(1048, 1048, UserBytes(bbs.users[1]));
      WriteBytes(Host("USERFILE.DAT"), users);
      fs::remove(Host("ONELINE.DAT"));
    }
    return platform::HolderReport{};
  });
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_NE(outcome.screen.find("Runtime error 002 at "), std::string::npos) << outcome.screen;
  EXPECT_TRUE(HasHint(outcome, "a change did not stay: user 2: ")) << Hints(outcome);
  EXPECT_FALSE(HasHint(outcome, "exit code 74")) << Hints(outcome);
  EXPECT_EQ(Entries<journal::ReadBackEntry>().size(), 1u);
  std::vector<journal::RunEndEntry> ends = Entries<journal::RunEndEntry>();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].exitCode, 2);
}

TEST_F(NeighbourTest, ThePreviewForeseesTheStopWithSiftersMessageAndCode) {
  auto before = Tree();
  ScriptedHolders holders([](int, bool, const std::vector<std::string>& files) {
    return HeldBy(files, "ONELINE.DAT", "dosbox", kDosboxPid);
  });
  platform::ScopedHolderSource installed(holders);
  platform::EnvWrapper env(platform::CurrentEnv());
  std::string screen;
  int code = RunOnTestScreen(env, &screen, [&] { return RunPreview({}, &journal); });
  EXPECT_EQ(code, 75);
  EXPECT_EQ(Tree(), before);
  // Below the counts and the files read, the stop, and nothing after it.
  size_t counts = screen.find("3 of 8 users selected.\n");
  ASSERT_NE(counts, std::string::npos) << screen;
  EXPECT_NE(
      screen.find("USERFILE.DAT.\n"
                  "sifter would stop at its start with:\n"
                  "*** Stop: dosbox (process 4242) has C:\\VBBS\\MAIL\\ONELINE.DAT open.\n"
                  "    DOSBox keeps its own copy of a file that a DOS program holds open, and\n"
                  "    writes it back later over what Sifter changes. Nothing was changed.\n"
                  "    Quit the BBS to the DOS prompt or close DOSBox, then run Sifter again.\n"
                  "sifter would end with exit code 75.\n"),
      std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("To purge them:"), std::string::npos) << screen;
}

TEST_F(NeighbourTest, UndoRestoresNothingBesideADosbox) {
  ASSERT_EQ(Run({}).exitCode, 0);
  auto purged = Tree();
  ScriptedHolders holders([](int, bool, const std::vector<std::string>& files) {
    return HeldBy(files, "EMAIL.DAT", "dosbox", kDosboxPid);
  });
  platform::ScopedHolderSource installed(holders);
  for (const char* dryRun : {"--dry-run", ""}) {
    std::vector<std::string> args = {RunIds(journal).at(0)};
    if (*dryRun != '\0') args.push_back(dryRun);
    UndoResult undo = RunUndoInProcess(args, &journal);
    EXPECT_EQ(undo.exitCode, 75) << undo.out << undo.err;
    EXPECT_EQ(
        undo.err,
        "sifter-undo: dosbox (process 4242) has " + Host("EMAIL.DAT").string() +
            " open.\n"
            "    DOSBox keeps its own copy of a file that a DOS program holds open, and\n"
            "    writes it back later over what sifter-undo changes. Nothing was changed.\n"
            "    Quit the BBS to the DOS prompt or close DOSBox, then run sifter-undo again.\n");
    EXPECT_EQ(Tree(), purged);
  }
}

// The file layer of a neighbour that writes a user record's purged bytes
// back right after sifter-undo restored them.
class UndoingNeighbour : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  int OpenExisting(const std::string& dosPath, platform::FileHandle* handle) override {
    int error = EnvWrapper::OpenExisting(dosPath, handle);
    if (error == 0 && dosPath.ends_with("USERFILE.DAT")) userFile_ = *handle;
    return error;
  }
  int Seek(platform::FileHandle handle, int32_t position) override {
    position_ = position;
    return EnvWrapper::Seek(handle, position);
  }
  int Write(platform::FileHandle handle, const void* buffer, size_t count,
            size_t* written) override {
    int error = EnvWrapper::Write(handle, buffer, count, written);
    if (error == 0 && handle == userFile_ && position_ % 1048 == 373) {
      const uint8_t purged[2] = {0, 0};  // securityLevel as the purge left it
      size_t again = 0;
      EnvWrapper::Seek(handle, position_);
      EnvWrapper::Write(handle, purged, 2, &again);
    }
    return error;
  }

 private:
  platform::FileHandle userFile_ = -1;
  int32_t position_ = 0;
};

TEST_F(NeighbourTest, UndoReadsItsWritesBackAndCountsAnOverwrittenOneAsAConflict) {
  ASSERT_EQ(Run({}).exitCode, 0);
  UndoingNeighbour neighbour(platform::CurrentEnv());
  platform::ScopedEnv scoped(neighbour);
  UndoResult undo = RunUndoInProcess({RunIds(journal).at(0)}, &journal);
  EXPECT_EQ(undo.exitCode, 2) << undo.out << undo.err;
  for (int n : {2, 5, 7}) {
    int16_t level = bbs.users[static_cast<size_t>(n - 1)].securityLevel;
    std::string restored = {"0123456789ABCDEF"[(level >> 4) & 15], "0123456789ABCDEF"[level & 15],
                            ' ', '0', '0'};
    EXPECT_NE(undo.out.find("conflict: user " + std::to_string(n) +
                            ": USERFILE.DAT: security level holds 00 00, not the " + restored +
                            " the restore wrote (another program wrote over it): kept\n"),
              std::string::npos)
        << undo.out;
  }
  EXPECT_NE(undo.out.find("3 conflict(s) kept"), std::string::npos) << undo.out;
}

// What a neighbour writes back after a purge, and what the sysop is told.
struct PutBack {
  const char* what;
  const char* name;  // the file written over
  // The bytes to write back, from the fixture as it was, and where.
  std::string (*bytes)(const BbsFixture& bbs);
  size_t (*position)(const BbsFixture& bbs);
  const char* told;
};

class PutBackTest : public NeighbourTest, public ::testing::WithParamInterface<PutBack> {};

// Before user 5's check, user 2's change is put back as it was before the
// run; the run goes on to its end and is no success.
TEST_P(PutBackTest, AChangePutBackAfterItsPurgeIsReportedAndEndsTheRunWith74) {
  const PutBack& put = GetParam();
  std::string bytes = put.bytes(bbs);
  fs::path file = Host(put.name);
  Outcome outcome = Run([&](int call, bool, const std::vector<std::string>&) {
    if (call == 3) {
      std::string now = ReadBytes(file);
      now.replace(put.position(bbs), bytes.size(), bytes);
      WriteBytes(file, now);
    }
    return platform::HolderReport{};
  });
  EXPECT_EQ(outcome.exitCode, 74) << Hints(outcome);
  // The screen and the log as after any complete run.
  EXPECT_NE(outcome.screen.find("Thank you for using Sifter."), std::string::npos);
  EXPECT_FALSE(fs::exists(Host("USERFILE.IDX")));
  EXPECT_TRUE(HasHint(outcome, std::string("a change did not stay: user 2: ") + put.told))
      << Hints(outcome);
  EXPECT_TRUE(HasHint(outcome, "1 of the run's changes did not stay")) << Hints(outcome);
  std::vector<journal::ReadBackEntry> readBack = Entries<journal::ReadBackEntry>();
  ASSERT_EQ(readBack.size(), 1u);
  EXPECT_EQ(readBack[0].userNumber, 2);
  std::vector<journal::RunEndEntry> ends = Entries<journal::RunEndEntry>();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].exitCode, 74);
  EXPECT_EQ(ends[0].cause, static_cast<uint8_t>(platform::EndCause::kNotKept));
}

std::string UserTwo(const BbsFixture& bbs) { return UserBytes(bbs.users[1]); }
size_t RecordTwo(const BbsFixture&) { return 1048; }
std::string UnmarkedMail(const BbsFixture&) { return std::string("\0\0", 2); }
// The deletedMark of user 2's first one-liner.
size_t FirstOneLinerOfTwo(const BbsFixture& bbs) {
  size_t index = 0;
  while (bbs.oneline[index].userNumber != 2) ++index;
  return index * 582 + 332;
}
std::string AVote(const BbsFixture&) { return std::string("\3\0", 2); }
size_t SlotOfTwo(const BbsFixture&) { return 2; }

INSTANTIATE_TEST_SUITE_P(
    Changes, PutBackTest,
    ::testing::Values(
        PutBack{"UserRecord", "USERFILE.DAT", UserTwo, RecordTwo,
                "C:\\VBBS\\DATA\\USERFILE.DAT: the user's record is no longer blanked"},
        PutBack{"Mail", "ONELINE.DAT", UnmarkedMail, FirstOneLinerOfTwo,
                "C:\\VBBS\\MAIL\\ONELINE.DAT: message record"},
        PutBack{"Vote", "VOTE2.DAT", AVote, SlotOfTwo,
                "C:\\VBBS\\DATA\\VOTE2.DAT: the user's vote slot holds 3, not the 0 the purge "
                "wrote"}),
    [](const ::testing::TestParamInfo<PutBack>& info) { return std::string(info.param.what); });

// A message file cut short after the marks went in (a BBS packing its mail,
// say) takes the purged users' messages with it, and a vote file cut short
// their votes: nothing of theirs is left to have been written over, so the
// run is the success it was.
TEST_F(NeighbourTest, MailAndVotesCutOffTheirFilesAfterThePurgeAreNoChangeThatDidNotStay) {
  Outcome outcome = Run([&](int call, bool, const std::vector<std::string>&) {
    if (call == 3) {
      fs::resize_file(Host("ONELINE.DAT"), 0);
      fs::resize_file(Host("EMAIL.DAT"), 0);
      fs::resize_file(Host("VOTE2.DAT"), 1);
    }
    return platform::HolderReport{};
  });
  EXPECT_EQ(outcome.exitCode, 0) << Hints(outcome);
  EXPECT_TRUE(Entries<journal::ReadBackEntry>().empty());
}

}  // namespace
}  // namespace app
