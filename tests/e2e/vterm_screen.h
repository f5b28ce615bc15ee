// A terminal emulator for tests: libvterm fed with what a program wrote to
// its terminal, read back as cells with PC colours, the cursor and its shape.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sifter_test {

struct VtermCell {
  std::u32string text;  // empty for a blank cell
  int foreground;       // PC colour number; -1 for the terminal's default
  int background;
};

struct VtermScreen {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int rows = 0;
  int columns = 0;
  bool cursorVisible = true;
  int cursorShape = 0;  // VTERM_PROP_CURSORSHAPE_*; 0 before any was set
  int bells = 0;
  int linesScrolledOff = 0;  // lines that left the top of the whole terminal
  std::string replies;       // what the terminal answered (cursor reports)

  VtermScreen(int rowCount, int columnCount) : rows(rowCount), columns(columnCount) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    static VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<VtermScreen*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
        return 1;
      };
      c.bell = [](void* user) {
        ++static_cast<VtermScreen*>(user)->bells;
        return 1;
      };
      c.sb_pushline = [](int, const VTermScreenCell*, void* user) {
        ++static_cast<VtermScreen*>(user)->linesScrolledOff;
        return 1;
      };
      return c;
    }();
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_output_set_callback(
        vt,
        [](const char* bytes, size_t length, void* user) {
          static_cast<VtermScreen*>(user)->replies.append(bytes, length);
        },
        this);
    vterm_screen_reset(screen, 1);
  }
  ~VtermScreen() { vterm_free(vt); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes) {
    vterm_input_write(vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen);
  }

  // 1-based, like the console's coordinates.
  VtermCell Cell(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
    VtermCell result;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      result.text += static_cast<char32_t>(cell.chars[i]);
    result.foreground = PcColour(cell.fg);
    result.background = PcColour(cell.bg);
    return result;
  }

  // The row's text as UTF-8, trailing blanks removed.
  std::string RowText(int row) const {
    std::u32string text;
    for (int column = 1; column <= columns; ++column) {
      VtermCell cell = Cell(column, row);
      text += cell.text.empty() ? std::u32string(U" ") : cell.text;
    }
    while (!text.empty() && text.back() == U' ') text.pop_back();
    return Utf8(text);
  }

  int CursorColumn() const { return Cursor().col + 1; }
  int CursorRow() const { return Cursor().row + 1; }

  static std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
      } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
      } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
      }
    }
    return out;
  }

 private:
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos;
  }

  // ANSI palette index back to the PC's colour number.
  static int PcColour(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;
    static constexpr int kPcFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int index = colour.indexed.idx;
    if (index > 15) return -2;
    return kPcFromAnsi[index & 7] + (index & 8);
  }
};

}  // namespace sifter_test
