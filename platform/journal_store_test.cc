/*
 * Checks the journal store's naming rules through calls that take strings and numbers and return a
 * name or a yes or no. The tests share no state, so they can run in any order. Names are built
 * from a stem and an attempt number, then judged by two separate rules, one for joining to a
 * folder and one for listing.
 */
#include "platform/journal_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// The names Create tries, in turn.
TEST(JournalFileNameTest, TheStemThenTheStemWithItsNumber) {
  EXPECT_EQ(JournalFileName("20261224-090710", 1), "20261224-090710.journal");
  EXPECT_EQ(JournalFileName("20261224-090710", 2), "20261224-090710-2.journal");
  // The number is written in full, with no padding and no cap at three digits.
  EXPECT_EQ(JournalFileName("run", 1000), "run-1000.journal");
}

// A store joins only a plain name to its folder, each host with its own
// separators; it lists an entry only when its name is a journal file's.
TEST(JournalNameRulesTest, PlainNamesAndJournalFileNames) {
  struct Case {
    const char* name;
    bool plainOnPosix;
    bool plainOnWindows;
  };
  for (const Case& c : std::vector<Case>{{"run.journal", true, true},
                                         {"..\\run.journal", true, false},
                                         {"C:run.journal", true, false},
                                         {"run.journal:stream", true, false},
                                         {"../run.journal", false, false},
                                         {"sub/run.journal", false, false},
                                         {"", false, false},
                                         {".", false, false},
                                         {"..", false, false}}) {
    EXPECT_EQ(IsPlainJournalName(c.name, "/"), c.plainOnPosix) << c.name;
    // The separators are an argument, so both hosts' rules are checked on whichever host runs the
    // test.
    EXPECT_EQ(IsPlainJournalName(c.name, "\\/:"), c.plainOnWindows) << c.name;
  }
  // The explicit length 12 keeps the zero byte and what follows; without it the string would end
  // at "run".
  EXPECT_FALSE(IsPlainJournalName(std::string("run\0.journal", 12), "/"));
  EXPECT_TRUE(IsJournalFileName("run.journal"));
  EXPECT_TRUE(IsJournalFileName("run-2.journal"));
  EXPECT_FALSE(IsJournalFileName(".run.journal"));
  // The extension alone has no stem.
  EXPECT_FALSE(IsJournalFileName(".journal"));
  EXPECT_FALSE(IsJournalFileName("run.journal.txt"));
  EXPECT_FALSE(IsJournalFileName("run.JOURNAL"));
}

TEST(TurnsJournalOffTest, OffInAnyLetterCase) {
  for (const char* off : {"off", "OFF", "Off"}) EXPECT_TRUE(TurnsJournalOff(off)) << off;
  // The whole word must match: neither a prefix ("of") nor a longer word ("offline") counts.
  for (const char* on : {"", "of", "offline", "/off", "0"}) EXPECT_FALSE(TurnsJournalOff(on)) << on;
  EXPECT_FALSE(TurnsJournalOff(nullptr));
}

}  // namespace
}  // namespace platform
