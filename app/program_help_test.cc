#include "app/program_help.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "testsupport/fault_env.h"
#include "testsupport/memory_env.h"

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
  EXPECT_EQ(VersionText("sifter"), std::string("sifter ") + SIFTER_VERSION_TEXT + "\n");
}

// Answering touches no file; a command line that asks nothing is left to
// the program.
TEST(AnswerHelpRequestTest, TouchesNoFile) {
  testsupport::MemoryEnv memory;
  testsupport::FaultEnv env(memory);
  platform::ScopedEnv scoped(env);
  EXPECT_TRUE(AnswerHelpRequest({"--version"}, SifterHelp()));
  EXPECT_FALSE(AnswerHelpRequest({"/PROMPT"}, SifterHelp()));
  EXPECT_EQ(env.Count(testsupport::FileOp::kAny), 0);
  EXPECT_EQ(env.Count(testsupport::FileOp::kProbe), 0);
}

}  // namespace
}  // namespace app
