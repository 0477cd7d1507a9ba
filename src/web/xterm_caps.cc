// The xterm-256color terminal as plain data: its capabilities, its parameterised strings, its keys.
#include "web/xterm_caps.h"

#include <string>

#include "platform/platform.h"

namespace tutor {

namespace {

// CSI followed by a number and a final string.
std::string csi(int n, const char* final) { return "\x1b[" + std::to_string(n) + final; }

// setaf/setab: 8 colours as 30-37 (40-47), the bright 8 as 90-97 (100-107),
// the rest of the 256 through the extended form.
std::string color(bool foreground, int c) {
  if (c < 8) return csi((foreground ? 30 : 40) + c, "m");
  if (c < 16) return csi((foreground ? 90 : 100) + c - 8, "m");
  return std::string(foreground ? "\x1b[38;5;" : "\x1b[48;5;") + std::to_string(c) + "m";
}

}  // namespace

TerminalCaps xterm_caps() {
  TerminalCaps caps;
  caps[Cap::cup] = "\x1b[%i%p1%d;%p2%dH";
  caps[Cap::cuf] = "\x1b[%p1%dC";
  caps[Cap::cr] = "\r";
  caps[Cap::cud1] = "\n";
  caps[Cap::home] = "\x1b[H";
  caps[Cap::civis] = "\x1b[?25l";
  caps[Cap::cnorm] = "\x1b[?12l\x1b[?25h";
  caps[Cap::sgr0] = "\x1b(B\x1b[m";
  caps[Cap::bold] = "\x1b[1m";
  caps[Cap::rev] = "\x1b[7m";
  caps[Cap::setaf] = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  caps[Cap::setab] = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  caps[Cap::el] = "\x1b[K";
  caps[Cap::clear] = "\x1b[H\x1b[2J";
  caps[Cap::csr] = "\x1b[%i%p1%d;%p2%dr";
  caps[Cap::ind] = "\n";
  caps[Cap::ri] = "\x1bM";
  caps[Cap::il1] = "\x1b[L";
  caps[Cap::dl1] = "\x1b[M";
  caps[Cap::bel] = "\a";
  caps[Cap::rep] = "%p1%c\x1b[%p2%{1}%-%db";
  caps[Cap::smcup] = "\x1b[?1049h\x1b[22;0;0t";
  caps[Cap::rmcup] = "\x1b[?1049l\x1b[23;0;0t";
  caps[Cap::smkx] = "\x1b[?1h\x1b=";
  caps[Cap::rmkx] = "\x1b[?1l\x1b>";
  caps[Cap::Ss] = "\x1b[%p1%d q";
  caps[Cap::Se] = "\x1b[2 q";
  // ich1 is made of ich with 1; there is no synchronized update.
  caps.ich1_filled = "\x1b[1@";
  caps[Cap::ich1] = caps.ich1_filled.c_str();
  caps.ansi_colors = true;
  caps.bce = true;
  caps.auto_margin_trap = false;  // am with xenl
  caps.colors = 256;
  caps.lines = SCREEN_ROWS;
  caps.cols = SCREEN_COLS;
  return caps;
}

std::string XtermParams::expand(Kind kind, int a, int b) const {
  switch (kind) {
    case CUP: return "\x1b[" + std::to_string(a + 1) + ";" + std::to_string(b + 1) + "H";
    case CUF: return csi(a, "C");
    case CSR: return "\x1b[" + std::to_string(a + 1) + ";" + std::to_string(b + 1) + "r";
    case SETAF: return color(true, a);
    case SETAB: return color(false, a);
    case REP: return std::string(1, static_cast<char>(a)) + csi(b - 1, "b");
  }
  return {};
}

DrawCaps xterm_draw_caps(const TerminalCaps& caps, const CapParams& params, ColorMode mode) {
  DrawCaps d;
  auto plain = [&caps](Cap c) { return caps[c] != nullptr ? std::string(caps[c]) : std::string(); };
  d.cr = plain(Cap::cr);
  d.cud1 = plain(Cap::cud1);
  d.home = plain(Cap::home);
  d.civis = plain(Cap::civis);
  d.cnorm = plain(Cap::cnorm);
  d.sgr0 = plain(Cap::sgr0);
  d.bold = plain(Cap::bold);
  d.rev = plain(Cap::rev);
  d.el = plain(Cap::el);
  d.clear = plain(Cap::clear);
  d.ind = plain(Cap::ind);
  d.ri = plain(Cap::ri);
  d.il1 = plain(Cap::il1);
  d.dl1 = plain(Cap::dl1);
  d.ich1 = plain(Cap::ich1);
  // The cursor's shapes, blinking as the PC's: Ss with 1 and with 3.
  if (caps[Cap::Ss] != nullptr) {
    d.cursor_block = "\x1b[1 q";
    d.cursor_underline = "\x1b[3 q";
  }
  d.has_cuf = caps[Cap::cuf] != nullptr;
  d.has_csr = caps[Cap::csr] != nullptr;
  d.has_rep = caps[Cap::rep] != nullptr;
  d.rep_least = d.has_rep ? params.expand(CapParams::REP, 'x', 2).size() : 0;
  d.params = &params;
  d.back_color_erase = caps.bce;
  d.auto_margin_trap = caps.auto_margin_trap;
  d.lf_returns = false;  // no tty between: a line feed only moves down
  for (int i = 0; i < 256; i++) {
    d.renditions[i] = rendition_for(static_cast<uint8_t>(i), mode, caps.ansi_colors);
    d.glyphs[i] = glyph_of(static_cast<uint8_t>(i), true);
  }
  return d;
}

std::vector<TerminalKeys::Sequence> xterm_key_sequences() {
  using Key = TerminalKeys::Key;
  constexpr Key NONE = {{KEY_EXTENDED, SCAN_NONE}, 2};
  std::vector<TerminalKeys::Sequence> sequences = {
      {"\x1b[5~", {{KEY_EXTENDED, SCAN_PGUP}, 2}}, {"\x1b[6~", {{KEY_EXTENDED, SCAN_PGDN}, 2}},
      {"\x1bOA", {{KEY_EXTENDED, SCAN_UP}, 2}},    {"\x1bOB", {{KEY_EXTENDED, SCAN_DOWN}, 2}},
      {"\x1bOH", {{KEY_EXTENDED, SCAN_HOME}, 2}},  {"\x1bOF", {{KEY_EXTENDED, SCAN_END}, 2}},
      {"\x1bOP", {{KEY_EXTENDED, SCAN_F1}, 2}},    {"\x1bOM", {{0x0D, 0}, 1}},
  };
  // The other keys of the description, which mean nothing here.
  for (const char* bytes :
       {"\x1bOD",     "\x1bOC",     "\x1b[2~",    "\x1b[3~",    "\x1b[Z",     "\x1bOE",
        "\x1bOw",     "\x1bOy",     "\x1bOu",     "\x1bOq",     "\x1bOs",     "\x1bOQ",
        "\x1bOR",     "\x1bOS",     "\x1b[15~",   "\x1b[17~",   "\x1b[18~",   "\x1b[19~",
        "\x1b[20~",   "\x1b[21~",   "\x1b[23~",   "\x1b[24~",   "\x1b[1;2P",  "\x1b[1;2Q",
        "\x1b[1;2R",  "\x1b[1;2S",  "\x1b[15;2~", "\x1b[17;2~", "\x1b[18;2~", "\x1b[19;2~",
        "\x1b[20;2~", "\x1b[21;2~", "\x1b[23;2~", "\x1b[24;2~"})
    sequences.push_back({bytes, NONE});
  return sequences;
}

}  // namespace tutor
