/*
 * Checks the text helpers with one table of named calls and expected strings, covering empty
 * input, zero and negative counts, counts past the end, tabs beside blanks and both ends of the
 * int32_t range. Each row holds its call as a function, so no helper runs until the loop at the
 * end compares the results. A mismatch is reported under the row's name and the later rows are
 * still checked.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace support {
namespace {

struct TextCase {
  const char* name;
  // Called while the test body is still active, so a row may capture a local such as dash by
  // reference.
  std::function<std::string()> call;
  std::string expected;
};

TEST(TextTest, HelpersFollowTheirCharacterRules) {
  // Negative where char is signed; RepeatChar has to copy the byte unchanged either way.
  const char dash = '\xC4';  // the code page 437 line-drawing dash
  const std::vector<TextCase> cases = {
      {"upper a-z only", [] { return UpperText("azAZ09`{@[~ \x82\xE1"); }, "AZAZ09`{@[~ \x82\xE1"},
      {"upper empty", [] { return UpperText(""); }, ""},
      {"left part", [] { return LeftText("abcdef", 2); }, "ab"},
      {"left past end", [] { return LeftText("abc", 10); }, "abc"},
      {"left zero", [] { return LeftText("abc", 0); }, ""},
      {"right part", [] { return RightText("abcdef", 2); }, "ef"},
      {"right past end", [] { return RightText("abc", 10); }, "abc"},
      {"right zero", [] { return RightText("abc", 0); }, ""},
      {"repeat", [] { return RepeatChar(3, 'x'); }, "xxx"},
      {"repeat zero", [] { return RepeatChar(0, 'x'); }, ""},
      {"repeat negative", [] { return RepeatChar(-5, 'x'); }, ""},
      {"repeat dash", [&] { return RepeatChar(74, dash); }, std::string(74, dash)},
      {"trim leading", [] { return TrimLeading("  a b  "); }, "a b  "},
      {"trim leading empty", [] { return TrimLeading(""); }, ""},
      {"trim leading spaces", [] { return TrimLeading(std::string(255, ' ')); }, ""},
      {"trim leading keeps tab", [] { return TrimLeading(" \tx"); }, "\tx"},
      {"trim trailing", [] { return TrimTrailing("  a b  "); }, "  a b"},
      {"trim trailing empty", [] { return TrimTrailing(""); }, ""},
      {"trim trailing spaces", [] { return TrimTrailing("   "); }, ""},
      {"trim trailing keeps tab", [] { return TrimTrailing("x\t "); }, "x\t"},
      {"int zero", [] { return IntText(0); }, "0"},
      {"int negative", [] { return IntText(-5); }, "-5"},
      {"int positive", [] { return IntText(2147483647); }, "2147483647"},
      {"int most negative", [] { return IntText(INT32_MIN); }, "-2147483648"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
}

}  // namespace
}  // namespace support
