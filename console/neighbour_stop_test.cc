/*
 * Checks the wording and the wrapping of the neighbour stop's message, as built by
 * NeighbourStopLines and NeighbourHolding, without writing to the screen or ending the run.
 */
#include "console/neighbour_stop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct Left {
  NeighbourStop::When when;
  int32_t userNumber;
  int32_t purged;
  // A part of the message, written with single spaces and no line breaks, since it is sought in
  // the flattened text.
  const char* says;
};

class WhatIsLeftTest : public ::testing::TestWithParam<Left> {};

// What the stop says was done, as its words wrap on the screen.
TEST_P(WhatIsLeftTest, TheMessageSaysWhatStaysDone) {
  NeighbourStop stop{"dosbox", 77, "C:\\VBBS\\MAIL\\EMAIL.DAT"};
  stop.when = GetParam().when;
  stop.userNumber = GetParam().userNumber;
  stop.purged = GetParam().purged;
  std::string text = Joined(NeighbourStopLines(stop));
  // A wrap puts a line break and a four-space indent between two words; both shrink to one space
  // here, so a sentence is found wherever it was broken.
  std::string flat;
  for (char c : text) flat += c == '\n' ? ' ' : c;
  while (flat.find("  ") != std::string::npos) flat.erase(flat.find("  "), 1);
  EXPECT_NE(flat.find(GetParam().says), std::string::npos) << text;
}

// The counts 0, 1 and 3 reach the three wordings of kBeforeUser: no user, "stays" and "stay".
INSTANTIATE_TEST_SUITE_P(
    Stops, WhatIsLeftTest,
    ::testing::Values(
        Left{NeighbourStop::When::kStart, 0, 0, "Nothing was changed."},
        Left{NeighbourStop::When::kBeforeUser, 12, 0,
             "No user was purged; #12 and the users after it were not."},
        Left{NeighbourStop::When::kBeforeUser, 12, 1,
             "The user purged before #12 stays purged; #12 and the users after it were not."},
        Left{NeighbourStop::When::kBeforeUser, 40, 3,
             "The 3 users purged before #40 stay purged; #40 and the users after it were not."},
        Left{NeighbourStop::When::kBeforeIndex, 0, 5,
             "Every purge was made; USERFILE.IDX was not deleted."}));

TEST(NeighbourStopTest, EveryLineFitsTheScreenAndALongNameKeepsALineOfItsOwn) {
  // The path has 3 + 70 + 13 = 86 characters, more than the 79 columns, so "open." too must move
  // to a line of its own.
  NeighbourStop stop{"dosbox-staging", 123456, "C:\\" + std::string(70, 'D') + "\\USERFILE.DAT"};
  std::vector<std::string> lines = NeighbourStopLines(stop);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "*** Stop: dosbox-staging (process 123456) has");
  EXPECT_EQ(lines[1], "    " + stop.file);
  // Starts at 2 because the path's line, 90 wide with its indent, is the one allowed to be too
  // long.
  for (size_t i = 2; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 79u) << lines[i];
  EXPECT_EQ(lines.back(),
            "    Quit the BBS to the DOS prompt or close DOSBox, then run Sifter again.");
  EXPECT_EQ(NeighbourHolding(stop), "dosbox-staging (process 123456) has " + stop.file + " open.");
}

}  // namespace
}  // namespace console
