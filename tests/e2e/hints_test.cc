// A stop the host causes says what to do, on standard error, once the
// screen is done: the DOS path, the host path it became and why the host
// refused it, or the variable to set for a drive that is not mapped. The
// designed lines and exit codes on standard output stay as they are.
#include <gtest/gtest.h>

#include "tests/e2e/sifter_e2e.h"

namespace e2e {
namespace {

std::string EscapedHex(char c) {
  const char* hex = "0123456789abcdef";
  auto b = static_cast<unsigned char>(c);
  return std::string("\\x") + hex[b >> 4] + hex[b & 15];
}

RunResult RunIn(const Sandbox& box, const char* program) {
  return RunProgram({program, {}, box.CurrentDir(), box.environment, {}});
}

struct HintCase {
  const char* name;
  std::function<void(Sandbox&)> change;
  int exitCode;
  std::string stopLine;  // the designed line on standard output
  std::function<std::string(const Sandbox&)> hints;
};

#ifdef _WIN32
// Windows: without its variable, C: is the machine's own drive C:, which
// has no VBBS folder.
std::string UnmappedC(const std::string& dosPath) {
  return dosPath + ", on the host " + dosPath + ": the folder C:\\VBBS does not exist";
}
#else
const std::string kUnmappedC =
    "drive C: is not mapped to a host folder; set SIFTER_DRIVE_C to the folder that is drive C:, "
    "e.g. SIFTER_DRIVE_C=/srv/dosbox/c";
std::string UnmappedC(const std::string& dosPath) { return dosPath + ": " + kUnmappedC; }
#endif

class HintTest : public testing::TestWithParam<HintCase> {};

TEST_P(HintTest, SifterSaysWhatToDo) {
  const HintCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(3, 93);
  MakeCandidate(box.bbs.users[0]);
  box.Write();
  c.change(box);

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
  EXPECT_NE(run.out.find(c.stopLine), std::string::npos) << run.out;
  EXPECT_EQ(run.err, c.hints(box));
}

INSTANTIATE_TEST_SUITE_P(
    Host, HintTest,
    testing::Values(
        // Started in the BBS's folder without the drive variable: SYSPATHS.CFG
        // is found in the current folder (on Z:), its C: paths lead nowhere.
        HintCase{"DriveVariableMissing",
                 [](Sandbox& box) { box.environment.erase("SIFTER_DRIVE_C"); }, 3,
                 "Runtime error 003 at 1100:0020.",
                 [](const Sandbox&) {
                   return "sifter: " + UnmappedC("C:\\VBBS\\DATA\\SIFTER.LOG") + "\n";
                 }},
        HintCase{"DriveVariableWrong",
                 [](Sandbox& box) {
                   box.environment["SIFTER_DRIVE_C"] = (box.root() / "dosbox").string();
                 },
                 3, "Runtime error 003 at 1100:0020.",
                 [](const Sandbox& box) {
                   std::string root = (box.root() / "dosbox").string();
                   return "sifter: C:\\VBBS\\DATA\\SIFTER.LOG, on the host " + root +
                          HostRest("/VBBS/DATA/SIFTER.LOG") + ": the folder of drive C:, " + root +
                          " (SIFTER_DRIVE_C), does not exist\n";
                 }},
        HintCase{"DataFolderMistyped",
                 [](Sandbox& box) {
                   BbsFixture typo = box.bbs;
                   typo.dataDir = "C:\\VBBS\\DTA";
                   WriteBytes(box.Host("SYSPATHS.CFG"), FileBytes(typo, "SYSPATHS.CFG"));
                 },
                 3, "Runtime error 003 at 1100:0020.",
                 [](const Sandbox& box) {
                   std::string vbbs = (DriveCRoot(box.root()) / "VBBS").string();
                   return "sifter: C:\\VBBS\\DTA\\SIFTER.LOG, on the host " + vbbs +
                          HostRest("/DTA/SIFTER.LOG") + ": the folder " + vbbs + HostRest("/DTA") +
                          " does not exist\n";
                 }},
        HintCase{"UserFileNowhere", [](Sandbox& box) { fs::remove(box.Host("USERFILE.DAT")); }, 0,
                 "*** Error: USERFILE Not Found!",
                 [](const Sandbox& box) {
                   std::string cwd = box.CurrentDir().string();
                   std::string data = box.Host("USERFILE.DAT").parent_path().string();
                   return "sifter: USERFILE.DAT, on the host " + cwd + HostRest("/USERFILE.DAT") +
                          ": there is no such file in " + cwd +
                          "\nsifter: C:\\VBBS\\DATA\\USERFILE.DAT, on the host " + data +
                          HostRest("/USERFILE.DAT") + ": there is no such file in " + data + "\n";
                 }},
        // The folders searched, each once, in order: the current folder,
        // then every folder of PATH.
        HintCase{"SystemPathsNowhere",
                 [](Sandbox& box) {
                   fs::remove(box.Host("SYSPATHS.CFG"));
                   box.environment["PATH"] = HostPathList("/usr/bin:/bin:") + box.root().string();
                 },
                 0, "* Fatal Error: SYSPATHS.CFG not found!",
                 [](const Sandbox& box) {
                   return "sifter: SYSPATHS.CFG is in none of the folders searched: " +
                          box.CurrentDir().string() +
#ifdef _WIN32
                          // PATH's elements are DOS paths: C: is the mapped folder.
                          ", " + (DriveCRoot(box.root()) / "windows" / "system32").string() + ", " +
                          (DriveCRoot(box.root()) / "windows").string() + ", " +
#else
                          ", /usr/bin, /bin, " +
#endif
                          box.root().string() + "\n";
                 }}),
    [](const testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

// The preview gives the same hints for its own stops, as sifter-preview;
// below its stop it names the one sifter would come to first (the log, in
// the unmapped drive), and ends with sifter's exit code.
TEST(HintTest, ThePreviewHintsAtWhatItCantFind) {
  Sandbox box;
  box.bbs = MakeBbs(3, 94);
  box.Write();
  box.environment.erase("SIFTER_DRIVE_C");

  RunResult run = RunIn(box, SIFTER_PREVIEW_PROGRAM);

  EXPECT_EQ(run.exitCode, 3) << run.out;
  EXPECT_NE(run.out.find("*** Error: USERFILE Not Found!\n*** Error: sifter stops at its start: "
                         "Runtime error 003 at 1100:0020.\n"),
            std::string::npos)
      << run.out;
  std::string cwd = box.CurrentDir().string();
  EXPECT_EQ(run.err, "sifter-preview: USERFILE.DAT, on the host " + cwd +
                         HostRest("/USERFILE.DAT") + ": there is no such file in " + cwd +
                         "\nsifter-preview: " + UnmappedC("C:\\VBBS\\DATA\\USERFILE.DAT") + "\n");
}

// The bytes below 32 that a text may hold: none but the line feeds.
std::string ControlBytesIn(const std::string& text) {
  std::string found;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) < 32 && c != '\n') || c == 127) found += EscapedHex(c);
  }
  return found;
}

