// How a terminal is driven, chosen once its capabilities and its size are known.
#pragma once

#include <string>

#include "screen/caps.h"
#include "screen/draw.h"
#include "screen/glyphs.h"

namespace tutor {

// How the PC's attributes show: in reverse and bold alone where colour is
// refused (`no_color`) or the terminal has fewer than eight colours or no way
// to set both; by their red, green and blue on a direct-colour terminal,
// which would read a palette number as one of them; else through its palette.
ColorMode color_mode_for(const TerminalCaps& caps, bool no_color);

// How the drawing drives the terminal: its strings without padding, the
// parameterised ones through `params` (kept by reference), the renditions of
// `mode`, the glyphs in UTF-8 or in ASCII; `lf_returns`: a line feed reaches
// it as CR LF.
DrawCaps draw_caps_for(const TerminalCaps& caps, const CapParams& params, ColorMode mode, bool utf8,
                       bool lf_returns);

// The bytes that give a terminal of `rows` rows back: the default rendition,
// the whole terminal as the scrolling region, the screen cleared where there
// is no alternate screen to leave, the cursor shown in the terminal's own
// shape, the keypad's and the screen's modes undone.
std::string give_back_bytes(const TerminalCaps& caps, const CapParams& params, int rows);

// Where the 80 x 25 screen stands on a terminal of `rows` x `cols`: centred,
// at the top on a terminal one row short; nowhere (too small) under 80 x 24.
struct Placement {
  bool too_small = false;
  int origin_row = 0;
  int origin_col = 0;
  bool operator==(const Placement&) const = default;
};
Placement place_screen(int rows, int cols);

}  // namespace tutor
