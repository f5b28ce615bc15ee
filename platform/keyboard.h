// The keyboard: keys one at a time from a byte source, with a terminal's
// escape sequences turned into PC extended keys (0, then the scan code).
// Where the bytes come from (a raw-mode terminal, a pipe, a test) is the
// byte source's business.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace platform {

// Results of a byte source and of ReadKey besides a byte 0-255.
constexpr int kEndOfInput = -1;
constexpr int kTimedOut = -2;     // no byte within the time asked for
constexpr int kInterrupted = -3;  // the break woke the wait; the caller checks it

struct Keyboard {
  // The next byte, waiting at most timeoutMs (below 0: without limit).
  std::function<int(int timeoutMs)> nextByte;
  bool decodeEscapes = false;  // a terminal: escape sequences are keys
  std::deque<uint8_t> bytes;   // read but not yet decoded
  std::deque<uint8_t> keys;    // decoded, not yet delivered
};

// Keys from a plain byte stream (a pipe, a file, a test): one byte a key.
void StartPlainKeyboard(Keyboard& keyboard, std::function<int(int timeoutMs)> nextByte);

// Keys from a terminal's bytes: escape sequences (cursor keys, function
// keys, Alt + a letter) are read whole and delivered as extended keys, a
// lone Escape after a short wait, and Ctrl-C (byte 3) is the break.
// A function, cursor or editing key held with Shift, Ctrl or Alt (xterm's
// "CSI 1 ; m X" and "CSI n ; m ~") gives the PC's scan code of that key so
// held: Shift+F1 84, Ctrl+Left 115, Alt+Del 163 and so on. Shift with a
// cursor or editing key is the plain key, as on a PC; Alt with the keypad's
// centre is no key. Several held together count as the PC counts them: Alt
// over Ctrl over Shift. Meta and other modifiers a PC lacks are not counted.
void StartDecodingKeyboard(Keyboard& keyboard, std::function<int(int timeoutMs)> nextByte);

// The PC's scan code of the function, cursor or editing key whose plain scan
// code is scan (F1 59, Left 75, ...) when held with Shift, Ctrl or Alt, by the
// rules above (Alt over Ctrl over Shift): 0 where the PC has no such key,
// scan itself for a key these rules do not change.
uint8_t PcScanHeld(uint8_t scan, bool shift, bool ctrl, bool alt);

// The next key, or kEndOfInput, or kInterrupted.
int ReadKey(Keyboard& keyboard);

// Drops every key read ahead but not yet delivered (what the host still
// holds is the host's to drop).
void DiscardKeys(Keyboard& keyboard);

// Reads the terminal's answer to a cursor position query ("ESC [ row ; column
// R") within timeoutMs. Keys typed meanwhile are kept for ReadKey.
bool ReadCursorReport(Keyboard& keyboard, int timeoutMs, int& column, int& row);

}  // namespace platform
