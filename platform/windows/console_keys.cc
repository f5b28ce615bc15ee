#include "platform/windows/console_keys.h"

#include <windows.h>

#include "platform/keyboard.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

bool IsModifierKey(uint16_t virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

// The PC scan code of a key that types no character, before modifiers:
// the console's own, but for F11 and F12, which the PC's BIOS numbers
// after its own extended keys.
uint8_t PlainScan(const ConsoleKey& key) {
  if (key.virtualKey == VK_F11) return 133;
  if (key.virtualKey == VK_F12) return 134;
  return static_cast<uint8_t>(key.scanCode);
}

std::string Extended(uint8_t scan) {
  if (scan == 0) return {};
  return std::string(1, '\0') + static_cast<char>(scan);
}

// Alt with a key of the typewriter block: a letter's own scan code; the
// digit row 1 to 0, "-" and "=" have scan codes of their own (120 to 131).
uint8_t AltScan(const ConsoleKey& key) {
  uint16_t vk = key.virtualKey;
  if (vk >= '1' && vk <= '9') return static_cast<uint8_t>(120 + vk - '1');
  if (vk == '0') return 129;
  if (vk == VK_OEM_MINUS) return 130;
  if (vk == VK_OEM_PLUS) return 131;
  if (vk >= 'A' && vk <= 'Z') return static_cast<uint8_t>(key.scanCode);
  return 0;
}

}  // namespace

std::string PcKeyBytes(const ConsoleKey& key) {
  if (!key.down || IsModifierKey(key.virtualKey)) return {};
  bool shift = key.controlState & SHIFT_PRESSED;
  bool ctrl = key.controlState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  bool alt = key.controlState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  // AltGr is Ctrl and Alt together: what it types is a character.
  bool altOnly = alt && !(ctrl && key.character != 0);
  if (altOnly) {
    if (uint8_t scan = AltScan(key)) return Extended(scan);
  }
  if (key.virtualKey == VK_TAB && shift) return Extended(15);
  if (key.character != 0) {
    std::string byte;
    if (!WideToCp437(std::wstring_view(&key.character, 1), &byte)) return {};
    return byte;
  }
  uint8_t scan = PlainScan(key);
  return Extended(PcScanHeld(scan, shift, ctrl, alt));
}

}  // namespace platform
