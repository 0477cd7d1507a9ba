// The terminal's capabilities as plain data: the strings and flags the drawing is made of.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace tutor {

// The string capabilities the drawing and the terminal platform use, by terminfo name.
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

// How a terminal that takes direct colour packs red, green and blue into the
// one number setaf and setab take: the bits of each, red highest.
struct RgbBits {
  int red = 8;
  int green = 8;
  int blue = 8;
  bool operator==(const RgbBits&) const = default;
};

struct TerminalCaps {
  // Null where the terminal has none.
  std::array<const char*, static_cast<size_t>(Cap::COUNT)> strings{};
  bool ansi_colors = true;  // setaf/setab; else setf/setb in the PC's colour order
  bool bce = false;         // back colour erase: an erase shows the current background (not named
                            // back_color_erase, which term.h defines as a macro)
  bool auto_margin_trap = false;  // writing the last cell scrolls the terminal
  int colors = 0;
  bool direct_color = false;  // setaf/setab take a colour's red, green and blue (terminfo's RGB)
  RgbBits rgb_bits;           // how, where direct_color
  int lines = 0;              // the size the description gives, 0 where none
  int cols = 0;

  const char* operator[](Cap c) const { return strings[static_cast<size_t>(c)]; }
  const char*& operator[](Cap c) { return strings[static_cast<size_t>(c)]; }

  std::string ich1_filled;  // ich with its parameter filled in, where there is no ich1
};

// The terminfo name of a capability ("Sync" for Cap::sync).
const char* cap_name(Cap c);

// Appends a terminal string. Padding ($<n>) is for terminals of another age;
// it is left out.
void append_cap_to(std::string& out, const char* cap);

// Whether setaf/setab take direct colours, and how they pack them, from what
// the description says: its RGB as a number (the bits of each; 0 or less
// where it has none), as a string ("8/8/8", red/green/blue; null for none)
// or as a flag, and its number of colours (2^24 and more say so too). A flag
// alone shares the bits of `caps.colors` out among red, green and blue.
void set_direct_color(TerminalCaps& caps, int rgb_number, const char* rgb_string, bool rgb_flag);

}  // namespace tutor
