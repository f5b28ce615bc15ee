#include "app/ignored_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace app {
namespace {

struct MeantCase {
  std::string word;
  std::string meant;
};

TEST(ProbablyMeantTest, TheCloseOptionAsItWouldBeTyped) {
  for (const MeantCase& c : std::vector<MeantCase>{
           {"/PROMTP", "/PROMPT"},      // two letters swapped: one edit
           {"/prompt=yes", "/PROMPT"},  // a value where the option takes none
           {"PROMPT", "/PROMPT"},       // the slash left out
           {"-prompt", "/PROMPT"},
           {"/PRMPT", "/PROMPT"},
           {"/PRMTOP", ""},  // three edits from it
           {"/NOTCALED=730", "/NOTCALLED=730"},
           {"/notcalled:730", ""},  // no "=": the name is the whole word
           {"/NOTCALLD=5", "/NOTCALLED=5"},
           {"/maxsec", "/MAXSEC=level"},
           {"/MAXSEC=", "/MAXSEC=level"},  // an option word, but asked anyway
           {"MAXSEC=99", "/MAXSEC=99"},
           {"/MXASEC=9", "/MAXSEC=9"},
           {"/MNSEC=2", "/MINSEC=2"},
           {"/ULK", "/ULK=kilobytes"},
           {"/UKL=5", "/ULK=5"},
           {"/UDK=5", "/ULK=5"},  // as close to /DLK= by two, to /ULK= by one
           {"/DL=5", "/DLK=5"},
           {"/PC=1", "/PCR=1"},
           {"/FLAGS=XY", "/FLAG=XY"},
           {"/FLAG", "/FLAG=letters"},
           {"/FL=X", ""},  // two edits from a name of six: too far
           {"/X=1", ""},
           {"junk", ""},
           {"--help", ""},
           {"100", ""},
       }) {
    EXPECT_EQ(ProbablyMeant(c.word), c.meant) << c.word;
  }
}

// Every word is either an option sifter acts on or an ignored word, in the
// order typed, split as sifter splits them.
TEST(IgnoredWordsTest, SplitsTheWordsSifterActsOnFromTheOthers) {
  std::vector<std::string> args = {"/ULK=1 /promtp", "x",      "/PROMPT",
                                   "/PROMPT=YES",    "/Flag=", "--help"};
  std::vector<IgnoredWord> ignored = IgnoredWords(args);
  ASSERT_EQ(ignored.size(), 4u);
  EXPECT_EQ(ignored[0].word, "/promtp");
  EXPECT_EQ(ignored[0].meant, "/PROMPT");
  EXPECT_EQ(ignored[1].word, "x");
  EXPECT_EQ(ignored[1].meant, "");
  EXPECT_EQ(ignored[2].word, "/PROMPT=YES");
  EXPECT_EQ(ignored[3].word, "--help");
  EXPECT_EQ(OptionWords(args), (std::vector<std::string>{"/ULK=1", "/PROMPT", "/Flag="}));
}

// The names are those ParseOptions acts on: each one given changes the
// options, and a word one letter off changes nothing.
TEST(IgnoredWordsTest, OptionNamesAreTheOnesSifterActsOn) {
  purge::PurgeOptions defaults = ParseOptions({});
  for (const std::string& name : OptionNames()) {
    std::string word = name == "/PROMPT" ? name : name + (name == "/FLAG=" ? "Q" : "7");
    EXPECT_TRUE(IsOptionWord(word)) << word;
    purge::PurgeOptions set = ParseOptions({word});
    EXPECT_FALSE(set.prompt == defaults.prompt && set.maxSec == defaults.maxSec &&
                 set.minSec == defaults.minSec && set.notCalledDays == defaults.notCalledDays &&
                 set.uploadKLimit == defaults.uploadKLimit &&
                 set.downloadKLimit == defaults.downloadKLimit &&
                 set.postCallRatio == defaults.postCallRatio &&
                 set.upDownRatio == defaults.upDownRatio && set.flagLetters == defaults.flagLetters)
        << word;
    EXPECT_FALSE(IsOptionWord("X" + word)) << word;
  }
}

}  // namespace
}  // namespace app
