// Outside text made safe to show: control bytes written visibly, the text cut to a size.
#include "platform/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace tutor {

namespace {

// The length of the whole UTF-8 character at the start of `s` that is not a
// control, or 0 where there is none.
size_t printable_utf8_length(std::string_view s) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t b = byte(0);
  size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (length == 0 || length > s.size()) return 0;
  for (size_t i = 1; i < length; i++)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  if (b == 0xC2 && byte(1) < 0xA0) return 0;   // U+0080 to U+009F: the C1 controls
  if (b == 0xE0 && byte(1) < 0xA0) return 0;   // an overlong form
  if (b == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
  if (b == 0xF0 && byte(1) < 0x90) return 0;   // an overlong form
  if (b == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
  return length;
}

}  // namespace

std::string shown_text(std::string_view text, size_t max_bytes) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<uint8_t>(text[i]);
    size_t used = 1;
    char hex[8];
    std::string_view piece;
    if (b >= 0x20 && b < 0x7F) {
      piece = text.substr(i, 1);
    } else if (size_t n = b >= 0x80 ? printable_utf8_length(text.substr(i)) : 0; n > 0) {
      piece = text.substr(i, n);
      used = n;
    } else {
      int length = std::snprintf(hex, sizeof hex, "<0x%02x>", b);
      piece = std::string_view(hex, static_cast<size_t>(length));
    }
    if (out.size() + piece.size() > max_bytes) {
      out.append("…");
      return out;
    }
    out.append(piece);
    i += used;
  }
  return out;
}

}  // namespace tutor
