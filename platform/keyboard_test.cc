#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"

#ifdef _WIN32
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#else
#include <unistd.h>

#include "platform/posix/host_terminal_testing.h"
#endif

namespace platform {
namespace {

#ifdef _WIN32
// Bytes typed from the test, read with real waits for the rest of a
// sequence: what a pipe does for the POSIX byte reader.
struct TypedBytes {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<uint8_t> bytes;
  bool ended = false;

  int Next(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    auto ready = [&] { return !bytes.empty() || ended; };
    if (timeoutMs < 0) {
      arrived.wait(lock, ready);
    } else if (!arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
      return kTimedOut;
    }
    if (bytes.empty()) return kEndOfInput;
    int b = bytes.front();
    bytes.pop_front();
    return b;
  }
  void Type(const std::string& typed) {
    std::lock_guard<std::mutex> lock(mutex);
    bytes.insert(bytes.end(), typed.begin(), typed.end());
    arrived.notify_all();
  }
  void End() {
    std::lock_guard<std::mutex> lock(mutex);
    ended = true;
    arrived.notify_all();
  }
};

struct KeyboardFixture : ::testing::Test {
  TypedBytes typed;
  Keyboard keyboard;

  void SetUp() override {
    StartDecodingKeyboard(keyboard, [this](int timeoutMs) { return typed.Next(timeoutMs); });
    ClearBreak();
  }
  void TearDown() override { ClearBreak(); }
  void Type(const std::string& bytes) { typed.Type(bytes); }
  void EndInput() { typed.End(); }
#else
// A keyboard decoding escape sequences, fed through a pipe so that the
// waits for the rest of a sequence are real.
struct KeyboardFixture : ::testing::Test {
  int fds[2] = {-1, -1};
  Keyboard keyboard;

