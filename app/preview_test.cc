#include "app/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/preview_testing.h"
#include "bbsfiles/record_file.h"
#include "platform/screen.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/fault_journal_store.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/report_text.h"
#include "testsupport/run_stop.h"
#include "testsupport/scoped_variable.h"
#include "testsupport/temp_dir.h"

namespace app {
namespace {

using testsupport::FileOp;

// The file a shell starts for "sifter".
const char* SifterFileName() {
#ifdef _WIN32
  return "sifter.exe";
#else
  return "sifter";
#endif
}

TEST(PurgeCommandLinesTest, TheCommandPromptsFormSetsTheDrivesAndContinuesWithACaret) {
  CommandPlace place{"Z:\\bbs\\VBBS", {{"SIFTER_DRIVE_C", "Z:\\bbs"}}};
  std::vector<std::string> args = {"/ULK=50", "/FLAG=AB"};
  EXPECT_EQ(
      PurgeCommandLines(args, place, platform::HostShell::kWindowsCmd),
      (std::vector<std::string>{"cd /d Z:\\bbs\\VBBS && ^",
                                "set \"SIFTER_DRIVE_C=Z:\\bbs\" && sifter /ULK=50 /FLAG=AB"}));
  std::vector<std::string> many(12, "/NOTCALLED=365");
  std::vector<std::string> lines = PurgeCommandLines(many, {}, platform::HostShell::kWindowsCmd);
  ASSERT_GE(lines.size(), 2u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].ends_with(" ^")) << lines[i];
    EXPECT_LE(lines[i].size(), 79u);
  }
}

struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> lines;
};

TEST(PurgeCommandLinesTest, WordsAsSifterReadsThemInRowsThatFitTheScreen) {
  const std::string w70 = "/FLAG=" + std::string(64, 'a');
  const std::string w71 = "/FLAG=" + std::string(65, 'b');
  const std::string w9 = "/ULK=1234";
  for (const CommandCase& c : std::vector<CommandCase>{
           {"NoArguments", {}, {"sifter"}},
           {"SplitAtBlanksAndControlBytes",
            {" /MAXSEC=10\t/PROMPT ", "/ulk=3"},
            {"sifter /MAXSEC=10 /PROMPT /ulk=3"}},
           // Only the words sifter acts on: the others it would ignore.
           {"IgnoredWordsLeftOut",
            {"/PROMTP", "/MAXSEC=10", "x", "/PROMPT=YES", "--help", "/NOTCALLED=5"},
            {"sifter /MAXSEC=10 /NOTCALLED=5"}},
           // "sifter " and 70 characters and " \" fill 79 columns exactly.
           {"ExactlyFull", {w70, "/PROMPT"}, {"sifter " + w70 + " \\", "  /PROMPT"}},
           {"OneOver", {w71, "/ULK=1"}, {"sifter \\", "  " + w71 + " \\", "  /ULK=1"}},
           {"ManyShortWords",
            {w9, w9, w9, w9, w9, w9, w9, w9, w9},
            {"sifter " + w9 + " " + w9 + " " + w9 + " " + w9 + " " + w9 + " " + w9 + " " + w9 +
                 " \\",
             "  " + w9 + " " + w9}},
           // A word wider than a row keeps a row of its own; words are
           // texts, so it is cut to 255 characters as sifter cuts it.
           {"OverlongWord",
            {"/ULK=1", "/FLAG=" + std::string(300, 'z'), "/DLK=2"},
            {"sifter /ULK=1 \\", "  /FLAG=" + std::string(249, 'z') + " \\", "  /DLK=2"}},
       }) {
    EXPECT_EQ(PurgeCommandLines(c.args), c.lines) << c.name;
  }
}

// Where it must run: "cd FOLDER &&" on a row of its own, then each drive
// setting as an assignment before "sifter", the values quoted as a shell
// needs, and the rows cut as before.
TEST(PurgeCommandLinesTest, TheFolderAndTheDriveSettingsComeFirst) {
  CommandPlace place{"/srv/bbs's/c/VBBS",
                     {{"SIFTER_DRIVE_C", "/srv/bbs's/c"}, {"SIFTER_DRIVE_D", ".."}}};
  EXPECT_EQ(PurgeCommandLines({"/ULK=0", "junk"}, place),
            (std::vector<std::string>{
                "cd '/srv/bbs'\\''s/c/VBBS' &&",
                "SIFTER_DRIVE_C='/srv/bbs'\\''s/c' SIFTER_DRIVE_D=.. sifter /ULK=0"}));
  const std::string w60 = "/FLAG=" + std::string(54, 'f');
  EXPECT_EQ(PurgeCommandLines({w60}, {"", {{"SIFTER_DRIVE_C", "/x"}}}),
            (std::vector<std::string>{"SIFTER_DRIVE_C=/x sifter \\", "  " + w60}));
}

