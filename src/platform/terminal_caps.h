// The terminal's capabilities, loaded once from its terminfo description into a table.
#pragma once

#include <array>
#include <string>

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
  smcup,
  rmcup,
  smkx,
  rmkx,
  COUNT
};

struct TerminalCaps {
  // Null where the terminal has none.
  std::array<const char*, static_cast<size_t>(Cap::COUNT)> strings{};
  bool ansi_colors = true;        // setaf/setab; else setf/setb in the PC's colour order
  bool back_color_erase = false;  // bce
  bool auto_margin_trap = false;  // writing the last cell scrolls the terminal
  int colors = 0;
  int lines = 0;  // the size the description gives, 0 where none
  int cols = 0;

  const char* operator[](Cap c) const { return strings[static_cast<size_t>(c)]; }
  const char*& operator[](Cap c) { return strings[static_cast<size_t>(c)]; }

  // Reads the table from the terminal description set up.
  void load();
};

// Reads the description of the terminal that $TERM names, for output on
// `fd`; false where there is none.
bool set_up_terminal_description(int fd);

// A terminfo string capability of the terminal set up, or null where it has none.
const char* capability(const char* name);

// A parameterised capability with its parameters filled in.
const char* cap_param(const char* cap, int a);
const char* cap_param(const char* cap, int a, int b);

// Appends a terminfo string. Padding ($<n>) is for terminals of another
// age; it is left out.
void append_cap_to(std::string& out, const char* cap);

}  // namespace tutor
