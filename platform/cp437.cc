/*
 * Picks one of three compile-time tables by the byte's range and returns a view into it, so the
 * text needs no allocation and stays valid for the whole run.
 */
#include "platform/cp437.h"

#include <array>

namespace platform {

namespace {

// Bytes 32-126 are ASCII and are not listed here.
constexpr std::array<std::string_view, 32> kControlGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};

// Starts at byte 127, not 128, so the index is b - 127: 219 gives entry 92, the full block.
constexpr std::array<std::string_view, 129> kHighGlyphs = {
    "⌂",                                                                                   // 127
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",        // 128
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",        // 144
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",        // 160
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",        // 176
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",        // 192
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",        // 208
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",        // 224
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0"};  // 240

// Gives the one-byte views storage that outlives the call; a view of the parameter itself would
// dangle.
constexpr std::array<char, 95> kAscii = [] {
  std::array<char, 95> chars{};
  for (int i = 0; i < 95; ++i) chars[i] = static_cast<char>(32 + i);
  return chars;
}();

}  // namespace

std::string_view Cp437Glyph(uint8_t b) {
  if (b < 32) return kControlGlyphs[b];
  // The length must be given, as no zero byte ends each character: 65 views one byte at index 33,
  // "A".
  if (b < 127) return std::string_view(&kAscii[b - 32], 1);
  return kHighGlyphs[b - 127];
}

}  // namespace platform
