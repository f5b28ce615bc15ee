/*
 * Walks the text once from left to right, copying each printable UTF-8 sequence whole and turning
 * any other byte into a visible escape, with line feeds kept on request.
 */
#include "platform/shown_text.h"

namespace platform {

namespace {

// The length of the well-formed UTF-8 sequence that starts text[at] and
// stands for no control character; 0 when there is none.
size_t PrintableSequenceAt(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t first = byte(at);
  if (first >= 0x20 && first < 0x7F) return 1;
  size_t length = 0;
  uint32_t code = 0;
  // The smallest code that needs this length; it rejects overlong forms such as E0 80 AF, which
  // decodes to 0x2F, below 0x800.
  uint32_t least = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    code = first & 0x1F;
    least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    code = first & 0x0F;
    least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    code = first & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the text's end counts as none; at is below size, so the subtraction
  // cannot wrap.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    uint8_t next = byte(at + i);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  bool wellFormed = code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  if (!wellFormed || code <= 0x9F) return 0;  // U+0080 to U+009F are the C1 controls
  return length;
}

std::string Shown(std::string_view text, bool keepLineFeeds) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (keepLineFeeds && text[at] == '\n') {
      shown += '\n';
      ++at;
      continue;
    }
    size_t length = PrintableSequenceAt(text, at);
    if (length == 0) {
      // Only one byte is consumed, so the next is judged afresh: C2 9B, a C1 control, becomes
      // \xc2\x9b.
      shown += EscapedByte(static_cast<uint8_t>(text[at]));
      ++at;
      continue;
    }
    shown.append(text.substr(at, length));
    at += length;
  }
  return shown;
}

}  // namespace

std::string EscapedByte(uint8_t byte) {
  static const char kHex[] = "0123456789abcdef";
  // High digit first: 0x1b gives the indexes 1 and 11, hence "1b".
  return {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
}

std::string ShownText(std::string_view text) { return Shown(text, false); }

std::string ShownLines(std::string_view text) { return Shown(text, true); }

}  // namespace platform
