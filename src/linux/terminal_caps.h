// The terminal's capabilities, loaded once from its terminfo description into a table.
#pragma once

#include <array>
#include <string>

#include "linux/terminal_draw.h"

namespace tutor {

// The string capabilities the terminal platform uses, by terminfo name.
enum class Cap {
  cup,
  cuf,
  cr,
  cud1,
  home,
  civis,
  cnorm,
  sgr0,
  bold,
  rev,    // or smso where the terminal has no rev
  setaf,  // or setf where the terminal has no setaf/setab (see ansi_colors)
  setab,  // or setb
  el,
  clear,
  csr,
  ind,
  ri,
  il1,
  dl1,
  sync,  // terminfo's Sync: synchronized update
  bel,
  rep,
  smcup,
  rmcup,
  smkx,
  rmkx,
  ich1,  // or ich, with 1
  Ss,    // cursor style (DECSCUSR)
  Se,    // the terminal's own cursor style back
  COUNT
};

struct TerminalCaps {
  // Null where the terminal has none.
  std::array<const char*, static_cast<size_t>(Cap::COUNT)> strings{};
  bool ansi_colors = true;  // setaf/setab; else setf/setb in the PC's colour order
  bool bce = false;         // back colour erase: an erase shows the current background (not named
                            // back_color_erase, which term.h defines as a macro)
  bool auto_margin_trap = false;  // writing the last cell scrolls the terminal
  int colors = 0;
  int lines = 0;  // the size the description gives, 0 where none
  int cols = 0;

  const char* operator[](Cap c) const { return strings[static_cast<size_t>(c)]; }
  const char*& operator[](Cap c) { return strings[static_cast<size_t>(c)]; }

  // Reads the table from the terminal description set up.
  void load();

 private:
  std::string ich1_;  // ich with its parameter filled in, where there is no ich1
};

// Reads the description of the terminal that $TERM names, for output on
// `fd`; false where there is none.
bool set_up_terminal_description(int fd);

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
  mutable std::string colors_[2][16];
};

// A terminfo string capability of the terminal set up, or null where it has none.
const char* capability(const char* name);

// A parameterised capability with its parameters filled in.
const char* cap_param(const char* cap, int a);
const char* cap_param(const char* cap, int a, int b);

// Appends a terminfo string. Padding ($<n>) is for terminals of another
// age; it is left out.
void append_cap_to(std::string& out, const char* cap);

}  // namespace tutor
