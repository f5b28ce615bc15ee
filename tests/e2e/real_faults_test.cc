// Real host failures under the real program: a full device behind the log,
// read-only files, directories where files should be, a directory path that
// runs through a regular file. Each must stop the run with its error number
// at the designed moment and leave exactly the designed half-done state,
// byte for byte; sifter-undo of the run then puts every file back. A file that vanishes between its
// search and its open can't be produced reliably on the host, so that race is injected in-process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/screen.h"
#include "tests/e2e/sifter_e2e.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/run_stop.h"

namespace e2e {
namespace {

void MakeReadOnly(const fs::path& path) {
  ASSERT_EQ(chmod(path.string().c_str(), 0444), 0) << path;
}

void ReplaceByDirectory(const fs::path& path) {
  fs::remove(path);
  fs::create_directory(path);
}

// Rewrites SYSPATHS.CFG with one directory text changed (the files stay
// where the fixture wrote them).
void RewriteSysPaths(Sandbox& box, std::function<void(BbsFixture&)> change) {
  BbsFixture moved = box.bbs;
  change(moved);
  WriteBytes(box.Host("SYSPATHS.CFG"), FileBytes(moved, "SYSPATHS.CFG"));
}

enum class LogAfter { kOldLog, kTitle, kPass };

// What standard error holds after the run: the hints that explain the stop.
using HintText = std::function<std::string(const Sandbox&)>;

struct FaultCase {
  const char* name;
  std::function<void(Sandbox&)> breakIt;  // after the fixture is written
  int exitCode;
  // For each file, the users whose purge it holds afterwards.
  std::map<std::string, std::set<int32_t>> done;
  LogAfter log;
  std::vector<int32_t> logged;  // the users in the log, for kPass
  HintText hints;               // none: nothing on standard error (the summary included)
  // Whether sifter-preview names the stop beforehand: a full device shows
  // only when written to.
  bool foreseeable = true;
};

#ifdef _WIN32
const std::string kReadOnly = "the file has the read-only attribute";
#else
const std::string kReadOnly =
    "the file has no write permission bit, which is the DOS read-only attribute";
#endif
const std::string kAFolder = "it is a folder, not a file";

// The hint of an operation on dosPath that failed, the fixture's file name
// (or another host path) on the host, for reason.
HintText Hint(std::string dosPath, std::string name, std::string reason) {
  return [=](const Sandbox& box) {
    std::string host = name.starts_with("/") ? name : box.Host(name).string();
    return "sifter: " + dosPath + ", on the host " + host + ": " + reason + "\n";
  };
}

// A directory text that runs through the fixture's file `through`, with the
// rest of the DOS path below it.
HintText ThroughAFileHint(std::string dosPath, std::string through, std::string below) {
  return [=](const Sandbox& box) {
    std::string file = box.Host(through).string();
    std::string rest = fs::path(below).make_preferred().string();
    return "sifter: " + dosPath + ", on the host " + file + rest + ": " + file +
           " is not a folder\n";
  };
}

// The hints of the stop, then the run's summary.
HintText WithSummary(HintText hints, HintText summary) {
  return [=](const Sandbox& box) { return (hints ? hints(box) : "") + summary(box); };
}

// The first candidate's purge was cut short: user 2, by number and handle.
HintText FirstHalfPurged(HintText hints) {
  return WithSummary(hints, [](const Sandbox& box) {
    std::string handle = box.bbs.users[1].handle;
    handle.erase(handle.find_last_not_of(' ') + 1);
    return StoppedRunSummary(box, 0, "user 2 (" + handle + ")");
  });
}

// Users 2 and 4 of five are selected by the default options; every user has
// mail in at least one file, and there are three voting topics.
class RealFaultTest : public testing::TestWithParam<FaultCase> {};

void WriteBrokenBbs(Sandbox& box, const FaultCase& c) {
  box.bbs = MakeBbs(5, 31);
  MakeCandidate(box.bbs.users[1]);
  MakeCandidate(box.bbs.users[3]);
  box.bbs.email.push_back(MakeMail(box.bbs, 2));
  box.bbs.oneline.push_back(MakeMail(box.bbs, 4));
  box.bbs.oldLog = "the log of the run before\r\n";
  box.Write();
  c.breakIt(box);
}

// The run-time error line in a program's output, without its line end; ""
// when there is none.
std::string RuntimeErrorLineIn(const std::string& out) {
  size_t at = out.find("Runtime error ");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('.', at) + 1 - at);
}

TEST_P(RealFaultTest, StopsWithTheDesignedHalfDoneState) {
  const FaultCase& c = GetParam();
  Sandbox box;
  WriteBrokenBbs(box, c);
  auto before = box.TreeWithoutLog();

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
  if (c.exitCode != 0) {
    EXPECT_TRUE(HasRuntimeErrorLine(run.out, c.exitCode)) << run.out;
    EXPECT_EQ(run.out.find("Thank you"), std::string::npos) << run.out;
  }
  EXPECT_EQ(run.err, c.hints ? c.hints(box) : "");

  auto expected = before;
  for (const auto& [name, purged] : c.done) {
    expected[TreeKey(box.root(), box.Host(name))] = ExpectedBytes(box.bbs, name, purged);
  }
  EXPECT_EQ(box.TreeWithoutLog(), expected);

  fs::path log = box.Host("SIFTER.LOG");
  if (fs::is_symlink(log)) {
    EXPECT_EQ(fs::read_symlink(log), "/dev/full");
  } else if (fs::is_directory(log)) {
    EXPECT_TRUE(fs::is_empty(log));
  } else if (c.log == LogAfter::kOldLog) {
    EXPECT_EQ(box.Log(), *box.bbs.oldLog);
  } else if (c.log == LogAfter::kTitle) {
    EXPECT_EQ(box.Log(), TitleLog());
  } else {
    EXPECT_EQ(box.Log(), PassLog(box.bbs, c.logged));
  }

  // Whatever stopped the run, its journal puts it back: every file as it
  // was, the log of the run before included, apart from the index.
  std::vector<std::string> runs = box.JournalRuns();
  ASSERT_EQ(runs.size(), 1u);
  RunResult undo = box.Undo({runs[0]});
  // A read-only index can't be deleted by the undo either: it says so.
  bool indexStays = std::string(c.name) == "ReadOnlyUserIndex";
  EXPECT_EQ(undo.exitCode, indexStays ? 1 : 0) << undo.out << undo.err;
  if (indexStays) {
    EXPECT_NE(undo.out.find("error: can't delete USERFILE.IDX"), std::string::npos) << undo.out;
  }
  auto withoutIndex = [&](std::map<std::string, std::string> tree) {
    tree.erase(TreeKey(box.root(), box.Host("USERFILE.IDX")));
    return tree;
  };
  EXPECT_TRUE(SameTree(withoutIndex(box.TreeWithoutLog()), withoutIndex(before))) << undo.out;
  if (fs::is_regular_file(log) && !fs::is_symlink(log)) {
    EXPECT_EQ(box.Log(), *box.bbs.oldLog);
  }
}

// sifter-preview on the same broken BBS, then sifter: the preview changes
// nothing, names the stop sifter then comes to (its run-time error line)
// and ends with sifter's exit code, so "sifter-preview && sifter" never
// starts a purge that a file it could see would cut short. A full device
// shows only when written to: the preview can't see it and ends with 0.
TEST_P(RealFaultTest, ThePreviewForeseesTheStop) {
  const FaultCase& c = GetParam();
  Sandbox box;
  WriteBrokenBbs(box, c);
  auto before = box.TreeWithoutLog();

  RunResult preview =
      RunProgram({SIFTER_PREVIEW_PROGRAM, {}, box.CurrentDir(), box.environment, {}});
  EXPECT_EQ(box.TreeWithoutLog(), before);
  if (fs::is_regular_file(fs::symlink_status(box.Host("SIFTER.LOG")))) {
    EXPECT_EQ(box.Log(), *box.bbs.oldLog);
  }
  RunResult sifter = box.Run({});

  ASSERT_EQ(sifter.exitCode, c.exitCode) << sifter.out;
  EXPECT_EQ(preview.exitCode, c.foreseeable ? c.exitCode : 0) << preview.out;
  std::string line = RuntimeErrorLineIn(sifter.out);
  if (!c.foreseeable || line.empty()) {
    EXPECT_EQ(preview.out.find("*** Error: sifter stops"), std::string::npos) << preview.out;
    return;
  }
  size_t named = preview.out.find("*** Error: sifter stops ");
  ASSERT_NE(named, std::string::npos) << preview.out;
  // The first stop named is the one sifter comes to.
  EXPECT_EQ(preview.out.substr(preview.out.find(": Runtime error ", named) + 2, line.size()), line)
      << preview.out;
  EXPECT_NE(preview.out.find("sifter would end with exit code " + std::to_string(c.exitCode) + ":"),
            std::string::npos)
      << preview.out;
  EXPECT_EQ(preview.out.find("To purge them:"), std::string::npos) << preview.out;
}

const std::set<int32_t> kFirst = {2};
const std::set<int32_t> kBoth = {2, 4};

// The full device is POSIX's /dev/full. On Windows (under Wine) a file
// that is the device can't be made from the Windows side; a full disk is
// tested there through the file layer (RunFaultTest) and the host's error
// mapping (platform/windows/host_error_test.cc).
const FaultCase kFaultCases[] = {
// Every text of the log fails to reach the device: the first write
// of its buffer stops the run before any record could change.
#ifndef _WIN32
    FaultCase{"LogOnAFullDevice",
              [](Sandbox& box) {
                fs::remove(box.Host("SIFTER.LOG"));
                fs::create_symlink("/dev/full", box.Host("SIFTER.LOG"));
              },
              101,
              {},
              LogAfter::kOldLog,
              {},
              nullptr,
              false},
#endif
    FaultCase{"ReadOnlyLog",
              [](Sandbox& box) { MakeReadOnly(box.Host("SIFTER.LOG")); },
              5,
              {},
              LogAfter::kOldLog,
              {},
              Hint("C:\\VBBS\\DATA\\SIFTER.LOG", "SIFTER.LOG", kReadOnly)},
    FaultCase{"LogIsADirectory",
              [](Sandbox& box) { ReplaceByDirectory(box.Host("SIFTER.LOG")); },
              5,
              {},
              LogAfter::kOldLog,
              {},
              Hint("C:\\VBBS\\DATA\\SIFTER.LOG", "SIFTER.LOG", kAFolder)},
    FaultCase{"ReadOnlyUserFile",
              [](Sandbox& box) { MakeReadOnly(box.Host("USERFILE.DAT")); },
              5,
              {},
              LogAfter::kTitle,
              {},
              Hint("C:\\VBBS\\DATA\\USERFILE.DAT", "USERFILE.DAT", kReadOnly)},
    // A directory is no hit for the search: the user file is not found.
    FaultCase{"UserFileIsADirectory",
              [](Sandbox& box) { ReplaceByDirectory(box.Host("USERFILE.DAT")); },
              0,
              {},
              LogAfter::kTitle,
              {},
              // Where the search looked: the current folder, and the
              // data folder, whose entry is a folder.
              [](const Sandbox& box) {
                std::string cwd = box.CurrentDir().string();
                return Hint("USERFILE.DAT", cwd + HostRest("/USERFILE.DAT"),
                            "there is no such file in " + cwd)(box) +
                       Hint("C:\\VBBS\\DATA\\USERFILE.DAT", "USERFILE.DAT", kAFolder)(box);
              }},
    FaultCase{"EmailIsADirectory",
              [](Sandbox& box) { ReplaceByDirectory(box.Host("EMAIL.DAT")); },
              5,
              {{"USERFILE.DAT", kFirst}},
              LogAfter::kPass,
              {2},
              FirstHalfPurged(Hint("C:\\VBBS\\MAIL\\EMAIL.DAT", "EMAIL.DAT", kAFolder))},
    FaultCase{"ReadOnlyVoteCfg",
              [](Sandbox& box) { MakeReadOnly(box.Host("VOTE.CFG")); },
              5,
              {{"USERFILE.DAT", kFirst}, {"EMAIL.DAT", kFirst}, {"ONELINE.DAT", kFirst}},
              LogAfter::kPass,
              {2},
              FirstHalfPurged(Hint("C:\\VBBS\\VOTE.CFG", "VOTE.CFG", kReadOnly))},
    FaultCase{"ReadOnlySecondVoteFile",
              [](Sandbox& box) { MakeReadOnly(box.Host("VOTE2.DAT")); },
              5,
              {{"USERFILE.DAT", kFirst},
               {"EMAIL.DAT", kFirst},
               {"ONELINE.DAT", kFirst},
               {"VOTE1.DAT", kFirst}},
              LogAfter::kPass,
              {2},
              FirstHalfPurged(Hint("C:\\VBBS\\DATA\\VOTE2.DAT", "VOTE2.DAT", kReadOnly))},
// The disk fills up at a record write: the run stops at that write.
#ifndef _WIN32
    FaultCase{"SecondVoteFileOnAFullDevice",
              [](Sandbox& box) {
                fs::remove(box.Host("VOTE2.DAT"));
                fs::create_symlink("/dev/full", box.Host("VOTE2.DAT"));
              },
              101,
              {{"USERFILE.DAT", kFirst},
               {"EMAIL.DAT", kFirst},
               {"ONELINE.DAT", kFirst},
               {"VOTE1.DAT", kFirst}},
              LogAfter::kPass,
              {2},
              FirstHalfPurged(nullptr),
              false},
#endif
    FaultCase{"FirstVoteFileIsADirectory",
              [](Sandbox& box) { ReplaceByDirectory(box.Host("VOTE1.DAT")); },
              5,
              {{"USERFILE.DAT", kFirst}, {"EMAIL.DAT", kFirst}, {"ONELINE.DAT", kFirst}},
              LogAfter::kPass,
              {2},
              FirstHalfPurged(Hint("C:\\VBBS\\DATA\\VOTE1.DAT", "VOTE1.DAT", kAFolder))},
    // The index can't be deleted: every purge of the pass is complete.
    FaultCase{"ReadOnlyUserIndex",
              [](Sandbox& box) { MakeReadOnly(box.Host("USERFILE.IDX")); },
              5,
              {{"USERFILE.DAT", kBoth},
               {"EMAIL.DAT", kBoth},
               {"ONELINE.DAT", kBoth},
               {"VOTE1.DAT", kBoth},
               {"VOTE2.DAT", kBoth},
               {"VOTE3.DAT", kBoth}},
              LogAfter::kPass,
              {2, 4},
              WithSummary(Hint("C:\\VBBS\\DATA\\USERFILE.IDX", "USERFILE.IDX", kReadOnly),
                          [](const Sandbox& box) { return StoppedRunSummary(box, 2); })},
    // A directory is no hit for the index's search: nothing to delete,
    // and the run ends normally.
    FaultCase{"UserIndexIsADirectory",
              [](Sandbox& box) { ReplaceByDirectory(box.Host("USERFILE.IDX")); },
              0,
              {{"USERFILE.DAT", kBoth},
               {"EMAIL.DAT", kBoth},
               {"ONELINE.DAT", kBoth},
               {"VOTE1.DAT", kBoth},
               {"VOTE2.DAT", kBoth},
               {"VOTE3.DAT", kBoth}},
              LogAfter::kPass,
              {2, 4},
              [](const Sandbox& box) { return EndedRunSummary(box, 2); }},
    // Directory texts whose path runs through a regular file.
    FaultCase{"DataDirThroughAFile",
              [](Sandbox& box) {
                RewriteSysPaths(box, [](BbsFixture& b) { b.dataDir = "C:\\VBBS\\VOTE.CFG"; });
              },
              3,
              {},
              LogAfter::kOldLog,
              {},
              ThroughAFileHint("C:\\VBBS\\VOTE.CFG\\SIFTER.LOG", "VOTE.CFG", "/SIFTER.LOG")},
    FaultCase{"MailDirThroughAFile",
              [](Sandbox& box) {
                RewriteSysPaths(box, [](BbsFixture& b) { b.mailDir = "C:\\VBBS\\VOTE.CFG\\MAIL"; });
              },
              3,
              {{"USERFILE.DAT", kFirst}},
              LogAfter::kPass,
              {2},
              FirstHalfPurged(ThroughAFileHint("C:\\VBBS\\VOTE.CFG\\MAIL\\EMAIL.DAT", "VOTE.CFG",
                                               "/MAIL/EMAIL.DAT"))},
    FaultCase{"SystemDirThroughAFile",
              [](Sandbox& box) {
                RewriteSysPaths(box, [](BbsFixture& b) { b.systemDir = "C:\\VBBS\\SYSPATHS.CFG"; });
              },
              3,
              {{"USERFILE.DAT", kFirst}, {"EMAIL.DAT", kFirst}, {"ONELINE.DAT", kFirst}},
              LogAfter::kPass,
              {2},
              FirstHalfPurged(ThroughAFileHint("C:\\VBBS\\SYSPATHS.CFG\\VOTE.CFG", "SYSPATHS.CFG",
                                               "/VOTE.CFG"))}};

INSTANTIATE_TEST_SUITE_P(Host, RealFaultTest, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

// --- A file that vanishes between its search and its open -------------------

// Forwards to the host's files; the first time the search's attribute query
// finds the watched file, the file is deleted on the host right after.
class VanishingEnv : public testsupport::FaultEnv {
 public:
  VanishingEnv(platform::Env& host, std::string dosName, fs::path hostPath)
      : FaultEnv(host), dosName_(std::move(dosName)), hostPath_(std::move(hostPath)) {}

  int QueryAttributes(const std::string& dosPath, bool* isDirectory) override {
    int result = FaultEnv::QueryAttributes(dosPath, isDirectory);
    if (result == 0 && !vanished_ && EndsWithName(dosPath)) {
      vanished_ = fs::remove(hostPath_);
    }
    return result;
  }
  bool vanished() const { return vanished_; }

 private:
  bool EndsWithName(const std::string& dosPath) const {
    std::string upper = dosPath;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return upper.size() >= dosName_.size() &&
           upper.compare(upper.size() - dosName_.size(), dosName_.size(), dosName_) == 0;
  }

  std::string dosName_;
  fs::path hostPath_;
  bool vanished_ = false;
};

struct VanishCase {
  const char* file;
  std::set<int32_t> purged;  // purges complete before the stop
  LogAfter log;
  std::string failedOperation;  // the trace line of the failing call
};

class VanishingFileTest : public testing::TestWithParam<VanishCase> {};

TEST_P(VanishingFileTest, StopsWithError2AtItsOpenOrDelete) {
  const VanishCase& c = GetParam();
  testsupport::DriveSandbox sandbox;
  fs::path root = sandbox.root();
  BbsFixture bbs = MakeBbs(5, 32);
  MakeCandidate(bbs.users[0]);
  MakeCandidate(bbs.users[2]);
  bbs.oldLog = "the log of the run before\r\n";
  InstallBbs(bbs, sandbox);

  VanishingEnv env(platform::CurrentEnv(), c.file, HostPath(bbs, root, c.file));
  std::string screen;
  int code = testsupport::RunOnTestScreen(env, &screen, [] { return app::RunSifter({}); });

  EXPECT_TRUE(env.vanished());
  EXPECT_EQ(code, 2) << screen;
  EXPECT_TRUE(HasRuntimeErrorLine(screen, 2)) << screen;
  // The last operation before the stop wrote out and closed the log.
  auto last = env.trace().rbegin();
  while (last != env.trace().rend() && last->path.ends_with("SIFTER.LOG")) ++last;
  ASSERT_NE(last, env.trace().rend());
  EXPECT_EQ(testsupport::FileOpName(last->op), c.failedOperation) << env.TraceText();
  EXPECT_EQ(last->result, 2) << env.TraceText();

  auto expected = ExpectedTree(bbs, root, c.purged);
  expected.erase(TreeKey(root, HostPath(bbs, root, c.file)));
  std::string logKey = TreeKey(root, HostPath(bbs, root, "SIFTER.LOG"));
  auto tree = ReadTree(root);
  std::string log = tree[logKey];
  tree.erase(logKey);
  expected.erase(logKey);
  EXPECT_EQ(tree, expected);
  if (c.log == LogAfter::kOldLog) {
    EXPECT_EQ(log, *bbs.oldLog);
  } else if (c.log == LogAfter::kTitle) {
    EXPECT_EQ(log, TitleLog());
  } else {
    EXPECT_EQ(log, PassLog(bbs, std::vector<int32_t>(c.purged.begin(), c.purged.end())));
  }
}

INSTANTIATE_TEST_SUITE_P(Race, VanishingFileTest,
                         testing::Values(VanishCase{"SYSPATHS.CFG", {}, LogAfter::kOldLog, "open"},
                                         VanishCase{"USERFILE.DAT", {}, LogAfter::kTitle, "open"},
                                         VanishCase{
                                             "USERFILE.IDX", {1, 3}, LogAfter::kPass, "delete"}),
                         [](const testing::TestParamInfo<VanishCase>& info) {
                           std::string name = info.param.file;
                           name.erase(name.find('.'), 1);
                           return name;
                         });

}  // namespace
}  // namespace e2e
