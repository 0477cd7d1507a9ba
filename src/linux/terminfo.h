// The terminal's terminfo description: its capabilities read into a table, its strings expanded.
#pragma once

#include <array>
#include <string>

#include "screen/caps.h"
#include "screen/draw.h"

namespace tutor {

// Fills the table from the terminal description set up.
void load_terminal_caps(TerminalCaps& caps);

// Reads the description of the terminal that $TERM names, for output on
// `fd`, in place of one read before; false where there is none (*missing,
// where given: no entry was found, as against one that cannot drive a screen).
bool set_up_terminal_description(int fd, bool* missing = nullptr);

// The parameterised strings of the terminal set up, through terminfo. The
// cursor moves of the frame's cells, the moves along a row and the colours
// are kept once made: a frame's worth at most, whatever the terminal's size.
class TerminfoParams : public CapParams {
 public:
  explicit TerminfoParams(const TerminalCaps& caps) : caps_(caps) {}
  // Where the frame stands in the terminal; forgets the moves kept.
  void set_origin(int row, int col);
  std::string expand(Kind kind, int a, int b = 0) const override;

 private:
  const TerminalCaps& caps_;
  int origin_row_ = 0;
  int origin_col_ = 0;
  mutable std::array<std::string, FRAME_CELLS> cup_;
  mutable std::array<std::string, FRAME_COLS + 1> cuf_;
  struct KeptColor {
    int color = 0;
    std::string bytes;  // empty: not made yet
  };
  mutable std::array<KeptColor, 16> colors_[2];
};

// A terminfo string capability of the terminal set up, or null where it has none.
const char* capability(const char* name);

// A parameterised capability with its parameters filled in.
const char* cap_param(const char* cap, int a);
const char* cap_param(const char* cap, int a, int b);

}  // namespace tutor
