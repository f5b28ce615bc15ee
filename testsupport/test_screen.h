// The screen model as tests drive it: keys handed to a started screen from
// a queue or a text, and the model's rows read back as text.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "platform/screen.h"

namespace testsupport {

// A key source for platform::ScreenStartForTesting that takes the keys from
// the front of *keys, which the caller owns and may refill between reads;
// end of input (-1) while it is empty.
std::function<int()> KeysFrom(std::deque<int>* keys);
// The bytes of keys, one key each (0 to 255), then end of input.
std::function<int()> KeysOf(const std::string& keys);

// The glyph bytes of the cells from column `from` to column `to` of an
// absolute screen row, blanks kept.
std::string ScreenGlyphs(int row, int from = 1, int to = platform::kScreenColumns);
// The glyph bytes of a whole screen row with its trailing spaces removed.
std::string ScreenRowText(int row);

}  // namespace testsupport
