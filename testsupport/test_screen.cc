/*
 * Feeds keys to a screen from a queue and reads rows of its cells back as bytes. KeysOf fills a
 * queue of its own and leaves the taking to KeysFrom.
 */
#include "testsupport/test_screen.h"

#include <cstdint>
#include <memory>

#include "platform/screen_testing.h"

namespace testsupport {

std::function<int()> KeysFrom(std::deque<int>* keys) {
  return [keys] {
    if (keys->empty()) return -1;
    int key = keys->front();
    keys->pop_front();
    return key;
  };
}

std::function<int()> KeysOf(const std::string& keys) {
  auto queue = std::make_shared<std::deque<int>>();
  // Without the cast, byte 0xFF in a signed char would become -1, the end of input, instead of key
  // 255.
  for (char key : keys) queue->push_back(static_cast<uint8_t>(key));
  // The lambda keeps the shared queue alive for the raw pointer inside next; copies of it draw
  // from the same queue.
  return [queue, next = KeysFrom(queue.get())] { return next(); };
}

std::string ScreenGlyphs(int row, int from, int to) {
  std::string glyphs;
  for (int column = from; column <= to; ++column) {
    glyphs += static_cast<char>(platform::ScreenCellAt(column, row).glyph);
  }
  return glyphs;
}

std::string ScreenRowText(int row) {
  std::string text = ScreenGlyphs(row);
  // On a blank row npos + 1 wraps to 0, so all of the text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace testsupport
