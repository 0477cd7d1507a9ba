// How the PC's cells show on a terminal: glyphs of its characters, renditions of its attributes.
#pragma once

#include <cstdint>
#include <string>

#include "screen/draw.h"

namespace tutor {

// How attributes become terminal renditions.
enum class ColorMode { monochrome, eight, sixteen };

// The rendition of a PC attribute. `ansi_colors`: colour numbers in the
// ANSI order of setaf/setab, else in the PC's own order (setf/setb).
Rendition rendition_for(uint8_t attr, ColorMode mode, bool ansi_colors);

// How a cell's character shows on the terminal: the PC's glyph in UTF-8, or
// an ASCII stand-in where the terminal cannot show it.
std::string glyph_of(uint8_t ch, bool utf8);

}  // namespace tutor
