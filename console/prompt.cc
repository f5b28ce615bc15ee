#include "console/prompt.h"

#include "console/colour.h"
#include "platform/screen.h"

namespace console {

namespace {

constexpr uint8_t kEnter = 13;

uint8_t UpperKey(uint8_t key) {
  return (key >= 'a' && key <= 'z') ? static_cast<uint8_t>(key - 'a' + 'A') : key;
}

// Waits for Y, N or Enter. Every other key is dropped without a sign,
// including the 0 that announces an extended key; its scan code is then read
// as a key of its own.
uint8_t ReadAnswerKey() {
  uint8_t key = 1;  // none of the accepted keys
  while (key != kEnter && key != 'Y' && key != 'N') key = UpperKey(platform::ScreenReadKey());
  return key;
}

}  // namespace

char AskYesNo(const std::string& question) {
  SetCursorShape(7, 7, 7);
  WriteCoded("\0032" + question + " \0032(\0031Y\0032es/\0031N\0032o/Enter=Yes): ");
  // On a terminal, keys typed before the question is shown (the Enter after
  // a pasted command, a second Enter) answer nothing: they are dropped as it
  // goes out, and it is answered by a key pressed once it is on the screen.
  platform::ScreenDiscardTypeAhead();
  char answer = ReadAnswerKey() == 'N' ? 'N' : 'Y';
  WriteCodedLine(answer == 'N' ? "\003BNo" : "\003BYes");
  SetCursorShape(7, 0, 7);
  return answer;
}

void SetCursorShape(int16_t startLine, int16_t endLine, int16_t largestLine, bool visible) {
  if (startLine < 0 || startLine > largestLine) startLine = 0;
  if (endLine < 0 || endLine > largestLine) endLine = largestLine;
  uint8_t startByte = static_cast<uint8_t>(startLine);
  if (!visible) startByte |= 32;
  platform::ScreenSetCursorType(startByte, static_cast<uint8_t>(endLine));
}

}  // namespace console
