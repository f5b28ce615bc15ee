// Sifter beside a BBS in real DOSBox: DOS programs written for these tests
// (tests/dosbox/*.asm, assembled by nasm into .COM files) open the BBS's
// user file as a DOS BBS does, in DOSBox started headless on the demo BBS,
// while sifter, sifter-preview and sifter-undo run on the host.
//
// The host and the DOS program meet through marker files in the root of
// drive C: (READY.FLG, GO.FLG, ...), never through timing: each side waits
// for the other's marker, every wait is bounded (here, and on the DOS side
// by the BIOS clock), and a wait that runs out says which marker it was
// waiting for and what DOSBox printed.
//
// The scenarios:
//   a. a DOS program holds USERFILE.DAT open: sifter stops at its start and
//      changes no byte, sifter-preview foresees the stop, sifter-undo
//      restores nothing;
//   b. a DOS program closes the file between its accesses: the purge runs,
//      and the purge is still there after the program's later
//      read-modify-write;
//   c. a DOS program opens the file while sifter runs: sifter stops before
//      the next user;
//   d. a DOS program writes back an old copy of a purged user's record:
//      the read-back after the pass finds it, and sifter ends with 74.
//
// SIFTER_DOSBOX_TEST_PROGRAMS=DIR runs the scenarios against the sifter,
// sifter-preview and sifter-undo in DIR instead of this build's (another
// build's, say). Without dosbox on the machine the tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bbsfiles/records.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/posix/command_line.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadBytes;
using testsupport::RunProgram;
using testsupport::RunResult;

constexpr auto kPatience = 30s;  // for each wait of the host
constexpr size_t kUserSize = bbsfiles::user::kSize;

std::string Program(const char* name, const char* built) {
  const char* other = std::getenv("SIFTER_DOSBOX_TEST_PROGRAMS");
  return other != nullptr && *other != '\0' ? std::string(other) + "/" + name : built;
}

const std::string kSifter = Program("sifter", SIFTER_PROGRAM);
const std::string kPreview = Program("sifter-preview", SIFTER_PREVIEW_PROGRAM);
const std::string kUndo = Program("sifter-undo", SIFTER_UNDO_PROGRAM);

// DOSBox as the tests run it: no window, no sound, the plain CPU core at a
// fixed speed, and nothing of the user's own configuration.
constexpr const char* kDosboxConfig =
    "[sdl]\n"
    "output=surface\n"
    "fullscreen=false\n"
    "[cpu]\n"
    "core=normal\n"
    "cycles=fixed 20000\n"
    "[mixer]\n"
    "nosound=true\n"
    "[speaker]\n"
    "pcspeaker=false\n"
    "tandy=off\n"
    "[sblaster]\n"
    "sbtype=none\n"
    "[gus]\n"
    "gus=false\n"
    "[midi]\n"
    "mpu401=none\n"
    "mididevice=none\n"
    "[serial]\n"
    "serial1=disabled\n"
    "serial2=disabled\n";

// The options of every run: the demo's users gone for two years (#35 and
// #40 the first of them).
const std::vector<std::string> kOptions = {"/NOTCALLED=730", "/MAXSEC=99"};
std::vector<std::string> Prompted() {
  std::vector<std::string> args = kOptions;
  args.push_back("/PROMPT");
  return args;
}