// The preview in-process on a fixture BBS, through the fault-injecting file
// layer, with no key to be had: a question would end the run with 255.
class PreviewRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs = testsupport::MakeBbs(6, 81);
    bbs.users[1].uploadK = -1;
    bbs.users[4].uploadK = -1;
    bbs.oldLog = "the log of an earlier run\r\n";
    testsupport::InstallBbs(bbs, sandbox);
    before = testsupport::ReadTree(sandbox.root());
  }

  int Run(const std::vector<std::string>& args, platform::JournalStore* journal = nullptr) {
    return testsupport::RunOnTestScreen(*env, &screen, [&] {
      int code = RunPreview(args, journal);
      envAfterRun = &platform::CurrentEnv();
      return code;
    });
  }

  testsupport::DriveSandbox sandbox;
  testsupport::BbsFixture bbs;
  std::map<std::string, std::string> before;
  std::unique_ptr<testsupport::FaultEnv> env =
      std::make_unique<testsupport::FaultEnv>(platform::CurrentEnv());
  std::string screen;
  platform::Env* envAfterRun = nullptr;
};

TEST_F(PreviewRunTest, OpensEveryFileForReadingOnlyAndNeverWrites) {
  // sifter is found on PATH and no journal is chosen: the command names
  // neither.
  testsupport::TempDir bin;
  testsupport::WriteBytes(bin.path / SifterFileName(), "");
  std::filesystem::permissions(bin.path / SifterFileName(), std::filesystem::perms::owner_all);
  testsupport::ScopedVariable path("PATH", bin.path.string().c_str());
  testsupport::ScopedVariable journalSetting("SIFTER_JOURNAL", nullptr);
  EXPECT_EQ(Run({"/PROMPT"}), 0) << screen;
  // Below each candidate line, the rule that selected it.
  const std::string kUploadReason = std::string(12, ' ') + "\u2514 /ULK: -1 KB up\n";

  auto host = [&](const std::string& relative) {
    return std::filesystem::path(sandbox.Host(relative)).make_preferred().string();
  };
  std::string expected = testsupport::TitleScreen() + testsupport::HeaderScreen() +
                         testsupport::CandidateScreen(bbs, 2) + kUploadReason +
                         testsupport::CandidateScreen(bbs, 5) + kUploadReason +
                         "\n2 of 6 users selected.\n" +
                         testsupport::SummaryRows("Read " + host("c/VBBS/SYSPATHS.CFG") + " and " +
                                                  host("c/VBBS/DATA/USERFILE.DAT") + ".") +
                         "To purge them:\n" +
#ifdef _WIN32
                         "cd /d " + host("c/VBBS") + " && ^\nset \"SIFTER_DRIVE_C=" + host("c") +
                         "\" && sifter /PROMPT\n";
#else
                         "cd " + host("c/VBBS") + " &&\nSIFTER_DRIVE_C=" + host("c") +
                         " sifter /PROMPT\n";
#endif
  EXPECT_EQ(screen, expected);
  // SYSPATHS.CFG, USERFILE.DAT, and VOTE.CFG for its count of topics.
  EXPECT_EQ(env->Count(FileOp::kOpen), 3) << env->TraceText();
  EXPECT_EQ(env->ReadOnlyOpenCount(), 3);
  EXPECT_EQ(env->Count(FileOp::kCreate), 0);
  EXPECT_EQ(env->Count(FileOp::kWrite), 0);
  EXPECT_EQ(env->Count(FileOp::kDelete), 0);
  EXPECT_EQ(env->Count(FileOp::kClose), 3);
  // What sifter would open or delete was looked at, never touched: SYSPATHS.CFG,
  // the log, USERFILE.DAT, the mail files, VOTE.CFG, three vote files, the
  // index (10); and as sifter looks for links at its start: the log, both
  // places of USERFILE.DAT, the mail files, VOTE.CFG, the vote files up to
  // the first missing one (VOTE4.DAT), the index (11).
  EXPECT_EQ(env->Count(FileOp::kProbe), 21);
  EXPECT_EQ(testsupport::ReadTree(sandbox.root()), before);
  // The read-only layer was the preview's alone: the Env in use is the
  // test's again.
  EXPECT_EQ(envAfterRun, env.get());
}

