// The PC's glyphs of the control characters, and the terminal renditions of PC attributes.
#include "screen/glyphs.h"

namespace tutor {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to the
// ANSI order of setaf/setab.
constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC's sixteen colours as 0xRRGGBB, in its own order (brown has its
// green halved).
constexpr uint32_t PC_RGB[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// An 8-bit level in `bits` bits, rounded.
int scaled(uint32_t level, int bits) {
  if (bits <= 0) return 0;
  uint32_t top = (1u << bits) - 1;
  return static_cast<int>((level * top + 127) / 255);
}

// The PC's glyphs of the cells 0x00-0x1F, and of 0x7F.
const char* const PC_GLYPHS[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                   "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                   "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
const char* const PC_GLYPH_7F = "⌂";
// Stand-ins where the terminal cannot show them.
const char ASCII_GLYPHS[33] = " oOv+++*#o#mfdd*><|!PS_|^v><L-^v";
const char ASCII_GLYPH_7F = '^';

}  // namespace

int direct_color(int pc_color, const RgbBits& bits) {
  uint32_t rgb = PC_RGB[pc_color & 0x0F];
  return scaled(rgb >> 16, bits.red) << (bits.green + bits.blue) |
         scaled((rgb >> 8) & 0xFF, bits.green) << bits.blue | scaled(rgb & 0xFF, bits.blue);
}

Rendition rendition_for(uint8_t attr, ColorMode mode, bool ansi_colors, const RgbBits& bits) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  Rendition r;
  switch (mode) {
    case ColorMode::monochrome:
      r.reverse = bg != 0;
      r.bold = (fg & 0x08) != 0;
      break;
    case ColorMode::eight:
      r.fg = ansi_colors ? PC_TO_ANSI[fg & 7] : fg & 7;
      r.bg = ansi_colors ? PC_TO_ANSI[bg] : bg;
      r.bold = (fg & 0x08) != 0;
      break;
    case ColorMode::sixteen:
      r.fg = (ansi_colors ? PC_TO_ANSI[fg & 7] : fg & 7) + (fg & 0x08);
      r.bg = ansi_colors ? PC_TO_ANSI[bg] : bg;
      break;
    case ColorMode::direct:
      r.fg = direct_color(fg, bits);
      r.bg = direct_color(bg, bits);
      break;
  }
  return r;
}

std::string glyph_of(uint8_t ch, bool utf8) {
  if (ch >= 0x20 && ch < 0x7F) return std::string(1, static_cast<char>(ch));
  if (ch < 0x20) return utf8 ? PC_GLYPHS[ch] : std::string(1, ASCII_GLYPHS[ch]);
  if (ch == 0x7F) return utf8 ? PC_GLYPH_7F : std::string(1, ASCII_GLYPH_7F);
  return "?";
}

}  // namespace tutor
