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

// The hint that proposes drive C:'s folder: the folder above the BBS's
// \\VBBS folder, the current one, holds VBBS\\DATA.
std::string DriveProposal(const Sandbox& box) {
  std::string root = DriveCRoot(box.root()).string();
  return "drive C: is probably the folder " + root +
         ", which holds VBBS\\DATA (the current folder lies in it): " +
#ifdef _WIN32
         "set SIFTER_DRIVE_C=" + root;
#else
         "export SIFTER_DRIVE_C=" + root;
#endif
}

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
                 [](const Sandbox& box) {
                   return "sifter: " + UnmappedC("C:\\VBBS\\DATA\\SIFTER.LOG") +
                          "\nsifter: " + DriveProposal(box) + "\n";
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
                          " (SIFTER_DRIVE_C), does not exist\nsifter: " + DriveProposal(box) + "\n";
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

// The preview shows what sifter shows for a drive without its folder: the
// stop at its start (the log), nothing of the user file it can't reach
// either, sifter's exit code, and the drive's probable folder as a hint.
TEST(HintTest, ThePreviewShowsSiftersStopForAnUnmappedDrive) {
  Sandbox box;
  box.bbs = MakeBbs(3, 94);
  box.Write();
  box.environment.erase("SIFTER_DRIVE_C");

  RunResult run = RunIn(box, SIFTER_PREVIEW_PROGRAM);

  EXPECT_EQ(run.exitCode, 3) << run.out;
  const std::string stop =
      "*** Error: sifter stops at its start: Runtime error 003 at 1100:0020.\n";
  EXPECT_EQ(run.out.substr(0, stop.size()), stop) << run.out;
  EXPECT_TRUE(
      run.out.ends_with("sifter would end with exit code 3: mend this first, then "
                        "preview again.\n"))
      << run.out;
  EXPECT_EQ(run.out.find("USERFILE"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Sifter v1.02"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "sifter-preview: " + DriveProposal(box) + "\n");
}

// A drive variable left naming another copy of the BBS (a backup) while
// the run starts in the BBS's own folder: the list comes from the copy's
// user file, which the preview names, and a hint says which folder the
// place of SYSPATHS.CFG suggests for the drive.
TEST(HintTest, ThePreviewSaysWhenTheDriveIsAnotherCopyOfTheBbs) {
  Sandbox box;
  box.bbs = MakeBbs(3, 96);
  MakeCandidate(box.bbs.users[1]);
  box.Write();
  fs::path copy = box.root() / "copy";
  fs::copy(DriveCRoot(box.root()), copy, fs::copy_options::recursive);
  box.environment["SIFTER_DRIVE_C"] = copy.string();

  RunResult run = RunIn(box, SIFTER_PREVIEW_PROGRAM);

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find((copy / "VBBS" / "DATA" / "USERFILE.DAT").string()), std::string::npos)
      << run.out;
  std::string root = DriveCRoot(box.root()).string();
  EXPECT_EQ(run.err, "sifter-preview: drive C: is the folder " + copy.string() +
                         " (SIFTER_DRIVE_C), but " + root +
                         " holds VBBS\\DATA too (the current folder lies in it): if "
                         "that is the BBS's drive C:, " +
#ifdef _WIN32
                         "set SIFTER_DRIVE_C=" + root + "\n");
#else
                         "export SIFTER_DRIVE_C=" + root + "\n");
#endif
}

// Started from the folder above the BBS's: SYSPATHS.CFG is not found, and
// a hint says where it is.
TEST(HintTest, FromTheFolderAboveTheBbsAHintSaysCdVbbs) {
  Sandbox box;
  box.bbs = MakeBbs(3, 95);
  box.Write();
  for (const char* program : {SIFTER_PROGRAM, SIFTER_PREVIEW_PROGRAM}) {
    RunResult run =
        RunProgram({program, {}, box.CurrentDir().parent_path(), box.environment, {}, 20});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("* Fatal Error: SYSPATHS.CFG not found!"), std::string::npos);
    EXPECT_TRUE(
        run.err.ends_with(": SYSPATHS.CFG is in the folder VBBS here: run from there "
                          "(cd VBBS)\n"))
        << run.err;
  }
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
