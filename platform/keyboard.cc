#include "platform/keyboard.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace platform {

namespace {

constexpr int kEscape = 27;
constexpr int kEscapeWaitMs = 50;  // a lone ESC is the Escape key
constexpr int kNoKey = -100;       // a sequence with no PC key: read on
constexpr int kMaxSequence = 32;

constexpr uint8_t kAltLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

int NextByte(Keyboard& keyboard, int timeoutMs) {
  if (!keyboard.bytes.empty()) {
    int b = keyboard.bytes.front();
    keyboard.bytes.pop_front();
    return b;
  }
  return keyboard.nextByte(timeoutMs);
}

int Extended(Keyboard& keyboard, uint8_t scan) {
  keyboard.keys.push_back(scan);
  return 0;
}

// Scan code of a VT key by its final byte, or 0.
uint8_t ScanOfFinal(int final) {
  switch (final) {
    case 'A':
      return 72;
    case 'B':
      return 80;
    case 'C':
      return 77;
    case 'D':
      return 75;
    case 'E':
      return 76;  // keypad centre
    case 'H':
      return 71;
    case 'F':
      return 79;
    case 'P':
      return 59;
    case 'Q':
      return 60;
    case 'R':
      return 61;
    case 'S':
      return 62;
    case 'Z':
      return 15;  // Shift+Tab
    default:
      return 0;
  }
}

// Scan code of "CSI n ~".
uint8_t ScanOfTilde(int n) {
  switch (n) {
    case 1:
    case 7:
      return 71;
    case 2:
      return 82;
    case 3:
      return 83;
    case 4:
    case 8:
      return 79;
    case 5:
      return 73;
    case 6:
      return 81;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(59 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(64 + n - 17);
    case 23:
      return 133;
    case 24:
      return 134;
    default:
      return 0;
  }
}

// The PC's scan codes of a key with Shift, Ctrl and Alt held; 0 where the
// PC has no such key (Alt with the keypad's centre). Shift with a cursor or
// editing key is the key itself, as on a PC.
struct ModifiedScans {
  uint8_t plain;
  uint8_t shift;
  uint8_t ctrl;
  uint8_t alt;
};

constexpr ModifiedScans kModifiedScans[] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151}, {72, 72, 141, 152}, {73, 73, 132, 153},   {75, 75, 115, 155},
    {76, 76, 143, 0},   {77, 77, 116, 157}, {79, 79, 117, 159},   {80, 80, 145, 160},
    {81, 81, 118, 161}, {82, 82, 146, 162}, {83, 83, 147, 163},
};

// The modifier parameter of an xterm sequence is 1 plus a bit mask: Shift 1,
// Alt 2, Ctrl 4 (higher bits, such as Meta, are not PC keys and count for
// nothing). Held together they go by the PC keyboard's own order: Alt over
// Ctrl over Shift.
constexpr int kShiftHeld = 1;
constexpr int kAltHeld = 2;
constexpr int kCtrlHeld = 4;

uint8_t ScanWithModifier(uint8_t scan, int modifier) {
  int held = modifier > 1 ? modifier - 1 : 0;
  for (const ModifiedScans& key : kModifiedScans) {
    if (key.plain != scan) continue;
    if (held & kAltHeld) return key.alt;
    if (held & kCtrlHeld) return key.ctrl;
    if (held & kShiftHeld) return key.shift;
    return key.plain;
  }
  return scan;
}

}  // namespace

uint8_t PcScanHeld(uint8_t scan, bool shift, bool ctrl, bool alt) {
  int modifier = 1 + (shift ? kShiftHeld : 0) + (alt ? kAltHeld : 0) + (ctrl ? kCtrlHeld : 0);
  return ScanWithModifier(scan, modifier);
}

