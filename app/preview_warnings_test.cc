/*
 * Checks the preview's warnings word for word, as the sysop would read them. The command line
 * cases run from a table against one fixed clock, since the sentence for a wrapped /NOTCALLED=
 * depends on the clock as well as on the days. The list cases build users with just a number and a
 * level. Whole vectors are compared, so a missing, extra or reordered warning fails a test too.
 */
#include "app/preview_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// A seconds count of the BBS's calendar in the 2020s.
constexpr int32_t kClock = 1800000000;

// One command line and all the warnings it must give, in order; an empty list means it must give
// none.
struct WarningCase {
  std::vector<std::string> args;
  std::vector<std::string> warnings;
};

// The days test subtracts days x 86400 from the clock in 32 bits, wrapping:
// 99999 days are 8639913600 seconds, which keep 49979008 (578.46 days);
// 2147483647 days keep -86400, a cut-off a day ahead; at 24856 days the
// product wraps to -2147408896 and the subtraction from a clock of 1.8e9
// wraps back, so the test means 24856 days after all. The levels keep 16
// bits: 70000 is 4464, 40000 is -25536.
TEST(CommandLineWarningsTest, ValuesThatWrapSayWhatTheyBecome) {
  // The first row holds the last values that fit: 24855 days are 2147472000 seconds, still below
  // 2147483647, and 32767 and -32768 are the ends of 16 bits. In the last row $FFFF is 65535,
  // whose 16 bits read as -1.
  for (const WarningCase& c : std::vector<WarningCase>{
           {{"/NOTCALLED=24855", "/MAXSEC=32767", "/MINSEC=-32768"}, {}},
           {{"/NOTCALLED=99999"},
            {"/NOTCALLED=99999 wraps: 99999 days of 86400 seconds are 8639913600 seconds, "
             "49979008 in sifter's 32-bit arithmetic, so it selects the users whose last call "
             "lies at least 578.46 days back."}},
           {{"/notcalled=2147483647"},
            {"/notcalled=2147483647 wraps: 2147483647 days of 86400 seconds are 185542587100800 "
             "seconds, -86400 in sifter's 32-bit arithmetic, so it selects every user whose last "
             "call lies before a moment 1 day from now."}},
           {{"/NOTCALLED=24856"},
            {"/NOTCALLED=24856 wraps: 24856 days of 86400 seconds are 2147558400 seconds, "
             "-2147408896 in sifter's 32-bit arithmetic, so it selects the users whose last call "
             "lies at least 24856 days back all the same: the subtraction from the clock wraps "
             "back."}},
           {{"/MAXSEC=70000", "/minsec=40000"},
            {"/MAXSEC=70000 is taken as /MAXSEC=4464: sifter keeps 16 bits of a security level, "
             "so a value outside -32768 to 32767 wraps.",
             "/minsec=40000 is taken as /MINSEC=-25536: sifter keeps 16 bits of a security "
             "level, so a value outside -32768 to 32767 wraps."}},
           // Only the word sifter takes counts; the one it replaces is named.
           {{"/MAXSEC=70000", "/MAXSEC=99"},
            {"sifter takes the later /MAXSEC=99, not /MAXSEC=70000 (of an option given twice, "
             "the later one wins)."}},
           {{"/NOTCALLED=730", "/NOTCALLED=30", "/NOTCALLED=90", "/PROMTP", "junk"},
            {"sifter ignores /PROMTP (perhaps /PROMPT was meant).", "sifter ignores junk.",
             "sifter takes the later /NOTCALLED=90, not /NOTCALLED=730 or /NOTCALLED=30 (of an "
             "option given twice, the later one wins)."}},
           {{"/MAXSEC=$FFFF"},
            {"/MAXSEC=$FFFF is taken as /MAXSEC=-1: sifter keeps 16 bits of a security level, so "
             "a value outside -32768 to 32767 wraps."}},
       }) {
    // The first word labels a failure, so a row needs at least one argument.
    EXPECT_EQ(CommandLineWarnings(c.args, kClock), c.warnings) << c.args[0];
  }
}

// Sets the two fields ListWarnings reads; the others are left as ListedUser makes them.
ListedUser Listed(int32_t number, int16_t level) {
  ListedUser user;
  user.userNumber = number;
  user.securityLevel = level;
  return user;
}

TEST(ListWarningsTest, UserOneAndTheSysopsLevelAreNamed) {
  // Level 254 is one below the sysop's and must pass without a word.
  EXPECT_TRUE(ListWarnings({Listed(2, 10), Listed(3, 254)}).empty());
  EXPECT_EQ(ListWarnings({Listed(1, 20)}),
            (std::vector<std::string>{"the list holds user #1, the first record of the user "
                                      "file: on most BBSes the sysop."}));
  // User 1's level goes into its own sentence, which leaves #7 alone in the second one, hence the
  // singular "a user".
  EXPECT_EQ(ListWarnings({Listed(1, 255), Listed(7, 255)}),
            (std::vector<std::string>{"the list holds user #1, the first record of the user "
                                      "file, at level 255: on most BBSes the sysop.",
                                      "the list holds a user at level 255, the sysop's level: "
                                      "#7."}));
  // Ten users, #2 to #11: eight are named, and 10 - 8 leaves "2 more".
  std::vector<ListedUser> many;
  for (int32_t n = 2; n <= 11; ++n) many.push_back(Listed(n, 255));
  EXPECT_EQ(ListWarnings(many),
            (std::vector<std::string>{"the list holds users at level 255, the sysop's level: #2, "
                                      "#3, #4, #5, #6, #7, #8, #9 and 2 more."}));
}

TEST(IgnoredOptionExitTextTest, NamesTheWordsThatLookLikeOptions) {
  // The word junk is ignored by sifter but doesn't look like an option, so it brings no exit text.
  EXPECT_EQ(IgnoredOptionExitText({"/ULK=1", "junk"}), "");
  // With junk passed over, three words remain, enough to show both the comma and the "and".
  // /PROMPT=yes is among them because /PROMPT takes no value.
  EXPECT_EQ(IgnoredOptionExitText({"/PROMTP", "junk", "-x", "/PROMPT=yes"}),
            "sifter-preview ends with exit code 64, as sifter would ignore /PROMTP, -x and "
            "/PROMPT=yes: mend the command line, then preview again.");
}

}  // namespace
}  // namespace app