  void SetUp() override {
    ASSERT_EQ(pipe(fds), 0);
    int fd = fds[0];
    StartDecodingKeyboard(keyboard, [fd](int timeoutMs) { return ReadByteFromFd(fd, timeoutMs); });
    ClearBreak();
  }
  void TearDown() override {
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    ClearBreak();
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void EndInput() {
    close(fds[1]);
    fds[1] = -1;
  }
#endif
  std::vector<int> KeysUntilEnd() {
    EndInput();
    std::vector<int> keys;
    for (int key = ReadKey(keyboard); key != kEndOfInput; key = ReadKey(keyboard))
      keys.push_back(key);
    return keys;
  }
};

struct KeyCase {
  const char* typed;
  std::vector<int> keys;
};

using KeyboardTest = KeyboardFixture;

TEST_F(KeyboardTest, TerminalSequencesBecomePcKeys) {
  const KeyCase cases[] = {
      {"y", {'y'}},
      {"\r", {13}},
      {"\n", {10}},
      {"\r\n", {13, 10}},
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[C", {0, 77}},
      {"\x1b[D", {0, 75}},
      {"\x1bOA", {0, 72}},
      {"\x1b[H", {0, 71}},
      {"\x1b[F", {0, 79}},
      {"\x1bOH", {0, 71}},
      {"\x1b[1~", {0, 71}},
      {"\x1b[4~", {0, 79}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1bOP", {0, 59}},
      {"\x1bOS", {0, 62}},
      {"\x1b[[A", {0, 59}},
      {"\x1b[15~", {0, 63}},
      {"\x1b[17~", {0, 64}},
      {"\x1b[21~", {0, 68}},
      {"\x1b[23~", {0, 133}},
      {"\x1b[24~", {0, 134}},
      {"\x1b[1;5A", {0, 141}},  // Ctrl+Up
      {"\x1b[1;2P", {0, 84}},   // Shift+F1
      {"\x1by", {0, 21}},
      {"\x1bY", {0, 21}},
      {"\x1bn", {0, 49}},
      {"\x1b"
       "1",
       {0, 120}},
      {"\x1b[99~y", {'y'}},  // a sequence without a PC key gives none
      {"y\x1b[Ay", {'y', 0, 72, 'y'}},
      {"\x1b\x1b[A", {27, 0, 72}},
      {"\x1b", {27}},  // alone: the Escape key
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
    TearDown();
    SetUp();
    Type(c.typed);
    EXPECT_EQ(KeysUntilEnd(), c.keys);
  }
}

// xterm's modified keys, "CSI 1 ; m X" and "CSI n ; m ~", where m - 1 holds
// Shift 1, Alt 2 and Ctrl 4: the PC scan code of the key so held. The codes
// are the PC keyboard's; Shift with a cursor or editing key is the plain
// key, Alt with the keypad's centre is no key at all.
TEST_F(KeyboardTest, ModifiedKeysGiveThePcCodesOfTheModifiedKey) {
  struct ModifiedKey {
    const char* name;
    std::string before;  // the sequence up to the modifier
    std::string after;   // from the final byte
    int plain, shift, ctrl, alt;
  };
  const ModifiedKey keys[] = {
      {"F1", "\x1b[1;", "P", 59, 84, 94, 104},
      {"F2", "\x1b[1;", "Q", 60, 85, 95, 105},
      {"F3", "\x1b[1;", "R", 61, 86, 96, 106},
      {"F4", "\x1b[1;", "S", 62, 87, 97, 107},
      {"F1 as CSI 11 ~", "\x1b[11;", "~", 59, 84, 94, 104},
      {"F4 as CSI 14 ~", "\x1b[14;", "~", 62, 87, 97, 107},
      {"F5", "\x1b[15;", "~", 63, 88, 98, 108},
      {"F6", "\x1b[17;", "~", 64, 89, 99, 109},
      {"F7", "\x1b[18;", "~", 65, 90, 100, 110},
      {"F8", "\x1b[19;", "~", 66, 91, 101, 111},
      {"F9", "\x1b[20;", "~", 67, 92, 102, 112},
      {"F10", "\x1b[21;", "~", 68, 93, 103, 113},
      {"F11", "\x1b[23;", "~", 133, 135, 137, 139},
      {"F12", "\x1b[24;", "~", 134, 136, 138, 140},
      {"Home", "\x1b[1;", "H", 71, 71, 119, 151},
      {"Home as CSI 1 ~", "\x1b[1;", "~", 71, 71, 119, 151},
      {"Up", "\x1b[1;", "A", 72, 72, 141, 152},
      {"PgUp", "\x1b[5;", "~", 73, 73, 132, 153},
      {"Left", "\x1b[1;", "D", 75, 75, 115, 155},
      {"Centre", "\x1b[1;", "E", 76, 76, 143, 0},
      {"Right", "\x1b[1;", "C", 77, 77, 116, 157},
      {"End", "\x1b[1;", "F", 79, 79, 117, 159},
      {"End as CSI 4 ~", "\x1b[4;", "~", 79, 79, 117, 159},
      {"Down", "\x1b[1;", "B", 80, 80, 145, 160},
      {"PgDn", "\x1b[6;", "~", 81, 81, 118, 161},
      {"Ins", "\x1b[2;", "~", 82, 82, 146, 162},
      {"Del", "\x1b[3;", "~", 83, 83, 147, 163},
  };
  // Held together, Alt counts over Ctrl and Ctrl over Shift, as on a PC.
  struct Modifier {
    int parameter;
    int ModifiedKey::*code;
  };
  const Modifier modifiers[] = {
      {1, &ModifiedKey::plain}, {2, &ModifiedKey::shift},
      {3, &ModifiedKey::alt},   {4, &ModifiedKey::alt},
      {5, &ModifiedKey::ctrl},  {6, &ModifiedKey::ctrl},
      {7, &ModifiedKey::alt},   {8, &ModifiedKey::alt},
      {9, &ModifiedKey::plain},  // Meta alone: no PC modifier
  };
  for (const ModifiedKey& key : keys) {
    for (const Modifier& modifier : modifiers) {
      std::string typed = key.before + std::to_string(modifier.parameter) + key.after + "y";
      SCOPED_TRACE(std::string(key.name) + " with " + std::to_string(modifier.parameter));
      TearDown();
      SetUp();
      Type(typed);
      int code = key.*modifier.code;
      std::vector<int> expected =
          code == 0 ? std::vector<int>{'y'} : std::vector<int>{0, code, 'y'};
      EXPECT_EQ(KeysUntilEnd(), expected);
    }
  }
}

TEST_F(KeyboardTest, LoneEscapeIsDeliveredAfterAShortWait) {
  Type("\x1b");
  EXPECT_EQ(ReadKey(keyboard), 27);  // the input is still open
  Type("n");
  EXPECT_EQ(ReadKey(keyboard), 'n');
}

TEST_F(KeyboardTest, CtrlCIsTheBreak) {
  Type("\x03y");
  EXPECT_EQ(ReadKey(keyboard), kInterrupted);
  EXPECT_TRUE(BreakRequested());
}

TEST_F(KeyboardTest, CursorReportIsTakenOutOfTheKeys) {
  Type("a\x1b[12;34Rb");
  int column = 0;
  int row = 0;
  ASSERT_TRUE(ReadCursorReport(keyboard, 1000, column, row));
  EXPECT_EQ(column, 34);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(KeysUntilEnd(), (std::vector<int>{'a', 'b'}));
}

TEST_F(KeyboardTest, NoCursorReportWithinTheWait) {
  Type("y\x1b[1");
  int column = 0;
  int row = 0;
  EXPECT_FALSE(ReadCursorReport(keyboard, 100, column, row));
  Type("~");
  EXPECT_EQ(KeysUntilEnd(), (std::vector<int>{'y', 0, 71}));
}

TEST_F(KeyboardTest, DiscardDropsWhatWasReadAhead) {
  Type("\x1b[Ay");
  EXPECT_EQ(ReadKey(keyboard), 0);
  DiscardKeys(keyboard);
  EXPECT_EQ(KeysUntilEnd(), (std::vector<int>{'y'}));  // the pipe itself is not a terminal
}

TEST(PlainKeyboardTest, EveryByteIsAKey) {
  std::string typed = "\x1b[A\n\x03";
  size_t next = 0;
  Keyboard keyboard;
  StartPlainKeyboard(keyboard, [&](int) {
    return next < typed.size() ? static_cast<uint8_t>(typed[next++]) : kEndOfInput;
  });
  std::vector<int> keys;
  for (int key = ReadKey(keyboard); key != kEndOfInput; key = ReadKey(keyboard))
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<int>{27, '[', 'A', 10, 3}));
}

}  // namespace
}  // namespace platform
