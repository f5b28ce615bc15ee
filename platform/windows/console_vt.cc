/*
 * Interprets terminal output byte by byte and turns it into calls on a ConsoleCells. PlayOnConsole
 * gathers printable characters into a run for Glyphs and hands the bytes after an ESC to
 * SequenceByte, which passes a finished CSI sequence to ControlSequence. Position, colours,
 * scrolling region and half-read input live in ConsoleVt, so one object must serve a whole stream
 * across calls. Rows and columns are 1-based there and become 0-based only in the console calls.
 */
#include "platform/windows/console_vt.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

constexpr char kEscape = 27;
// ANSI colour numbers put red before blue; the PC's put blue first. The
// mapping is its own inverse.
constexpr int kPcFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Top(const ConsoleVt& vt) { return vt.regionTop == 0 ? 1 : vt.regionTop; }
int Bottom(const ConsoleVt& vt) { return vt.regionBottom == 0 ? vt.rows : vt.regionBottom; }

// Only the region's bottom row scrolls, and the row number then stays. With region 6 to 24 of 25
// rows, row 24 calls ScrollUp(5, 23), while row 25 does nothing.
void Index(ConsoleVt& vt, ConsoleCells& console) {
  if (vt.row == Bottom(vt)) {
    console.ScrollUp(Top(vt) - 1, Bottom(vt) - 1, vt.attribute);
  } else if (vt.row < vt.rows) {
    ++vt.row;
  }
}

void Glyphs(ConsoleVt& vt, ConsoleCells& console, std::wstring_view text) {
  while (!text.empty()) {
    if (vt.pendingWrap) {
      vt.pendingWrap = false;
      vt.column = 1;
      Index(vt, console);
    }
    // At least 1 as long as column lies within the window, so each pass makes progress. Five
    // characters at column 79 of 80 go out as two, then a wrap, then three.
    size_t room = static_cast<size_t>(vt.columns - vt.column + 1);
    std::wstring_view part = text.substr(0, std::min(room, text.size()));
    console.Write(vt.column - 1, vt.row - 1, part, vt.attribute);
    text.remove_prefix(part.size());
    vt.column += static_cast<int>(part.size());
    if (vt.column > vt.columns) {
      // The column stays inside the window while the wrap is pending, so cursor moves and erases
      // still address a real cell.
      vt.column = vt.columns;
      vt.pendingWrap = true;
    }
  }
}

// An empty field is kept as -1: "4;" gives 4 and -1, and an empty body gives a single -1.
// Characters other than digits and semicolons are skipped.
std::vector<int> Parameters(std::string_view body) {
  std::vector<int> numbers;
  int value = -1;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      // Capping at each digit keeps a long run of digits from overflowing int.
      if (value > 9999) value = 9999;
    } else if (c == ';') {
      numbers.push_back(value);
      value = -1;
    }
  }
  numbers.push_back(value);
  return numbers;
}

int Parameter(const std::vector<int>& numbers, size_t i, int fallback) {
  return i < numbers.size() && numbers[i] > 0 ? numbers[i] : fallback;
}

void Rendition(ConsoleVt& vt, const std::vector<int>& numbers) {
  for (int n : numbers) {
    // An empty parameter arrives as -1, so a bare CSI m resets the colours just as 0 does.
    if (n <= 0) {
      vt.attribute = vt.ownAttribute;
    } else if (n >= 30 && n <= 37) {
      // Replaces the low four bits, which also clears the bright bit: 31 picks entry 1, red 4, and
      // turns 0x1e into 0x14.
      vt.attribute = static_cast<uint16_t>((vt.attribute & 0xf0) | kPcFromAnsi[n - 30]);
    } else if (n >= 90 && n <= 97) {
      vt.attribute = static_cast<uint16_t>((vt.attribute & 0xf0) | (8 + kPcFromAnsi[n - 90]));
    } else if (n >= 40 && n <= 47) {
      vt.attribute = static_cast<uint16_t>((vt.attribute & 0x0f) | (kPcFromAnsi[n - 40] << 4));
    }
  }
}

