// How the PC's cells show on a terminal: glyphs of its characters, renditions of its attributes.
#pragma once

#include <cstdint>
#include <string>

#include "screen/caps.h"
#include "screen/draw.h"

namespace tutor {

// How attributes become terminal renditions: reverse and bold alone; eight
// colours, bold brightening; sixteen palette colours; or each of the PC's
// sixteen colours by its red, green and blue (direct colour).
enum class ColorMode { monochrome, eight, sixteen, direct };

// The rendition of a PC attribute. `ansi_colors`: colour numbers in the
// ANSI order of setaf/setab, else in the PC's own order (setf/setb).
// `bits`: how a direct colour is packed.
Rendition rendition_for(uint8_t attr, ColorMode mode, bool ansi_colors, const RgbBits& bits = {});

// The PC's colour 0..15 as the number a direct-colour terminal takes for it.
int direct_color(int pc_color, const RgbBits& bits);

// How a cell's character shows on the terminal: the PC's glyph in UTF-8, or
// an ASCII stand-in where the terminal cannot show it.
std::string glyph_of(uint8_t ch, bool utf8);

}  // namespace tutor
