// How the PC's cells show on a terminal: glyphs of its characters, renditions of its attributes.
#pragma once

#include <cstdint>
#include <string>

namespace tutor {

// How attributes become terminal renditions.
enum class ColorMode { monochrome, eight, sixteen };

// A terminal rendition: colour numbers (-1 for the terminal's default),
// bold and reverse.
struct Rendition {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const Rendition&) const = default;
};

// The rendition of a PC attribute. `ansi_colors`: colour numbers in the
// ANSI order of setaf/setab, else in the PC's own order (setf/setb).
Rendition rendition_for(uint8_t attr, ColorMode mode, bool ansi_colors);

// How a cell's character shows on the terminal: the PC's glyph in UTF-8, or
// an ASCII stand-in where the terminal cannot show it.
std::string glyph_of(uint8_t ch, bool utf8);

}  // namespace tutor
