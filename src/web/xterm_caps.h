// The xterm-256color terminal as plain data: its capabilities, its parameterised strings, its keys.
//
// A browser has no terminal description to read; the page's terminal
// emulator answers to xterm-256color, so its strings are kept here as the
// description gives them, and the few with parameters are filled in by hand.
#pragma once

#include <string>
#include <vector>

#include "screen/caps.h"
#include "screen/draw.h"
#include "screen/glyphs.h"
#include "screen/keys.h"

namespace tutor {

// The capabilities of xterm-256color, for a screen of 25 rows and 80 columns.
TerminalCaps xterm_caps();

// The parameterised strings of xterm-256color, with the frame standing at
// the terminal's top left.
class XtermParams : public CapParams {
 public:
  std::string expand(Kind kind, int a, int b = 0) const override;
};

// The sequences xterm-256color sends for its keys in keypad-transmit mode.
std::vector<TerminalKeys::Sequence> xterm_key_sequences();

}  // namespace tutor