// A whole CSI sequence: body is what stands between "ESC [" and final.
void ControlSequence(ConsoleVt& vt, ConsoleCells& console, std::string_view body, char final) {
  bool privateMode = !body.empty() && body[0] == '?';
  std::vector<int> numbers = Parameters(privateMode ? body.substr(1) : body);
  switch (final) {
    case 'H':
      vt.row = std::clamp(Parameter(numbers, 0, 1), 1, vt.rows);
      vt.column = std::clamp(Parameter(numbers, 1, 1), 1, vt.columns);
      vt.pendingWrap = false;
      break;
    case 'r': {
      int top = Parameter(numbers, 0, 1);
      int bottom = std::min(Parameter(numbers, 1, vt.rows), vt.rows);
      // A region of fewer than two rows leaves the old one in force, though the cursor still goes
      // home.
      if (top < bottom) {
        vt.regionTop = top == 1 && bottom == vt.rows ? 0 : top;
        vt.regionBottom = vt.regionTop == 0 ? 0 : bottom;
      }
      vt.row = vt.column = 1;
      vt.pendingWrap = false;
      break;
    }
    case 'K':
      // The cursor's own cell is included: from column 3 of 80, 78 cells are blanked.
      console.Blank(vt.column - 1, vt.row - 1, vt.columns - vt.column + 1, vt.attribute);
      vt.pendingWrap = false;
      break;
    case 'm':
      Rendition(vt, numbers);
      break;
    case 'h':
    case 'l':
      if (privateMode && Parameter(numbers, 0, 0) == 25) {
        vt.cursorVisible = final == 'h';
        console.CursorShape(vt.cursorVisible, vt.cursorSize);
      }
      break;
    case 'q':
      // The space before the final q belongs to the sequence and is the last character of body.
      if (!body.empty() && body.back() == ' ') {
        int style = Parameter(numbers, 0, 1);
        vt.cursorSize = style <= 2 ? 100 : 25;
        console.CursorShape(vt.cursorVisible, vt.cursorSize);
      }
      break;
    default:
      break;
  }
}

// Feeds one byte of an escape sequence; false once it is complete.
bool SequenceByte(ConsoleVt& vt, ConsoleCells& console, char c) {
  vt.sequence += c;
  const std::string& s = vt.sequence;
  if (s.size() == 2) {
    if (c == '[') return true;
    if (c == 'D') Index(vt, console);
    return false;
  }
  if (c >= 0x40 && c <= 0x7e) {
    // Drops ESC, the bracket and the final byte: "ESC[4;7H" leaves "4;7". The view points into
    // vt.sequence, so the caller may clear that only after this returns.
    ControlSequence(vt, console, std::string_view(s).substr(2, s.size() - 3), c);
    return false;
  }
  return s.size() < 32;  // an endless sequence is dropped
}

size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  if (lead >= 0xc0) return 2;
  return 1;
}

}  // namespace

// Yellow 14 on blue 1 gives 0x1e; the background is cut to three bits, so bit 7 stays clear.
uint16_t ConsoleAttribute(int foreground, int background) {
  return static_cast<uint16_t>((foreground & 15) | ((background & 7) << 4));
}

void PlayOnConsole(ConsoleVt& vt, ConsoleCells& console, std::string_view bytes) {
  std::wstring text;
  auto flushText = [&] {
    if (!text.empty()) Glyphs(vt, console, text);
    text.clear();
  };
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (!vt.sequence.empty()) {
      if (!SequenceByte(vt, console, c)) vt.sequence.clear();
      continue;
    }
    if (!vt.utf8.empty() || b >= 0x80) {
      vt.utf8 += c;
      size_t want = Utf8Length(static_cast<unsigned char>(vt.utf8[0]));
      if (vt.utf8.size() < want) continue;
      // The shift leaves the lead byte's payload bits. For e2 94 80 the mask is 0x0f, and the
      // value grows from 2 to 0x94 to 0x2500. A stray continuation byte has length 1 and becomes
      // U+FFFD.
      unsigned code = want == 1 ? 0xfffd : static_cast<unsigned char>(vt.utf8[0]) & (0x7f >> want);
      for (size_t i = 1; i < vt.utf8.size(); ++i) {
        code = (code << 6) | (static_cast<unsigned char>(vt.utf8[i]) & 0x3f);
      }
      vt.utf8.clear();
      if (code > 0xffff) code = 0xfffd;  // no code page 437 glyph lies there
      text += static_cast<wchar_t>(code);
      continue;
    }
    if (b >= 32 && b != 127) {
      text += static_cast<wchar_t>(b);
      continue;
    }
    // Waiting text must be written before a control byte changes the position or a sequence
    // changes the colours.
    flushText();
    switch (b) {
      case kEscape:
        vt.sequence = c;
        break;
      case '\r':
        vt.column = 1;
        vt.pendingWrap = false;
        break;
      case '\n':  // with the console's output processing, as a terminal's
        vt.column = 1;
        // Left set, the pending wrap would move down a second row at the next glyph.
        vt.pendingWrap = false;
        Index(vt, console);
        break;
      case '\b':
        if (vt.column > 1) --vt.column;
        vt.pendingWrap = false;
        break;
      case '\a':
        console.Beep();
        break;
      default:
        break;
    }
  }
  flushText();
  // The real cursor moves once per call, after all the bytes; until then only vt follows the
  // position.
  console.MoveCursor(vt.column - 1, vt.row - 1);
}

}  // namespace platform