// The demo BBS, as drive C: of a DOSBox install in a folder of its own.
class DosboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(SIFTER_DOSBOX).empty() || !fs::exists(SIFTER_DOSBOX)) {
      GTEST_SKIP() << "dosbox is not installed (scripts/install-deps.sh test installs it)";
    }
    // Made today, so that the days since the last calls are the demo's.
    RunResult made =
        RunProgram({SIFTER_MKBBS_PROGRAM, {Drive().string()}, dir.path, {}, std::nullopt, 20});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    for (const auto& entry : fs::directory_iterator(SIFTER_DOS_PROGRAMS)) {
      fs::copy_file(entry.path(), Drive() / entry.path().filename());
    }
    std::ofstream(dir.path / "dosbox.conf") << kDosboxConfig;
    original = ReadBytes(UserFile());
    // The first two users the options select, from the preview's list.
    RunResult preview = Run(kPreview, kOptions);
    for (size_t at = preview.out.find(" #"); at != std::string::npos && candidates.size() < 2;
         at = preview.out.find(" #", at + 1)) {
      candidates.push_back(std::stoi(preview.out.substr(at + 2)));
    }
    ASSERT_EQ(candidates.size(), 2u) << preview.out;
    first = candidates[0];
    second = candidates[1];
  }

  void TearDown() override {
    if (dosbox > 0) StopDosbox();
  }

  fs::path Drive() const { return dir.path / "c"; }
  fs::path Bbs() const { return Drive() / "VBBS"; }
  fs::path UserFile() const { return Bbs() / "DATA" / "USERFILE.DAT"; }
  fs::path Journal() const { return dir.path / "journal"; }
  std::map<std::string, std::string> Environment() const {
    return {{"PATH", "/usr/bin:/bin"},
            {"TERM", "dumb"},
            {"SIFTER_DRIVE_C", Drive().string()},
            {"SIFTER_JOURNAL", Journal().string()}};
  }

  // --- DOSBox ----------------------------------------------------------------

  // Starts DOSBox on drive C: running the DOS program with its arguments,
  // then exiting.
  void StartDosbox(const std::string& command) {
    std::vector<std::string> args = {"-conf", (dir.path / "dosbox.conf").string(),
                                     "-c",    "mount c " + Drive().string(),
                                     "-c",    "c:",
                                     "-c",    command,
                                     "-c",    "exit"};
    testsupport::PreparedCommand prepared(SIFTER_DOSBOX, args,
                                          {{"SDL_VIDEODRIVER", "dummy"},
                                           {"SDL_AUDIODRIVER", "dummy"},
                                           {"HOME", dir.path.string()},
                                           {"PATH", "/usr/bin:/bin"}});
    std::string log = (dir.path / "dosbox.out").string();
    dosbox = fork();
    ASSERT_GE(dosbox, 0);
    if (dosbox == 0) {
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      prepared.Exec();
      _exit(127);
    }
  }

  // What DOSBox and its DOS program have said, for a failure's message.
  std::string DosboxStory() const {
    std::string story = "\nDOSBox's output:\n";
    std::error_code error;
    if (fs::exists(dir.path / "dosbox.out", error)) story += ReadBytes(dir.path / "dosbox.out");
    for (const char* file : {"TIMEOUT.TXT", "FAILED.TXT"}) {
      if (fs::exists(Drive() / file, error)) {
        story += std::string("\n") + file + ": " + ReadBytes(Drive() / file);
      }
    }
    return story;
  }

  // Waits for the DOS program's marker; false, with the reason in *why,
  // when it does not come in time or the DOS program gave up.
  bool WaitForDos(const std::string& marker, std::string* why) {
    auto start = std::chrono::steady_clock::now();
    while (!fs::exists(Drive() / marker)) {
      std::error_code error;
      if (fs::exists(Drive() / "TIMEOUT.TXT", error) || fs::exists(Drive() / "FAILED.TXT", error)) {
        *why = "the DOS program gave up before " + marker + DosboxStory();
        return false;
      }
      if (std::chrono::steady_clock::now() - start > kPatience) {
        *why = "no " + marker + " from DOSBox within 30 s" + DosboxStory();
        return false;
      }
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  void Signal(const std::string& marker) { std::ofstream(Drive() / marker) << ""; }

  // Tells the DOS program to quit and waits for DOSBox to end.
  void StopDosbox() {
    Signal("QUIT.FLG");
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(dosbox, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() - start > kPatience) {
        kill(dosbox, SIGKILL);
        waitpid(dosbox, &status, 0);
        ADD_FAILURE() << "DOSBox did not end within 30 s of QUIT.FLG" << DosboxStory();
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    dosbox = 0;
  }

  // --- The programs on the host -------------------------------------------------

  RunResult Run(const std::string& program, const std::vector<std::string>& args) {
    return RunProgram({program, args, Bbs(), Environment(), std::nullopt, 60});
  }

  // sifter with /PROMPT, its answers typed one at a time: started by
  // StartSifter, answered by Type, ended by FinishSifter.
  void StartSifter(const std::vector<std::string>& args) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    testsupport::PreparedCommand prepared(kSifter, args, Environment());
    std::string out = (dir.path / "sifter.out").string();
    std::string err = (dir.path / "sifter.err").string();
    std::string where = Bbs().string();
    sifter = fork();
    ASSERT_GE(sifter, 0);
    if (sifter == 0) {
      dup2(pipe[0], 0);
      close(pipe[0]);
      close(pipe[1]);
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      if (chdir(where.c_str()) != 0) _exit(125);
      prepared.Exec();
      _exit(127);
    }
    close(pipe[0]);
    keys = pipe[1];
  }
  void Type(const std::string& answers) {
    ASSERT_EQ(write(keys, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  }
  RunResult FinishSifter() {
    close(keys);
    RunResult result;
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(sifter, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() - start > kPatience) {
        kill(sifter, SIGKILL);
        waitpid(sifter, &status, 0);
        result.timedOut = true;
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = ReadBytes(dir.path / "sifter.out");
    result.err = ReadBytes(dir.path / "sifter.err");
    return result;
  }

  // --- The user file ------------------------------------------------------------

  std::string Record(int32_t user) const {
    return ReadBytes(UserFile()).substr(static_cast<size_t>(user - 1) * kUserSize, kUserSize);
  }
  static bool Blanked(const std::string& record) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
    return record.substr(0, 40) == std::string(40, ' ') &&
           bbsfiles::GetS16(bytes + bbsfiles::user::kSecurityLevel) == 0 &&
           bbsfiles::GetU16(bytes + bbsfiles::user::kMarkedOnPurge) == 1;
  }
  std::string OriginalRecord(int32_t user) const {
    return original.substr(static_cast<size_t>(user - 1) * kUserSize, kUserSize);
  }
  // Waits until sifter has blanked the user's record.
  bool WaitForPurge(int32_t user, std::string* why) {
    auto start = std::chrono::steady_clock::now();
    while (!Blanked(Record(user))) {
      if (std::chrono::steady_clock::now() - start > kPatience) {
        *why = "sifter did not purge user " + std::to_string(user) + " within 30 s; it wrote:\n" +
               ReadBytes(dir.path / "sifter.out") + ReadBytes(dir.path / "sifter.err") +
               DosboxStory();
        return false;
      }
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  std::map<std::string, std::string> Tree() const {
    auto tree = testsupport::ReadTree(Bbs());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Journal(), error)) {
      tree["journal/" + entry.path().filename().string()] = ReadBytes(entry.path());
    }
    return tree;
  }

  testsupport::TempDir dir;
  std::string original;  // USERFILE.DAT as the demo made it
  std::vector<int32_t> candidates;
  int32_t first = 0;  // the first user the options select
  int32_t second = 0;
  pid_t dosbox = 0;
  pid_t sifter = 0;
  int keys = -1;
};

std::string StopLine(pid_t pid) {
  return "*** Stop: dosbox (process " + std::to_string(pid) +
         ") has C:\\VBBS\\DATA\\USERFILE.DAT open.\n";
}

TEST_F(DosboxTest, AHeldUserFileStopsSifterPreviewAndUndoBeforeAnyChange) {
  // A run to undo later, made while the BBS is down.
  RunResult earlier = Run(kSifter, {"/FLAG=R", "/MAXSEC=99"});
  ASSERT_EQ(earlier.exitCode, 0) << earlier.out << earlier.err;
  auto before = Tree();

  StartDosbox("HOLD " + std::to_string(first));
  std::string why;
  ASSERT_TRUE(WaitForDos("READY.FLG", &why)) << why;

  RunResult sifterRun = Run(kSifter, kOptions);
  EXPECT_EQ(sifterRun.exitCode, 75) << sifterRun.out << sifterRun.err;
  EXPECT_NE(sifterRun.out.find(StopLine(dosbox)), std::string::npos) << sifterRun.out;
  EXPECT_NE(sifterRun.out.find("Nothing was changed.\n    Quit the BBS to the DOS prompt or close "
                               "DOSBox, then run Sifter again.\n"),
            std::string::npos)
      << sifterRun.out;
  EXPECT_TRUE(Tree() == before) << "sifter changed a file beside DOSBox";

  RunResult preview = Run(kPreview, kOptions);
  EXPECT_EQ(preview.exitCode, 75) << preview.out << preview.err;
  EXPECT_NE(preview.out.find("sifter would stop at its start with:\n" + StopLine(dosbox)),
            std::string::npos)
      << preview.out;

  RunResult undo = Run(kUndo, {"last"});
  EXPECT_EQ(undo.exitCode, 75) << undo.out << undo.err;
  EXPECT_EQ(undo.err.find("sifter-undo: dosbox (process " + std::to_string(dosbox) + ") has " +
                          UserFile().string()),
            0u)
      << undo.err;
  EXPECT_TRUE(Tree() == before) << "sifter-undo changed a file beside DOSBox";
}

TEST_F(DosboxTest, APurgeBesideADosProgramThatClosesItsFilesStays) {
  StartDosbox("CLOSER " + std::to_string(first));
  std::string why;
  ASSERT_TRUE(WaitForDos("READY.FLG", &why)) << why;
  RunResult run = Run(kSifter, kOptions);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // Standard error holds the run's summary alone: the users listed, each
  // purged, and the command that puts them back.
  int listed = 0;
  for (size_t at = run.out.find("\n     #"); at != std::string::npos;
       at = run.out.find("\n     #", at + 1)) {
    ++listed;
  }
  std::string journal;
  for (const auto& entry : fs::directory_iterator(Journal())) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".journal")) journal = name.substr(0, name.size() - 8);
  }
  EXPECT_EQ(run.err, "sifter: purged " + std::to_string(listed) +
                         " users\nsifter: to put them back: SIFTER_JOURNAL=" + Journal().string() +
                         " " + kUndo + " " + journal + "\n");
  ASSERT_TRUE(Blanked(Record(first)));
  std::string purged = Record(first);

  // The DOS program's read-modify-write of the purged user, after the run.
  Signal("GO.FLG");
  ASSERT_TRUE(WaitForDos("DONE.FLG", &why)) << why;
  std::string after = Record(first);
  EXPECT_TRUE(Blanked(after)) << "the purge was undone";
  std::string expected = purged;
  expected[400] = static_cast<char>(purged[400] + 1);
  EXPECT_TRUE(after == expected) << "the DOS program's change was not made on the purged record";
}

