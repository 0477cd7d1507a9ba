// The xterm-256color terminal as plain data: its capabilities, its parameterised strings, its keys.
#include "web/xterm_caps.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace tutor {

namespace {

// CSI followed by a number and a final string.
std::string csi(int n, const char* final) { return "\x1b[" + std::to_string(n) + final; }

// setaf/setab: 8 colours as 30-37 (40-47), the bright 8 as 90-97 (100-107),
// the rest of the 256 through the extended form.
std::string color(bool foreground, int c) {
  // The offset picks the base code: colour 3 gives 33 as foreground and 43 as background.
  if (c < 8) return csi((foreground ? 30 : 40) + c, "m");
  // The 8 is taken off because the bright codes count from 0 again: colour 9 gives 90 + 9 - 8 =
  // 91, or 101 as background.
  if (c < 16) return csi((foreground ? 90 : 100) + c - 8, "m");
  return std::string(foreground ? "\x1b[38;5;" : "\x1b[48;5;") + std::to_string(c) + "m";
}

// The keys' strings in keypad-transmit mode, by their terminfo names.
constexpr std::pair<const char*, const char*> XTERM_KEYS[] = {
    {"kpp", "\x1b[5~"},     {"knp", "\x1b[6~"},     {"kent", "\x1bOM"},     {"kcuu1", "\x1bOA"},
    {"kcud1", "\x1bOB"},    {"kcub1", "\x1bOD"},    {"kcuf1", "\x1bOC"},    {"khome", "\x1bOH"},
    {"kend", "\x1bOF"},     {"kich1", "\x1b[2~"},   {"kdch1", "\x1b[3~"},   {"kcbt", "\x1b[Z"},
    {"kbeg", "\x1bOE"},     {"ka1", "\x1bOw"},      {"ka3", "\x1bOy"},      {"kb2", "\x1bOu"},
    {"kc1", "\x1bOq"},      {"kc3", "\x1bOs"},      {"kf1", "\x1bOP"},      {"kf2", "\x1bOQ"},
    {"kf3", "\x1bOR"},      {"kf4", "\x1bOS"},      {"kf5", "\x1b[15~"},    {"kf6", "\x1b[17~"},
    {"kf7", "\x1b[18~"},    {"kf8", "\x1b[19~"},    {"kf9", "\x1b[20~"},    {"kf10", "\x1b[21~"},
    {"kf11", "\x1b[23~"},   {"kf12", "\x1b[24~"},   {"kf13", "\x1b[1;2P"},  {"kf14", "\x1b[1;2Q"},
    {"kf15", "\x1b[1;2R"},  {"kf16", "\x1b[1;2S"},  {"kf17", "\x1b[15;2~"}, {"kf18", "\x1b[17;2~"},
    {"kf19", "\x1b[18;2~"}, {"kf20", "\x1b[19;2~"}, {"kf21", "\x1b[20;2~"}, {"kf22", "\x1b[21;2~"},
    {"kf23", "\x1b[23;2~"}, {"kf24", "\x1b[24;2~"}};

}  // namespace

// The table holds plain pointers, so the strings here are literals, which last as long as the
// program. They keep terminfo's own notation, where %i makes the parameters count from 1 and %p1
// stands for the first; XtermParams::expand() builds the filled-in forms in code, so a change to
// cup, cuf, csr, setaf, setab, rep or Ss has to be made in both places.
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
  // Three ways by range, as in color(): 3 gives 33, 9 gives 91, and 200 gives 38;5;200.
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
  // Points into the string that caps itself owns, so ich1_filled has to be set first and left
  // unchanged afterwards.
  caps[Cap::ich1] = caps.ich1_filled.c_str();
  caps.ansi_colors = true;
  caps.bce = true;
  // With xenl the wrap at the right margin is put off until the next character, so writing the
  // last cell does not scroll the screen.
  caps.auto_margin_trap = false;  // am with xenl
  caps.colors = 256;
  caps.lines = SCREEN_ROWS;
  caps.cols = SCREEN_COLS;
  return caps;
}

std::string XtermParams::expand(Kind kind, int a, int b) const {
  switch (kind) {
    // Rows and columns count from 0 in the program and from 1 on the terminal: (24, 79) gives
    // 25;80.
    case CUP: return "\x1b[" + std::to_string(a + 1) + ";" + std::to_string(b + 1) + "H";
    case CUF: return csi(a, "C");
    case CSR: return "\x1b[" + std::to_string(a + 1) + ";" + std::to_string(b + 1) + "r";
    case SETAF: return color(true, a);
    case SETAB: return color(false, a);
    // The character is written once and the terminal repeats it b - 1 times, so 'x' with 2 gives x
    // and a repeat of 1.
    case REP: return std::string(1, static_cast<char>(a)) + csi(b - 1, "b");
    case SYNC: return {};  // xterm has none
    case CURSOR_STYLE: return csi(a, " q");
  }
  return {};
}

// key_sequences() asks for each key by its terminfo name, and the lookup answers from XTERM_KEYS.
std::vector<TerminalKeys::Sequence> xterm_key_sequences() {
  return key_sequences([](const char* name) -> const char* {
    for (const auto& [key, bytes] : XTERM_KEYS)
      if (std::strcmp(key, name) == 0) return bytes;
    // A name the table lacks has no string.
    return nullptr;
  });
}

}  // namespace tutor
