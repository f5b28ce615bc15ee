/*
 * Checks the bytes PcKeyBytes gives for console key events built by hand, so the tests need no
 * keyboard. Key fills in an event and Extended spells the expected two-byte answer. One table
 * covers presses with and without modifiers; a second test covers events that must give an empty
 * string.
 */
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace platform {
namespace {

// down keeps its default of true, so an event built here is a press until the test changes it.
ConsoleKey Key(WORD virtualKey, WORD scan, wchar_t character, DWORD state = 0) {
  ConsoleKey key;
  key.virtualKey = virtualKey;
  key.scanCode = scan;
  key.character = character;
  key.controlState = state;
  return key;
}

// The zero byte is made by count, since a string built from a literal would end at that byte and
// come out empty.
std::string Extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// The PC's keys, as its BIOS gives them to a DOS program.
TEST(PcKeyBytesTest, CharactersExtendedKeysAndModifiers) {
  // Rows that differ only in controlState show what a modifier does: scan code 59 gives 59 alone
  // but 84 with Shift.
  const struct {
    const char* name;
    ConsoleKey key;
    std::string bytes;
  } cases[] = {
      {"y", Key('Y', 21, L'y'), "y"},
      {"Y", Key('Y', 21, L'Y', SHIFT_PRESSED), "Y"},
      {"Enter", Key(VK_RETURN, 28, L'\r'), "\r"},
      {"Escape", Key(VK_ESCAPE, 1, 27), "\x1b"},
      {"Ctrl+A", Key('A', 30, 1, LEFT_CTRL_PRESSED), "\x01"},
      {"a umlaut in code page 437", Key(0xde, 40, L'\u00e4'), "\x84"},
      {"a character code page 437 lacks", Key(0xde, 40, L'\u20ac'), ""},
      {"Alt+Y is no answer", Key('Y', 21, L'y', LEFT_ALT_PRESSED), Extended(21)},
      {"Alt+1", Key('1', 2, L'1', RIGHT_ALT_PRESSED), Extended(120)},
      {"Alt+0", Key('0', 11, L'0', LEFT_ALT_PRESSED), Extended(129)},
      {"AltGr types its character", Key('Q', 16, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), "@"},
      {"F1", Key(VK_F1, 59, 0), Extended(59)},
      {"F10", Key(VK_F10, 68, 0), Extended(68)},
      {"F11", Key(VK_F11, 87, 0), Extended(133)},
      {"F12", Key(VK_F12, 88, 0), Extended(134)},
      {"Shift+F1", Key(VK_F1, 59, 0, SHIFT_PRESSED), Extended(84)},
      {"Ctrl+F2", Key(VK_F2, 60, 0, LEFT_CTRL_PRESSED), Extended(95)},
      {"Alt+F12", Key(VK_F12, 88, 0, LEFT_ALT_PRESSED), Extended(140)},
      {"Up", Key(VK_UP, 72, 0, ENHANCED_KEY), Extended(72)},
      {"Ctrl+Left", Key(VK_LEFT, 75, 0, ENHANCED_KEY | RIGHT_CTRL_PRESSED), Extended(115)},
      {"Shift+Home is Home", Key(VK_HOME, 71, 0, SHIFT_PRESSED), Extended(71)},
      {"Alt+Del", Key(VK_DELETE, 83, 0, LEFT_ALT_PRESSED), Extended(163)},
      {"Shift+Tab", Key(VK_TAB, 15, L'\t', SHIFT_PRESSED), Extended(15)},
      {"Tab", Key(VK_TAB, 15, L'\t'), "\t"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PcKeyBytes(c.key), c.bytes) << c.name;
  }
}

TEST(PcKeyBytesTest, ReleasesAndModifiersAloneAreNoKeys) {
  ConsoleKey released = Key('Y', 21, L'y');
  released.down = false;
  EXPECT_EQ(PcKeyBytes(released), "");
  // Scan code 42 and character 0 stay the same in each round, so only the virtual key varies.
  for (WORD vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_CAPITAL, VK_NUMLOCK}) {
    EXPECT_EQ(PcKeyBytes(Key(vk, 42, 0)), "") << vk;
  }
}

}  // namespace
}  // namespace platform
