#include "platform/keyboard.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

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

int DeliverScan(Keyboard& keyboard, uint8_t scan) {
  return scan == 0 ? kNoKey : Extended(keyboard, scan);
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
    if (b == '~') return DeliverScan(keyboard, ScanOfTilde(std::atoi(params.c_str())));
    return DeliverScan(keyboard, ScanOfFinal(b));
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
