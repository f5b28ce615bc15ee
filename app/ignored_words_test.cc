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

// Words that begin with "/" or "-" look like options; the others (a stray
// number, a word without its slash) do not.
TEST(IgnoredWordsTest, OptionLikeWordsAreThoseOfASwitchOrAnOption) {
  std::vector<std::string> args = {"/PROMTP", "-x",     "--help",  "PROMPT",
                                   "100",     "/ULK=5", "/MAXSEC", "x/y"};
  std::vector<std::string> words;
  for (const IgnoredWord& word : IgnoredOptionLikeWords(args)) words.push_back(word.word);
  EXPECT_EQ(words, (std::vector<std::string>{"/PROMTP", "-x", "--help", "/MAXSEC"}));
  EXPECT_EQ(IgnoredWordHints(args),
            (std::vector<std::string>{
                "ignored /PROMTP, which is no option of sifter's (perhaps /PROMPT was meant)",
                "ignored -x, which is no option of sifter's",
                "ignored --help, which is no option of sifter's (only alone does it show the "
                "usage)",
                "ignored /MAXSEC, which is no option of sifter's (perhaps /MAXSEC=level was "
                "meant)"}));
  EXPECT_TRUE(IgnoredWordHints({"/ULK=5", "junk", "/PROMPT"}).empty());
}

struct OverrideCase {
  std::vector<std::string> args;
  std::vector<OverriddenOption> overridden;
};

// The later of two words of one option wins: the preview names the one
// taken and those it replaces; the same value again, in any letter case,
// replaces nothing, and /PROMPT twice is /PROMPT.
TEST(IgnoredWordsTest, OverriddenOptionsNameTheWordTakenAndThoseItReplaces) {
  for (const OverrideCase& c : std::vector<OverrideCase>{
           {{"/NOTCALLED=730", "/NOTCALLED=30"}, {{"/NOTCALLED=30", {"/NOTCALLED=730"}}}},
           {{"/MAXSEC=1 /ulk=2", "/maxsec=3", "/MAXSEC=4"},
            {{"/MAXSEC=4", {"/MAXSEC=1", "/maxsec=3"}}}},
           {{"/FLAG=ab", "/FLAG=AB"}, {}},
           {{"/FLAG=AB", "/FLAG="}, {{"/FLAG=", {"/FLAG=AB"}}}},
           {{"/PROMPT", "/prompt"}, {}},
           {{"/ULK=1", "/DLK=1", "/ULK=2", "/DLK=2"},
            {{"/ULK=2", {"/ULK=1"}}, {"/DLK=2", {"/DLK=1"}}}},
           {{"/ULK=1", "/ULK=2", "/ULK=1"}, {{"/ULK=1", {"/ULK=2"}}}},
       }) {
    std::vector<OverriddenOption> got = OverriddenOptions(c.args);
    ASSERT_EQ(got.size(), c.overridden.size()) << c.args[0];
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].taken, c.overridden[i].taken);
      EXPECT_EQ(got[i].earlier, c.overridden[i].earlier);
    }
  }
}

}  // namespace
}  // namespace app