// A SYSPATHS.CFG whose data folder text holds an escape sequence, a bell
// and a carriage return: sifter's hint on standard error and the preview's
// text show them as \x1b, \x07 and \x0d and send none of them to the
// terminal.
TEST(HintTest, ControlBytesInAFolderTextAreShownNotSent) {
  Sandbox box;
  box.bbs = MakeBbs(3, 94);
  MakeCandidate(box.bbs.users[0]);
  box.Write();
  BbsFixture strange = box.bbs;
  strange.dataDir =
      "C:\\VBBS\\D\x1b[31mAT\x07"
      "A\rX";
  WriteBytes(box.Host("SYSPATHS.CFG"), FileBytes(strange, "SYSPATHS.CFG"));
  const std::string shown = "C:\\VBBS\\D\\x1b[31mAT\\x07A\\x0dX\\SIFTER.LOG";

  RunResult run = box.Run({});
  EXPECT_EQ(run.exitCode, 3) << run.out;
  EXPECT_EQ(ControlBytesIn(run.err), "") << run.err;
  EXPECT_NE(run.err.find("sifter: " + shown), std::string::npos) << run.err;

  RunResult preview = RunIn(box, SIFTER_PREVIEW_PROGRAM);
  EXPECT_EQ(preview.exitCode, 3) << preview.out;
  EXPECT_EQ(ControlBytesIn(preview.out), "") << preview.out;
  EXPECT_EQ(ControlBytesIn(preview.err), "") << preview.err;
  std::string text = preview.out;
  for (size_t at; (at = text.find("\n    ")) != std::string::npos;) text.replace(at, 5, " ");
  EXPECT_NE(text.find("Runtime error 003 at 1100:0020. " + shown), std::string::npos)
      << preview.out;
}

}  // namespace
}  // namespace e2e