TEST_F(DosboxTest, ADosProgramThatOpensTheUserFileDuringTheRunStopsItBeforeTheNextUser) {
  StartDosbox("LATE " + std::to_string(second));
  StartSifter(Prompted());
  Type("y");  // the first user
  std::string why;
  ASSERT_TRUE(WaitForPurge(first, &why)) << why;
  Signal("GO.FLG");
  ASSERT_TRUE(WaitForDos("HOLDING.FLG", &why)) << why;
  Type("y");  // the second, whom DOSBox has read
  RunResult run = FinishSifter();
  EXPECT_EQ(run.exitCode, 75) << run.out << run.err;
  EXPECT_NE(run.out.find(StopLine(dosbox)), std::string::npos) << run.out;
  std::string next = "#" + std::to_string(second);
  EXPECT_NE(run.out.find("The user purged before " + next + "\n    stays purged; " + next +
                         " and the users after it were not.\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(Blanked(Record(first)));
  EXPECT_TRUE(Record(second) == OriginalRecord(second)) << "the second user was changed";
  EXPECT_TRUE(fs::exists(Bbs() / "DATA" / "USERFILE.IDX"));
  EXPECT_NE(run.err.find("sifter-undo last"), std::string::npos) << run.err;
  // The journal's account of the run.
  RunResult list = Run(kUndo, {});
  EXPECT_NE(list.out.find("1 user purged, stopped: DOSBox had the BBS's files open (exit code 75)"),
            std::string::npos)
      << list.out;
}

TEST_F(DosboxTest, ARecordWrittenBackAfterItsPurgeIsFoundAndTheRunIsNoSuccess) {
  StartDosbox("STALE " + std::to_string(first));
  std::string why;
  ASSERT_TRUE(WaitForDos("READY.FLG", &why)) << why;
  StartSifter(Prompted());
  Type("y");  // the first user
  ASSERT_TRUE(WaitForPurge(first, &why)) << why;
  // While sifter asks about the second, the DOS program writes its copy of
  // the first back.
  Signal("GO.FLG");
  ASSERT_TRUE(WaitForDos("DONE.FLG", &why)) << why;
  Type(std::string(64, 'n'));  // every other
  RunResult run = FinishSifter();
  EXPECT_EQ(run.exitCode, 74) << run.out << run.err;
  EXPECT_NE(run.out.find("Thank you for using Sifter."), std::string::npos) << run.out;
  EXPECT_TRUE(Record(first) == OriginalRecord(first));
  std::string handle = OriginalRecord(first).substr(0, 40);
  handle.erase(handle.find_last_not_of(' ') + 1);
  EXPECT_NE(run.err.find("sifter: a change did not stay: user " + std::to_string(first) +
                         ": C:\\VBBS\\DATA\\USERFILE.DAT: the user's record is no longer "
                         "blanked: it holds handle \"" +
                         handle + "\""),
            std::string::npos)
      << run.err;
  RunResult list = Run(kUndo, {});
  EXPECT_NE(list.out.find("ended, but some of its changes did not stay (exit code 74)"),
            std::string::npos)
      << list.out;
}

}  // namespace