namespace {

int DeliverScan(Keyboard& keyboard, uint8_t scan) {
  return scan == 0 ? kNoKey : Extended(keyboard, scan);
}

// The numbers of a parameter text "n;m;...": an empty one is 1, the default.
std::vector<int> CsiNumbers(const std::string& params) {
  std::vector<int> numbers;
  size_t start = 0;
  for (;;) {
    size_t end = params.find(';', start);
    std::string field = params.substr(start, end == std::string::npos ? end : end - start);
    numbers.push_back(field.empty() ? 1 : std::atoi(field.c_str()));
    if (end == std::string::npos) return numbers;
    start = end + 1;
  }
}

// "CSI n ; m ~" and "CSI 1 ; m X": the key, with the modifier m.
int DeliverCsiKey(Keyboard& keyboard, const std::string& params, int final) {
  std::vector<int> numbers = CsiNumbers(params);
  int modifier = numbers.size() > 1 ? numbers[1] : 1;
  uint8_t scan = final == '~' ? ScanOfTilde(numbers[0]) : ScanOfFinal(final);
  return DeliverScan(keyboard, scan == 0 ? 0 : ScanWithModifier(scan, modifier));
}

// After ESC [: parameters, intermediates and a final byte.
int ReadCsi(Keyboard& keyboard) {
  std::string params;
  for (int i = 0; i < kMaxSequence; ++i) {
    int b = NextByte(keyboard, kEscapeWaitMs);
    if (b == kInterrupted) return kInterrupted;
    if (b < 0) return kNoKey;  // cut short: drop it
    if (b >= 0x20 && b <= 0x3f) {
      params += static_cast<char>(b);
      continue;
    }
    if (b == '[' && params.empty()) {  // the Linux console's F1-F5: ESC [ [ A-E
      int letter = NextByte(keyboard, kEscapeWaitMs);
      if (letter == kInterrupted) return kInterrupted;
      if (letter >= 'A' && letter <= 'E')
        return Extended(keyboard, static_cast<uint8_t>(59 + letter - 'A'));
      return kNoKey;
    }
    return DeliverCsiKey(keyboard, params, b);
  }
  return kNoKey;
}

// After ESC O: one byte.
int ReadSs3(Keyboard& keyboard) {
  int b = NextByte(keyboard, kEscapeWaitMs);
  if (b == kInterrupted) return kInterrupted;
  if (b < 0) return Extended(keyboard, 24);  // ESC O alone: Alt+O
  if (b == 'M') return 13;                   // keypad Enter
  return DeliverScan(keyboard, ScanOfFinal(b));
}

int ReadEscape(Keyboard& keyboard) {
  int b = NextByte(keyboard, kEscapeWaitMs);
  if (b == kInterrupted) return kInterrupted;
  if (b < 0) return kEscape;
  if (b == '[') return ReadCsi(keyboard);
  if (b == 'O') return ReadSs3(keyboard);
  if (b >= 'a' && b <= 'z') return Extended(keyboard, kAltLetterScan[b - 'a']);
  if (b >= 'A' && b <= 'Z') return Extended(keyboard, kAltLetterScan[b - 'A']);
  if (b >= '1' && b <= '9') return Extended(keyboard, static_cast<uint8_t>(120 + b - '1'));
  if (b == '0') return Extended(keyboard, 129);
  if (b == '\r' || b == '\n') return Extended(keyboard, 28);  // Alt+Enter
  keyboard.bytes.push_front(static_cast<uint8_t>(b));
  return kEscape;
}

int DecodeKey(Keyboard& keyboard) {
  int b = NextByte(keyboard, -1);
  if (b < 0) return b;
  if (b == 3) {  // Ctrl-C arriving as a byte is the break as well
    RequestBreak();
    return kInterrupted;
  }
  // Enter arrives as 13 (the terminal's CR is not translated); a line feed
  // is an ordinary key, so a pasted CR LF answers one question, not two.
  if (b == kEscape) return ReadEscape(keyboard);
  return b;
}

}  // namespace

void StartPlainKeyboard(Keyboard& keyboard, std::function<int(int timeoutMs)> nextByte) {
  keyboard.nextByte = std::move(nextByte);
  keyboard.decodeEscapes = false;
  keyboard.bytes.clear();
  keyboard.keys.clear();
}

void StartDecodingKeyboard(Keyboard& keyboard, std::function<int(int timeoutMs)> nextByte) {
  StartPlainKeyboard(keyboard, std::move(nextByte));
  keyboard.decodeEscapes = true;
}

int ReadKey(Keyboard& keyboard) {
  for (;;) {
    if (!keyboard.keys.empty()) {
      int key = keyboard.keys.front();
      keyboard.keys.pop_front();
      return key;
    }
    if (!keyboard.decodeEscapes) return NextByte(keyboard, -1);
    int key = DecodeKey(keyboard);
    if (key != kNoKey) return key;
  }
}

void DiscardKeys(Keyboard& keyboard) {
  keyboard.bytes.clear();
  keyboard.keys.clear();
}

namespace {

// Finds "ESC [ digits ; digits R" in text; on a hit removes it.
bool TakeCursorReport(std::string& text, int& column, int& row) {
  for (size_t start = text.find("\x1b["); start != std::string::npos;
       start = text.find("\x1b[", start + 1)) {
    size_t i = start + 2;
    int numbers[2] = {0, 0};
    bool ok = true;
    for (int k = 0; k < 2 && ok; ++k) {
      size_t digits = i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - digits < 5)
        numbers[k] = numbers[k] * 10 + (text[i++] - '0');
      ok = i > digits && i < text.size() && text[i] == (k == 0 ? ';' : 'R');
      ++i;
    }
    if (!ok) continue;
    text.erase(start, i - start);
    row = numbers[0];
    column = numbers[1];
    return true;
  }
  return false;
}

}  // namespace

bool ReadCursorReport(Keyboard& keyboard, int timeoutMs, int& column, int& row) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string text;
  bool found = false;
  while (!found) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    int b = keyboard.nextByte(static_cast<int>(left.count()));
    if (b == kInterrupted) continue;
    if (b < 0) break;
    text += static_cast<char>(b);
    found = TakeCursorReport(text, column, row);
  }
  for (char c : text) keyboard.bytes.push_back(static_cast<uint8_t>(c));
  return found;
}

}  // namespace platform
