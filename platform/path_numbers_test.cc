#include "platform/path_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// The numbers must not depend on the order the paths come in: a path out of
// the order seen before (or new) is looked up, never taken for the one that
// came next last time.
TEST(PathNumbersTest, EachPathKeepsItsFirstNumberWhateverTheOrder) {
  PathNumbers numbers;
  const std::vector<std::string> rounds[] = {
      {"C:\\A.DAT", "C:\\B.DAT", "C:\\C.DAT"},
      {"C:\\A.DAT", "C:\\B.DAT", "C:\\C.DAT"},  // the order seen before
      {"C:\\C.DAT", "C:\\A.DAT", "C:\\D.DAT", "C:\\B.DAT"},
      {"C:\\A.DAT", "C:\\B.DAT", "C:\\B.DAT", "C:\\A.DAT"},
  };
  const std::vector<uint32_t> expected[] = {{0, 1, 2}, {0, 1, 2}, {2, 0, 3, 1}, {0, 1, 1, 0}};
  for (size_t round = 0; round < std::size(rounds); ++round) {
    std::vector<uint32_t> got;
    for (const std::string& path : rounds[round]) got.push_back(numbers.NumberOf(path));
    EXPECT_EQ(got, expected[round]) << "round " << round;
  }
  EXPECT_EQ(numbers.size(), 4u);
  EXPECT_EQ(numbers.PathOf(3), "C:\\D.DAT");
}

TEST(PathNumbersTest, ClearStartsTheNumbersAgain) {
  PathNumbers numbers;
  numbers.NumberOf("C:\\A.DAT");
  numbers.NumberOf("C:\\B.DAT");
  numbers.Clear();
  EXPECT_EQ(numbers.NumberOf("C:\\B.DAT"), 0u);
  EXPECT_EQ(numbers.NumberOf("C:\\A.DAT"), 1u);
  EXPECT_EQ(numbers.size(), 2u);
}

}  // namespace
}  // namespace platform
