/*
 * Checks how text is made fit to show on a terminal: ShownText against a table of inputs and
 * results, ShownLines on text with line feeds, EscapedByte on one byte. Control bytes and broken
 * UTF-8 must come out as \x and two hex digits.
 */
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using namespace std::string_literals;

struct ShownCase {
  std::string text;
  std::string shown;
};

TEST(ShownTextTest, ControlBytesAndBrokenUtf8AreShownAsHex) {
  // Literals are split after a hex escape because it would take in a following hex digit; the s
  // suffix keeps the text after the NUL.
  const ShownCase cases[] = {
      {"C:\\VBBS\\DATA", "C:\\VBBS\\DATA"},
      {"D\x1b[31mATA", "D\\x1b[31mATA"},
      {"a\x07"
       "b\r"
       "c\n"
       "d\t"
       "e\x7f"
       "\0f"s,
       "a\\x07b\\x0dc\\x0ad\\x09e\\x7f\\x00f"},
      // UTF-8 stays, its C1 controls do not (U+009B is a CSI on some
      // terminals), nor do stray, overlong, surrogate or cut sequences.
      {"/srv/b\xc3\xa4r/\xe2\x94\x80/\xf0\x9f\x98\x80",
       "/srv/b\xc3\xa4r/\xe2\x94\x80/\xf0\x9f\x98\x80"},
      {"x\xc2\x9b"
       "1J",
       "x\\xc2\\x9b1J"},
      {"\x9b"
       "2J",
       "\\x9b2J"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xe2\x94", "\\xe2\\x94"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const ShownCase& c : cases) {
    EXPECT_EQ(ShownText(c.text), c.shown) << c.shown;
    // Backslashes stay single, so a second pass changes nothing.
    EXPECT_EQ(ShownText(ShownText(c.text)), c.shown) << "shown twice: " << c.shown;
  }
}

TEST(ShownTextTest, LinesKeepTheirLineFeeds) {
  EXPECT_EQ(ShownLines("one\x1b[2J\ntwo\r\n"), "one\\x1b[2J\ntwo\\x0d\n");
  EXPECT_EQ(EscapedByte(0x1b), "\\x1b");
}

}  // namespace
}  // namespace platform