// Every file operation of a preview failing in turn ends the run with the
// run-time error stop and that number; the attribute queries of the file
// search are left out, as a failed one only means "not there".
TEST_F(PreviewRunTest, EachFailedFileOperationStopsWithItsNumber) {
  EXPECT_EQ(Run({}), 0);
  std::vector<testsupport::FileOpRecord> clean = env->trace();
  ASSERT_GT(clean.size(), 10u);
  int tried = 0;
  for (size_t k = 1; k <= clean.size(); ++k) {
    if (clean[k - 1].op == FileOp::kQuery) continue;
    SCOPED_TRACE("operation " + std::to_string(k) + ": " +
                 testsupport::FileOpName(clean[k - 1].op));
    env = std::make_unique<testsupport::FaultEnv>(platform::CurrentEnv());
    env->FailOperation(FileOp::kAny, static_cast<int>(k), 162);
    screen.clear();

    EXPECT_EQ(Run({}), 162) << screen;
    EXPECT_TRUE(testsupport::HasRuntimeErrorLine(screen, 162)) << screen;
    EXPECT_EQ(testsupport::ReadTree(sandbox.root()), before);
    ++tried;
  }
  EXPECT_GE(tried, 10);
}

// sifter makes its journal after SYSPATHS.CFG and before the log: a store
// that would refuse it is a stop at sifter's start, named with the folder
// and the reason. The store is only asked, never made to create anything.
TEST_F(PreviewRunTest, AJournalThatWouldBeRefusedIsAStopAtTheStart) {
  testsupport::MemoryJournalStore memory;
  testsupport::FaultJournalStore journal(memory);
  EXPECT_EQ(Run({}, &journal), 0) << screen;
  EXPECT_NE(screen.find("To purge them:\n"), std::string::npos) << screen;
  EXPECT_EQ(journal.Count(testsupport::JournalCall::kProbe), 1);

  journal.FailCall(testsupport::JournalCall::kProbe, 2,
                   {5, "/j/journal", "the journal folder can be written by group or others"});
  screen.clear();
  EXPECT_EQ(Run({}, &journal), 5) << screen;
  const std::string stop =
      "*** Error: sifter stops at its start: Runtime error 005 at 1900:0020.\n"
      "    it can't create its journal in /j/journal: the journal folder can be\n"
      "    written by group or others\n";
  size_t counted = screen.find("\n2 of 6 users selected.\n");
  EXPECT_NE(counted, std::string::npos) << screen;
  EXPECT_NE(screen.find(".\n" + stop +
                            "sifter would end with exit code 5: mend this first, then preview "
                            "again.\n",
                        counted),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("To purge them:"), std::string::npos);
  EXPECT_EQ(journal.Count(testsupport::JournalCall::kAny), 0);
  EXPECT_TRUE(memory.files().empty());
  EXPECT_EQ(testsupport::ReadTree(sandbox.root()), before);

  // The journal's stop comes after a read-only SYSPATHS.CFG's, before the
  // log's, as sifter meets them.
  journal.FailCall(testsupport::JournalCall::kProbe, 3, {3, "/j/journal", "Not a directory"});
  env = std::make_unique<testsupport::FaultEnv>(platform::CurrentEnv());
  env->FailOperation(FileOp::kProbe, 1, 5);
  screen.clear();
  EXPECT_EQ(Run({}, &journal), 5) << screen;
  size_t sysPaths = screen.find("Runtime error 005 at 1000:0010.");
  size_t journalStop = screen.find("Runtime error 003 at 1900:0020.");
  ASSERT_NE(sysPaths, std::string::npos) << screen;
  ASSERT_NE(journalStop, std::string::npos) << screen;
  EXPECT_LT(sysPaths, journalStop);
}

}  // namespace
}  // namespace app
