#include "journal/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace journal {
namespace {

struct Seen {
  size_t offset;
  size_t size;
  uint8_t type;
  std::string payload;
  bool operator==(const Seen&) const = default;
};

// The reader sees every well-sealed frame in the order of the file, its
// type and payload as sealed; a frame it refuses is damage, and the frames
// after it still come.
TEST(JournalFramingTest, EachFrameGoesToTheReaderWhichMayRefuseIt) {
  std::string first = SealEntry(200, "a");
  std::string second = SealEntry(201, "bb");
  std::string third = SealEntry(202, "");
  // 4 marker, 1 version, 1 type, 4 length, the payload, 4 CRC.
  ASSERT_EQ(first.size(), 15u);
  ASSERT_EQ(second.size(), 16u);
  ASSERT_EQ(third.size(), 14u);
  std::vector<Seen> seen;
  std::vector<Damage> damage = ScanFrames(first + second + third, [&](const Frame& frame) {
    seen.push_back({frame.offset, frame.size, frame.type, std::string(frame.payload)});
    return FrameVerdict{frame.type != 201, std::nullopt};
  });
  EXPECT_EQ(seen, (std::vector<Seen>{{0, 15, 200, "a"}, {15, 16, 201, "bb"}, {31, 14, 202, ""}}));
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0].offset, 15u);
  EXPECT_EQ(damage[0].size, 16u);
  EXPECT_FALSE(damage[0].torn);
}

}  // namespace
}  // namespace journal
