#include "app/program_help.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "testsupport/fault_env.h"
#include "testsupport/memory_env.h"
#include "testsupport/report_text.h"

namespace app {
namespace {

struct RequestCase {
  std::vector<std::string> args;
  HelpRequest request;
};

// Only a help word that is the whole command line asks for help.
TEST(HelpRequestTest, OnlyAsTheWholeCommandLine) {
  for (const RequestCase& c : std::vector<RequestCase>{
           {{"--help"}, HelpRequest::kUsage},
           {{"-h"}, HelpRequest::kUsage},
           {{"/?"}, HelpRequest::kUsage},
           {{"--version"}, HelpRequest::kVersion},
           {{"  --help\t"}, HelpRequest::kUsage},
           {{"", "--help", " "}, HelpRequest::kUsage},
           {{}, HelpRequest::kNone},
           {{"--help", "/PROMPT"}, HelpRequest::kNone},
           {{"/ULK=-1 --help"}, HelpRequest::kNone},
           {{"--HELP"}, HelpRequest::kNone},
           {{"-H"}, HelpRequest::kNone},
           {{"/?x"}, HelpRequest::kNone},
           {{"--versions"}, HelpRequest::kNone},
       }) {
    std::string shown;
    // The brackets keep blank and empty arguments visible in a failure message: {"", "--help", "
    // "} shows as [][--help][ ].
    for (const std::string& arg : c.args) shown += "[" + arg + "]";
    EXPECT_EQ(HelpRequestOf(c.args), c.request) << shown;
  }
}

// The texts fit the 80 columns of a terminal and name every option.
TEST(HelpTextTest, FitsTheScreenAndNamesEveryOption) {
  for (const ProgramHelp* help : {&SifterHelp(), &PreviewHelp(), &UndoHelp()}) {
    std::istringstream lines(help->usage);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_TRUE(help->usage.ends_with("\n"));
  }
  for (const char* option : {"/PROMPT", "/MINSEC=", "/MAXSEC=", "/NOTCALLED=", "/ULK=", "/DLK=",
                             "/PCR=", "/UDR=", "/FLAG="}) {
    EXPECT_NE(SifterHelp().usage.find(option), std::string::npos) << option;
  }
  for (const char* option : {"--counts", "--json", "--csv"}) {
    EXPECT_NE(PreviewHelp().usage.find(option), std::string::npos) << option;
  }
  EXPECT_NE(UndoHelp().usage.find("--json"), std::string::npos);
}

// --version writes the version as the title does ("Sifter v1.02"), then
// the package's version: 1.0.2 is v1.02.
TEST(HelpTextTest, TheVersionIsWrittenAsTheTitleWritesIt) {
  const std::string title = testsupport::TitleScreen();
  size_t at = title.find("Sifter v");
  ASSERT_NE(at, std::string::npos);
  std::string titleVersion = title.substr(at + 7, title.find(' ', at + 7) - at - 7);
  EXPECT_EQ(titleVersion, "v1.02");
  EXPECT_EQ(VersionText("sifter"),
            "sifter " + titleVersion + " (" + std::string(SIFTER_VERSION_TEXT) + ")\n");
  EXPECT_EQ(std::string(SIFTER_VERSION_TEXT), "1.0.2");
}

// Each program's text gives its examples in the words of the shell it is
// run from: on Windows the command prompt's.
TEST(HelpTextTest, ExamplesInTheWordsOfTheHostsShell) {
  for (const char* name : {"sifter", "sifter-preview", "sifter-undo"}) {
    SCOPED_TRACE(name);
    std::string posix = HelpFor(name, platform::HostShell::kPosix).usage;
    std::string cmd = HelpFor(name, platform::HostShell::kWindowsCmd).usage;
    for (const std::string& usage : {posix, cmd}) {
      std::istringstream lines(usage);
      for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    }
    EXPECT_NE(posix.find(std::string("More in man ") + name + "."), std::string::npos);
    EXPECT_NE(cmd.find(std::string("More in manual\\") + name + ".txt."), std::string::npos);
    for (const char* posixWord : {"~/", "$XDG", "man ", "SIFTER_DRIVE_C=~"}) {
      EXPECT_EQ(cmd.find(posixWord), std::string::npos) << posixWord;
    }
  }
  EXPECT_NE(HelpFor("sifter", platform::HostShell::kWindowsCmd)
                .usage.find("  cd /d C:\\DOSBox\\c\\VBBS\n  set SIFTER_DRIVE_C=C:\\DOSBox\\c\n"),
            std::string::npos);
  EXPECT_NE(HelpFor("sifter-undo", platform::HostShell::kWindowsCmd)
                .usage.find("SIFTER_JOURNAL, else %LOCALAPPDATA%\\sifter."),
            std::string::npos);
  // The host's own are those of its shell.
  EXPECT_EQ(SifterHelp().usage, HelpFor("sifter", platform::HostCommandShell()).usage);
}

// Answering touches no file; a command line that asks nothing is left to
// the program.
TEST(AnswerHelpRequestTest, TouchesNoFile) {
  testsupport::MemoryEnv memory;
  testsupport::FaultEnv env(memory);
  // Declared last, so it is destroyed first, while the env it was given still exists.
  platform::ScopedEnv scoped(env);
  EXPECT_TRUE(AnswerHelpRequest({"--version"}, SifterHelp()));
  EXPECT_FALSE(AnswerHelpRequest({"/PROMPT"}, SifterHelp()));
  EXPECT_EQ(env.Count(testsupport::FileOp::kAny), 0);
  EXPECT_EQ(env.Count(testsupport::FileOp::kProbe), 0);
}

}  // namespace
}  // namespace app
