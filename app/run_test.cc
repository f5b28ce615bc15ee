/*
 * Runs the whole program through RunSifter against a sandboxed drive C, with scripted keys and a
 * captured screen, then checks the exit code, the screen, the log and the user file bytes. The
 * fixture lays out a minimal BBS with an empty user file; a test changes what it needs, calls Run,
 * and reads the results back from the sandbox. Log length is the main measure: a completed run
 * writes five lines plus one per purged user, while a run that stops before reading users leaves
 * three.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/screen_testing.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/report_text.h"
#include "testsupport/scoped_variable.h"
#include "testsupport/test_screen.h"

namespace app {
namespace {

// Pads with blanks to the fixed width of a path field. The text must be at most 40 characters,
// because the unsigned subtraction would wrap around for a longer one.
std::string Field(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

struct UserFields {
  std::string handle;
  std::string flags;
  // The default lets a test write just {"Alice", "P"} and still get an ordinary level.
  int16_t securityLevel = 10;
};

// The record of a user with these fields whom no other criterion selects
// (a fixture user as it is made).
std::string UserBytes(const UserFields& fields) {
  testsupport::FixtureUser user;
  user.handle = fields.handle;
  user.flags = fields.flags;
  user.securityLevel = fields.securityLevel;
  return testsupport::UserBytes(user);
}

// The whole screen as text, one string per row, trailing blanks removed.
std::vector<std::string> ScreenRows() {
  std::vector<std::string> rows;
  // Screen rows count from 1 but the vector from 0, so rows[3] in a test is screen row 4.
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    rows.push_back(testsupport::ScreenRowText(row));
  }
  return rows;
}

// Drive C is the sandbox; the BBS lies in C:\VBBS with its data in
// C:\VBBS\DATA and its mail in C:\VBBS\MAIL, and the run starts in C:\VBBS.
// PATH names an empty directory unless a test sets it.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"VBBS/DATA", "VBBS/MAIL", "EMPTY"}) sandbox.MakeDirectory(dir);
    sandbox.MapDrive('C', sandbox.root());
    sandbox.Enter(sandbox.Host("VBBS"));
    path.Set(sandbox.Host("EMPTY"));
    // Must follow the directory creation above, since it writes inside VBBS.
    WriteSysPaths("VBBS/SYSPATHS.CFG", "C:\\VBBS\\DATA");
    sandbox.WriteFile("VBBS/MAIL/EMAIL.DAT", "");
    sandbox.WriteFile("VBBS/MAIL/ONELINE.DAT", "");
    sandbox.WriteFile("VBBS/VOTE.CFG", "");
    // The content is irrelevant; tests look at whether the file still exists after a run to tell
    // whether the index was removed.
    sandbox.WriteFile("VBBS/DATA/USERFILE.IDX", "index");
    WriteUsers({});
  }

  void WriteSysPaths(const std::string& name, const std::string& dataDir) {
    // One record is 360 bytes, nine fields of 40. Fields a test does not set hold 'x', so a path
    // read from the wrong offset does not name a sandbox directory by accident.
    std::string paths(360, 'x');
    paths.replace(0, 40, Field("C:\\VBBS"));
    paths.replace(80, 40, Field(dataDir));
    paths.replace(280, 40, Field("C:\\VBBS\\MAIL"));
    sandbox.WriteFile(name, paths);
  }
  void WriteUsers(const std::vector<UserFields>& users) {
    std::string bytes;
    for (const UserFields& user : users) bytes += UserBytes(user);
    sandbox.WriteFile("VBBS/DATA/USERFILE.DAT", bytes);
  }

  // Runs Sifter with the given keys at the prompt (end of input after them).
  int Run(const std::vector<std::string>& args, std::string keys = "") {
    // Emptied first so that a second Run in the same test is not judged by output of the one
    // before.
    screen.clear();
    platform::ScreenStartForTesting(&screen, testsupport::KeysOf(keys));
    int code = RunSifter(args);
    // ScreenRows and the cursor position are still read after this call, so tests inspect the
    // screen once Run has returned.
    platform::ScreenFinish();
    return code;
  }

  // A missing log yields a placeholder text, so a test fails on a comparison instead of
  // dereferencing an empty optional.
  std::string Log() { return sandbox.ReadFile("VBBS/DATA/SIFTER.LOG").value_or("<no log>"); }
  int LogLines() { return static_cast<int>(testsupport::CrLfLines(Log()).size()); }

  // Declared first and therefore destroyed last: PATH is restored after the sandbox has gone.
  testsupport::ScopedVariable path{"PATH"};  // the test's own PATH comes back
  std::string screen;
  testsupport::DriveSandbox sandbox;
};

const std::vector<std::string> kNotFoundLines = {
    "* Fatal Error: SYSPATHS.CFG not found!", "",
    "This program must be run from your \\VBBS directory, or your",
    "\\VBBS directory must be in your Path."};

// With no criteria nobody is purged, yet the old log is replaced and the index removed. The
// closing screen fills two rows and leaves the cursor on row 3.
TEST_F(RunTest, NobodySelected) {
  WriteUsers({{"Alice", "A"}, {"Bob", "B"}});
  sandbox.WriteFile("VBBS/DATA/SIFTER.LOG", "old");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(LogLines(), 5);
  EXPECT_EQ(Log().find("old"), std::string::npos);
  EXPECT_FALSE(sandbox.ReadFile("VBBS/DATA/USERFILE.IDX").has_value());
  std::vector<std::string> rows = ScreenRows();
  EXPECT_EQ(rows[0].empty(), false);
  EXPECT_EQ(rows[1], "      Thank you for using Sifter.");
  for (int row = 2; row < platform::kScreenRows; ++row) EXPECT_EQ(rows[row], "") << row;
  EXPECT_EQ(platform::ScreenWhereY(), 3);
}

TEST_F(RunTest, EmptyUserFileStillRemovesTheIndex) {
  testsupport::FaultEnv env(platform::CurrentEnv());
  {
    testsupport::ScopedEnv scoped(env);
    EXPECT_EQ(Run({"/NOTCALLED=0", "/FLAG=ABC"}), 0);
  }
  EXPECT_EQ(LogLines(), 5);
  EXPECT_FALSE(sandbox.ReadFile("VBBS/DATA/USERFILE.IDX").has_value());
  // With no users there is nothing to purge, so the mail and vote files must not even be opened.
  for (const char* name : {"EMAIL", "ONELINE", "VOTE"}) {
    EXPECT_EQ(env.TraceText().find(name), std::string::npos) << name;
  }
}

TEST_F(RunTest, PartialLastUserRecordIsNotVisited) {
  std::string users = UserBytes({"Alice", "P"}) + UserBytes({"Bob", "P"});
  // The tail is 1000 bytes of a 1048-byte record, copied from Alice, so it would match /FLAG=P if
  // it were visited. Two purges give 5 + 2 = 7 log lines, and the bytes from offset 2096 on must
  // stay as they were.
  sandbox.WriteFile("VBBS/DATA/USERFILE.DAT", users + users.substr(0, 1000));
  EXPECT_EQ(Run({"/FLAG=P"}), 0);
  EXPECT_EQ(LogLines(), 7);
  std::string after = *sandbox.ReadFile("VBBS/DATA/USERFILE.DAT");
  EXPECT_EQ(after.size(), users.size() + 1000);
  EXPECT_EQ(after.substr(2 * 1048), users.substr(0, 1000));
}

TEST_F(RunTest, SystemPathsNotFound) {
  std::filesystem::remove(sandbox.Host("VBBS/SYSPATHS.CFG"));
  sandbox.WriteFile("VBBS/DATA/SIFTER.LOG", "old");
  EXPECT_EQ(Run({}), 0);
  std::vector<std::string> rows = ScreenRows();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 5),
            (std::vector<std::string>{kNotFoundLines[0], kNotFoundLines[1], kNotFoundLines[2],
                                      kNotFoundLines[3], ""}));
  EXPECT_EQ(platform::ScreenWhereY(), 5);
  // The data directory comes from SYSPATHS.CFG, so without that file the existing log must stay
  // untouched.
  EXPECT_EQ(Log(), "old");
  // An unset PATH has to behave like one that names a directory without the file.
  testsupport::UnsetVariable("PATH");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(ScreenRows()[0], kNotFoundLines[0]);
}

TEST_F(RunTest, SystemPathsInTheCurrentDirectoryWinsOverPath) {
  // The rival data directory really exists, so choosing the wrong SYSPATHS.CFG would leave a log
  // there for the last check to find.
  sandbox.MakeDirectory("OTHER/DATA");
  WriteSysPaths("OTHER/SYSPATHS.CFG", "C:\\OTHER\\DATA");
  testsupport::SetVariable("PATH", sandbox.Host("OTHER"));
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(LogLines(), 5);
  EXPECT_FALSE(sandbox.ReadFile("OTHER/DATA/SIFTER.LOG").has_value());
}

TEST_F(RunTest, SystemPathsFoundThroughPath) {
  // The lower-case name also checks that the search ignores case, as DOS does.
  std::filesystem::rename(sandbox.Host("VBBS/SYSPATHS.CFG"), sandbox.Host("EMPTY/syspaths.cfg"));
  sandbox.MakeDirectory("DOS");
  sandbox.Enter(sandbox.Host("DOS"));
  // The first element lacks the file, so the search has to go on to the second. Five log lines
  // rather than three show that the user file was then found through the data directory, not the
  // current one.
  testsupport::SetVariable(
      "PATH", sandbox.Host("DOS") + testsupport::kPathListSeparator + sandbox.Host("EMPTY"));
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(LogLines(), 5);
}

// Every element of PATH is searched, however long PATH is: a folder whose
// element ends beyond the 255 characters of a DOS text is still found.
TEST_F(RunTest, LongPathIsSearchedWhole) {
  std::filesystem::rename(sandbox.Host("VBBS/SYSPATHS.CFG"), sandbox.Host("EMPTY/SYSPATHS.CFG"));
  sandbox.Enter(sandbox.Host(""));
  std::string dosEmpty = testsupport::DosPathOf(sandbox.Host("EMPTY"));
  for (int spare : {0, 1, 1000}) {
    // Filler elements of relative names, so that ".;" + filler + ";" +
    // dosEmpty is 255 + spare characters long.
    size_t fillerLength = 255 + spare - 2 - 1 - dosEmpty.size();
    std::string filler;
    while (filler.size() < fillerLength) {
      filler += filler.empty() ? "" : std::string(1, testsupport::kPathListSeparator);
      filler += std::string(std::min<size_t>(20, fillerLength - filler.size()), 'f');
    }
    ASSERT_EQ(filler.size(), fillerLength);
    testsupport::SetVariable("PATH",
                             filler + testsupport::kPathListSeparator + sandbox.Host("EMPTY"));
    EXPECT_EQ(Run({}), 0) << spare;
    EXPECT_NE(ScreenRows()[0], kNotFoundLines[0]) << spare;
  }
}

TEST_F(RunTest, SystemPathsFailures) {
  sandbox.WriteFile("VBBS/DATA/SIFTER.LOG", "old");
  // One byte short of a full record, so the read fails. The run ends before the log is created,
  // which keeps the old one.
  sandbox.WriteFile("VBBS/SYSPATHS.CFG", std::string(359, 'x'));
  EXPECT_EQ(Run({}), 100);
  EXPECT_EQ(screen, "Runtime error 100 at 1000:0050.\r\n");
  EXPECT_EQ(Log(), "old");

  WriteSysPaths("VBBS/SYSPATHS.CFG", "C:\\VBBS\\DATA");
  // The record is complete again but the file is read-only, and that alone stops the run. The code
  // is printed with three digits, so 5 shows as 005. The mode has to change after the write above,
  // not before.
  ASSERT_EQ(::chmod(sandbox.Host("VBBS/SYSPATHS.CFG").c_str(), 0444), 0);
  EXPECT_EQ(Run({}), 5);
  EXPECT_EQ(screen, "Runtime error 005 at 1000:0010.\r\n");
  EXPECT_EQ(Log(), "old");
}

TEST_F(RunTest, OnlyTheFirstRecordOfSystemPathsIsUsed) {
  std::string first = *sandbox.ReadFile("VBBS/SYSPATHS.CFG");
  // The second record holds no usable directory, so five log lines prove that the first one was
  // taken.
  sandbox.WriteFile("VBBS/SYSPATHS.CFG", first + std::string(360, '?'));
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(LogLines(), 5);
}

TEST_F(RunTest, LogDirectoryMissing) {
  WriteSysPaths("VBBS/SYSPATHS.CFG", "C:\\VBBS\\NODATA");
  EXPECT_EQ(Run({}), 3);
  // Comparing the whole output shows that the log is created before anything is drawn.
  EXPECT_EQ(screen, "Runtime error 003 at 1100:0020.\r\n");
}

TEST_F(RunTest, BlankDataDirectoryPutsTheLogInTheRoot) {
  // With a blank directory the log path starts at the root of the current drive, which is the
  // sandbox root. The user file in VBBS\DATA is out of reach then.
  WriteSysPaths("VBBS/SYSPATHS.CFG", "");
  EXPECT_EQ(Run({}), 0);  // USERFILE.DAT is looked for in the current directory only
  EXPECT_NE(screen.find("*** Error: USERFILE Not Found!"), std::string::npos) << screen;
  std::string log = sandbox.ReadFile("SIFTER.LOG").value_or("");
  EXPECT_NE(log.find("Sifter v1.02"), std::string::npos);
}

TEST_F(RunTest, MalformedOptionLeavesTheTitleInTheLog) {
  sandbox.WriteFile("VBBS/DATA/SIFTER.LOG", "old");
  EXPECT_EQ(Run({"/maxsec=abc", "/PROMPT"}), 0);
  // The old log has already been replaced when the option is rejected, but the run stops before
  // the index is removed.
  EXPECT_EQ(LogLines(), 3);
  std::vector<std::string> rows = ScreenRows();
  EXPECT_EQ(rows[3], "*** ERROR: Parameter format incorrect - /maxsec=abc");
  EXPECT_TRUE(sandbox.ReadFile("VBBS/DATA/USERFILE.IDX").has_value());
}

TEST_F(RunTest, UserFileNotFound) {
  std::filesystem::remove(sandbox.Host("VBBS/DATA/USERFILE.DAT"));
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(ScreenRows()[3], "*** Error: USERFILE Not Found!");
  EXPECT_EQ(LogLines(), 3);
}

TEST_F(RunTest, UserFileInTheCurrentDirectoryIsUsed) {
  sandbox.WriteFile("VBBS/USERFILE.DAT", UserBytes({"Here", "P"}));
  WriteUsers({{"There", "P"}});
  EXPECT_EQ(Run({"/FLAG=P"}), 0);
  // A purged record has its handle overwritten with blanks, while the log keeps the name. The file
  // in the data directory must not change.
  EXPECT_EQ(sandbox.ReadFile("VBBS/USERFILE.DAT")->substr(0, 4), "    ");
  EXPECT_EQ(sandbox.ReadFile("VBBS/DATA/USERFILE.DAT")->substr(0, 5), "There");
  EXPECT_NE(Log().find("Here"), std::string::npos);
}

TEST_F(RunTest, PromptAnswersAndTheScreenRows) {
  WriteUsers({{"Alice", "P"}, {"Bob", "P"}, {"Carol", "Q"}, {"Dave", "P"}});
  // Four keys answer three prompts, as Carol does not match the flag: y purges Alice, N keeps Bob,
  // x is no answer and is passed over, and Enter counts as yes for Dave. Dave is the fourth
  // record, at offset 3 * 1048 = 3144.
  EXPECT_EQ(Run({"/PROMPT", "/FLAG=P"}, "yNx\r"), 0);
  // Alice and Dave purged, Bob kept.
  std::string users = *sandbox.ReadFile("VBBS/DATA/USERFILE.DAT");
  EXPECT_EQ(users.substr(0, 5), "     ");
  EXPECT_EQ(users.substr(1048, 3), "Bob");
  EXPECT_EQ(users.substr(3 * 1048, 5), "     ");
  EXPECT_EQ(LogLines(), 7);
  EXPECT_EQ(Log().find("Bob"), std::string::npos);
  EXPECT_EQ(platform::ScreenCursorStartByte(), 5);
  EXPECT_EQ(platform::ScreenCursorEndByte(), 6);
}

// The list window before the closing screen: a run stopped by the user break
// at the third prompt leaves it on screen.
TEST_F(RunTest, PromptRowsAreClearedAndConfirmedLinesMarked) {
  WriteUsers({{"Alice", "P"}, {"Bob", "P"}, {"Carol", "P"}});
  // The keys run out at Carol's prompt, and end of input there acts as the user break, with exit
  // code 255.
  EXPECT_EQ(Run({"/PROMPT", "/FLAG=P"}, "yn"), 255);
  std::vector<std::string> rows = ScreenRows();
  // Glyph 251 is the check mark in code page 437. It stands in column 1 of Alice's line, screen
  // row 6, which is rows[5]; Bob's and Carol's lines keep a blank there.
  EXPECT_EQ(platform::ScreenCellAt(1, 6).glyph, 251);
  EXPECT_EQ(rows[5].substr(1, 10), "    #1    ");
  EXPECT_EQ(rows[6].substr(0, 11), "     #2    ");
  EXPECT_EQ(rows[7].substr(0, 11), "     #3    ");
  EXPECT_EQ(rows[8], "     Delete this user? (Yes/No/Enter=Yes): ^C");
  EXPECT_EQ(rows[9], "");
  EXPECT_EQ(LogLines(), 6);  // title, header and Alice, written out at the break
}

TEST_F(RunTest, CheckMarkLandsOnTheCandidateLineWhenTheWindowScrolls) {
  // Twenty-five candidates plus the heading rows do not fit on the screen, so the list has to
  // scroll while marks are being set.
  std::vector<UserFields> users(25, {"Same", "P"});
  WriteUsers(users);
  EXPECT_EQ(Run({"/PROMPT", "/FLAG=P"}, std::string(25, 'y')), 0);
  EXPECT_EQ(LogLines(), 30);
  // Checked through the line form: each candidate line shows again with its mark.
  size_t marks = 0;
  // Searches the raw output because early lines have scrolled off the screen. The bytes are the
  // check mark in UTF-8, and stepping by one after a match keeps the same mark from being counted
  // twice.
  for (size_t at = 0; (at = screen.find("\xe2\x88\x9a    #", at)) != std::string::npos; ++at) {
    ++marks;
  }
  EXPECT_EQ(marks, 25u);
}

TEST_F(RunTest, EachRunStartsAfresh) {
  WriteUsers({{"Alice", "P"}});
  // Alice is kept here, so the second run can still purge her for a sixth line. The third run has
  // no criteria and returns to five, which shows that neither the options nor the log carry over.
  EXPECT_EQ(Run({"/PROMPT", "/FLAG=P"}, "n"), 0);
  EXPECT_EQ(LogLines(), 5);
  // No prompt in the second run: end of input would otherwise be a break.
  EXPECT_EQ(Run({"/FLAG=P"}), 0);
  EXPECT_EQ(LogLines(), 6);
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(LogLines(), 5);
}

}  // namespace
}  // namespace app
