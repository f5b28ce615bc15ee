// The keyboard: keys one at a time from a byte source, with a terminal's
// escape sequences turned into PC extended keys (0, then the scan code).
#pragma once

#include <termios.h>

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
  int ttyFd = -1;              // -1 unless the terminal's mode was changed
  termios savedMode{};
};

// Keys from a plain byte stream (a pipe, a file, a test): one byte a key.
void StartPlainKeyboard(Keyboard& keyboard, std::function<int(int timeoutMs)> nextByte);

// Keys from the terminal on fd, which is put into raw mode: no echo, no
// line editing, Ctrl-C still raising SIGINT but Ctrl-\ and Ctrl-Z disabled.
// A process outside the terminal's foreground process group leaves the
// mode alone (ttyFd stays -1) and reads the bytes as the terminal gives them.
void StartTerminalKeyboard(Keyboard& keyboard, int fd);

// Puts the terminal's mode back. Safe to call more than once.
void RestoreKeyboard(Keyboard& keyboard);

// The next key, or kEndOfInput, or kInterrupted.
int ReadKey(Keyboard& keyboard);

// Drops every key typed but not yet read.
void DiscardKeys(Keyboard& keyboard);

// Reads the terminal's answer to a cursor position query ("ESC [ row ; column
// R") within timeoutMs. Keys typed meanwhile are kept for ReadKey.
bool ReadCursorReport(Keyboard& keyboard, int timeoutMs, int& column, int& row);

// Reads one byte from fd, waiting at most timeoutMs (below 0: without limit).
int ReadByteFromFd(int fd, int timeoutMs);

}  // namespace platform
