// The keys of a Windows console's key events as the PC's keyboard gives
// them: a character as its code page 437 byte, an extended key as 0 and
// then its PC scan code.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What a console key event says (the fields of KEY_EVENT_RECORD).
struct ConsoleKey {
  bool down = true;
  uint16_t virtualKey = 0;
  uint16_t scanCode = 0;  // the key's PC scan code (wVirtualScanCode)
  wchar_t character = 0;  // 0: the key types none
  uint32_t controlState = 0;
};

// The bytes the key gives (0, 1 or 2 of them, once per repeat being the
// caller's business): nothing for a key release, a modifier or a character
// code page 437 lacks.
std::string PcKeyBytes(const ConsoleKey& key);

}  // namespace platform
