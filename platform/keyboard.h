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
constexpr int kInterrupted = -3;  // a signal woke the wait; the caller checks the break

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
void StartDecodingKeyboard(Keyboard& keyboard, std::function<int(int timeoutMs)> nextByte);

// The next key, or kEndOfInput, or kInterrupted.
int ReadKey(Keyboard& keyboard);

// Drops every key read ahead but not yet delivered (what the host still
// holds is the host's to drop).
void DiscardKeys(Keyboard& keyboard);

// Reads the terminal's answer to a cursor position query ("ESC [ row ; column
// R") within timeoutMs. Keys typed meanwhile are kept for ReadKey.
bool ReadCursorReport(Keyboard& keyboard, int timeoutMs, int& column, int& row);

}  // namespace platform
