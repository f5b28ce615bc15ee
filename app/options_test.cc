/*
 * Checks option parsing down to the text and exit code the operator gets. Parse runs ParseOptions
 * on a test screen and turns a stop, which arrives as a RunEnded exception, into an Outcome whose
 * fields the tests compare. Other tests call StoreRatio, StopOnBadOption and CommandLineWords
 * directly. The test screen is shared state that writes into a caller's string, so whoever starts
 * it finishes it before that string goes away.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/options_testing.h"
#include "bbsfiles/log_file.h"
#include "console/colour.h"
#include "console/stop_messages.h"
#include "platform/process.h"
#include "platform/screen_testing.h"
#include "purge/purge_options.h"
#include "testsupport/run_stop.h"

namespace app {
namespace {

using purge::PurgeOptions;

// Either returned is true and exitCode is still -1, or the run stopped and exitCode holds its
// code. After a stop, options still has its defaults, since nothing was assigned.
struct Outcome {
  bool returned = false;
  int exitCode = -1;
  std::string screen;  // the line form of what was shown
  PurgeOptions options;
};

Outcome Parse(const std::vector<std::string>& arguments) {
  Outcome outcome;
  platform::ScreenStartForTesting(&outcome.screen, [] { return -1; });
  console::InitColourTable();
  // Only a stop of the run is caught; another exception would pass through and fail the test.
  try {
    outcome.options = ParseOptions(arguments);
    outcome.returned = true;
  } catch (const platform::RunEnded& ended) {
    outcome.exitCode = ended.exitCode;
  }
  platform::ScreenFinish();
  // The screen text goes out of scope with the outcome's copy.
  platform::ScreenStartForTesting(nullptr, [] { return -1; });
  return outcome;
}

// What stands before the offending word; the tests append the word as typed and a line end.
const std::string kMessage = "*** ERROR: Parameter format incorrect - ";

// Later cases rest on these values: an ignored "/MAXSEC" shows as maxSec still being 254.
TEST(ParseOptionsTest, NoArgumentsKeepTheDefaults) {
  Outcome o = Parse({});
  ASSERT_TRUE(o.returned);
  EXPECT_FALSE(o.options.prompt);
  EXPECT_EQ(o.options.maxSec, 254);
  EXPECT_EQ(o.options.minSec, 1);
  EXPECT_EQ(o.options.notCalledDays, -1);
  EXPECT_EQ(o.options.uploadKLimit, -1);
  EXPECT_EQ(o.options.downloadKLimit, 2147483647);
  EXPECT_EQ(o.options.postCallRatio, -1.0f);
  EXPECT_EQ(o.options.upDownRatio, -1.0f);
  EXPECT_EQ(o.options.flagLetters, "");
}

// Arguments that are accepted, and the one field each case looks at.
TEST(ParseOptionsTest, AcceptedArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::function<bool(const PurgeOptions&)> check;
  };
  // The security levels keep the low 16 bits as a signed number: 70000 - 65536 = 4464, 40000 -
  // 65536 = -25536, and $FFFF8000 keeps $8000, which is -32768. "/MAXSEC 100" splits into two
  // words, neither of them an option, so the default stays.
  const std::vector<Case> cases = {
      {{"/maxsec=100"}, [](const PurgeOptions& o) { return o.maxSec == 100; }},
      {{"/flag=xz"}, [](const PurgeOptions& o) { return o.flagLetters == "XZ"; }},
      {{"/Prompt"}, [](const PurgeOptions& o) { return o.prompt; }},
      {{"/MAXSEC=100", "/MAXSEC=50"}, [](const PurgeOptions& o) { return o.maxSec == 50; }},
      {{"/FLAG=AB", "/FLAG="}, [](const PurgeOptions& o) { return o.flagLetters.empty(); }},
      {{"/MAXSEC=70000"}, [](const PurgeOptions& o) { return o.maxSec == 4464; }},
      {{"/MAXSEC=40000"}, [](const PurgeOptions& o) { return o.maxSec == -25536; }},
      {{"/MAXSEC=-1"}, [](const PurgeOptions& o) { return o.maxSec == -1; }},
      {{"/MAXSEC=65535"}, [](const PurgeOptions& o) { return o.maxSec == -1; }},
      {{"/MINSEC=$FFFF8000"}, [](const PurgeOptions& o) { return o.minSec == -32768; }},
      {{"/MAXSEC"}, [](const PurgeOptions& o) { return o.maxSec == 254; }},
      {{"/MAXSEC 100"}, [](const PurgeOptions& o) { return o.maxSec == 254; }},
      {{"/MAXSEC", "100"}, [](const PurgeOptions& o) { return o.maxSec == 254; }},
      {{"/PROMPT=YES"}, [](const PurgeOptions& o) { return !o.prompt; }},
      {{"\"/PROMPT\""}, [](const PurgeOptions& o) { return !o.prompt; }},
      {{"/FLAG=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
       [](const PurgeOptions& o) { return o.flagLetters == "ABCDEFGHIJKLMNOPQRSTUVWXYZ"; }},
      {{"/FLAG=A=B"}, [](const PurgeOptions& o) { return o.flagLetters == "A=B"; }},
      {{"/flag=\xe4z"}, [](const PurgeOptions& o) { return o.flagLetters == "\xe4Z"; }},
      {{"/MINSEC=300", "/MAXSEC=200"},
       [](const PurgeOptions& o) { return o.minSec == 300 && o.maxSec == 200; }},
      {{"/NOTCALLED=0"}, [](const PurgeOptions& o) { return o.notCalledDays == 0; }},
      {{"/ULK=-2147483648"}, [](const PurgeOptions& o) { return o.uploadKLimit == INT32_MIN; }},
      {{"/DLK=$10"}, [](const PurgeOptions& o) { return o.downloadKLimit == 16; }},
      {{"/PCR=0.1"}, [](const PurgeOptions& o) { return o.postCallRatio == 0.1f; }},
      {{"/UDR=2.5E-1"}, [](const PurgeOptions& o) { return o.upDownRatio == 0.25f; }},
      {{"/UDR=1E-50"}, [](const PurgeOptions& o) { return o.upDownRatio == 0.0f; }},
      {{"/PCR=3.4028235E38"}, [](const PurgeOptions& o) { return o.postCallRatio == FLT_MAX; }},
      {{"/PCR=-3.40282356E38"}, [](const PurgeOptions& o) { return o.postCallRatio == -FLT_MAX; }},
      // One command-line element holding several words, as DOS splits them.
      {{"/PROMPT\t/maxsec=9  /FLAG=Q"},
       [](const PurgeOptions& o) { return o.prompt && o.maxSec == 9 && o.flagLetters == "Q"; }},
      {{"/UNKNOWN=5", "hello"}, [](const PurgeOptions& o) { return o.maxSec == 254; }},
  };
  for (const Case& c : cases) {
    Outcome o = Parse(c.arguments);
    std::string shown = c.arguments.empty() ? "" : c.arguments[0];
    // A failed expectation doesn't end the loop, so the remaining cases still run; the check below
    // then sees default options.
    EXPECT_TRUE(o.returned) << shown;
    EXPECT_TRUE(c.check(o.options)) << shown;
    EXPECT_EQ(o.screen, "") << shown;
  }
}

// The float nearest 0.1 is the one ParseReal's extended value rounds to.
TEST(ParseOptionsTest, RatioIsTheNearestFloat) {
  // A long double holds each float exactly, so the comparison allows no rounding slack.
  Outcome o = Parse({"/PCR=0.1"});
  EXPECT_EQ(static_cast<long double>(o.options.postCallRatio), 0.100000001490116119384765625L);
}

TEST(ParseOptionsTest, MalformedValueStopsWithTheArgumentAsTyped) {
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;
  };
  // 2147483648 is one more than a 32-bit signed integer holds. "1E5000" is refused as a bad format
  // with exit code 0, unlike "1E39", which reads well but doesn't fit a float and gives 205.
  const std::vector<Case> cases = {
      {{"/MAXSEC="}, "/MAXSEC="},
      {{"/maxsec=abc"}, "/maxsec=abc"},
      {{"/ULK=10K"}, "/ULK=10K"},
      {{"/NOTCALLED=1.5"}, "/NOTCALLED=1.5"},
      {{"/DLK=2147483648"}, "/DLK=2147483648"},
      {{"/PCR=1E5000"}, "/PCR=1E5000"},
      {{"/udr=x"}, "/udr=x"},
      {{"/MAXSEC=X", "/PROMPT"}, "/MAXSEC=X"},
      {{"/MiNsEc=1=2"}, "/MiNsEc=1=2"},
  };
  for (const Case& c : cases) {
    Outcome o = Parse(c.arguments);
    EXPECT_FALSE(o.returned) << c.shown;
    EXPECT_EQ(o.exitCode, 0) << c.shown;
    EXPECT_EQ(o.screen, kMessage + c.shown + "\n") << c.shown;
    EXPECT_FALSE(o.options.prompt) << c.shown;
  }
}

TEST(ParseOptionsTest, MessageColours) {
  std::string screen;
  platform::ScreenStartForTesting(&screen, [] { return -1; });
  console::InitColourTable();
  // ExitCodeOf takes the stop, so the test can go on to look at the cells the message left behind.
  testsupport::ExitCodeOf([] { console::StopOnBadOption("/x=Y"); });
  // Columns count from 1: the asterisks start at 1, "ERROR" at 5, its colon is at 10 and
  // "Parameter" starts at 12. The 29 characters up to the word put its "/" at 41 and its "Y" at
  // 44.
  EXPECT_EQ(platform::ScreenCellAt(1, 1).colour, (platform::ColourPair{12, 0}));
  EXPECT_EQ(platform::ScreenCellAt(5, 1).colour, (platform::ColourPair{15, 0}));
  EXPECT_EQ(platform::ScreenCellAt(10, 1).colour, (platform::ColourPair{14, 0}));
  EXPECT_EQ(platform::ScreenCellAt(12, 1).colour, (platform::ColourPair{7, 0}));
  EXPECT_EQ(platform::ScreenCellAt(41, 1).glyph, '/');
  EXPECT_EQ(platform::ScreenCellAt(44, 1).glyph, 'Y');
  platform::ScreenFinish();
}

TEST(ParseOptionsTest, RatioTooLargeForAFloatIsRuntimeError205) {
  // The limit is halfway between FLT_MAX and 2^128, about 3.40282357E38. 3.4028236E38 lies above
  // it and stops, while the accepted 3.4028235E38 lies below it and becomes FLT_MAX.
  for (std::string argument : {"/PCR=1E39", "/UDR=-1E39", "/PCR=3.4028236E38"}) {
    Outcome o = Parse({argument, "/PROMPT"});
    EXPECT_FALSE(o.returned) << argument;
    EXPECT_EQ(o.exitCode, 205) << argument;
    EXPECT_EQ(o.screen, "Runtime error 205 at 1800:00A0.\r\n") << argument;
    EXPECT_FALSE(o.options.prompt) << argument;
  }
}

TEST(StoreRatioTest, NearestFloatTiesToEven) {
  std::string screen;
  // StoreRatio is called without Parse here, so the test needs a screen of its own for the error
  // message at the end.
  platform::ScreenStartForTesting(&screen, [] { return -1; });
  using support::Extended;
  const Extended one(1);
  const Extended half(std::ldexp(1.0f, -24));  // half a float step above 1
  // Floats just above 1 are 2^-23 apart. 1 + 2^-24 is a tie and goes down to the even 1; three
  // halves is the tie between one step and two, and goes up to two, 1 + 2^-22.
  EXPECT_EQ(StoreRatio(one + half), 1.0f);
  EXPECT_EQ(StoreRatio(one + Extended(3) * half), 1.0f + std::ldexp(1.0f, -22));
  // The extra 2^-60 lifts the value off the tie, so it rounds up to the next float instead of down
  // to 1.
  EXPECT_EQ(StoreRatio(one + half + Extended(std::ldexp(1.0f, -60))), 1.0f + std::ldexp(1.0f, -23));
  EXPECT_EQ(StoreRatio(-(one + half)), -1.0f);
  // Multiplied as extended values because 2^-150 is itself too small for a float.
  EXPECT_EQ(StoreRatio(Extended(std::ldexp(1.0f, -126)) * Extended(std::ldexp(1.0f, -24))),
            0.0f);  // 2^-150, the tie below the smallest float
  // 3 * 2^-150 lies halfway between one and two of the smallest float, 2^-149; the even choice is
  // two, 2^-148.
  EXPECT_EQ(StoreRatio(Extended(std::ldexp(3.0f, -126)) * Extended(std::ldexp(1.0f, -24))),
            std::ldexp(1.0f, -148));
  // 2^128 - 2^103, and the extended value just below it (a step of 2^64).
  const Extended overflow = Extended(FLT_MAX) + Extended(std::ldexp(1.0f, 103));
  // Just below the tie the value still rounds down to FLT_MAX. The tie itself would go to the even
  // 2^128, which is no finite float, so the next call stops.
  EXPECT_EQ(StoreRatio(overflow - Extended(std::ldexp(1.0f, 64))), FLT_MAX);
  EXPECT_EQ(testsupport::ExitCodeOf([&] { StoreRatio(overflow); }), 205);
  platform::ScreenFinish();
  // One message in all: the calls that returned a float wrote nothing.
  EXPECT_EQ(screen, "Runtime error 205 at 1800:00A0.\r\n");
}

TEST(CommandLineWordsTest, SplitAtRunsOfBlanksAndControls) {
  // A run of mixed blanks and control bytes is one break, an empty element gives no word, and a
  // quote doesn't hold "c d" together.
  EXPECT_EQ(CommandLineWords({"  a\x01\x1f b", "", "\"c d\""}),
            (std::vector<std::string>{"a", "b", "\"c", "d\""}));
  // The 45 characters past the cut are lost; they don't become a second word.
  EXPECT_EQ(CommandLineWords({std::string(300, 'x')}),
            (std::vector<std::string>{std::string(255, 'x')}));
}

}  // namespace
}  // namespace app
