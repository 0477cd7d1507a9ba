// How a terminal is driven, chosen once its capabilities and its size are known.
#include "screen/setup.h"

#include <cstdint>

#include "platform/video_memory.h"

namespace tutor {

// Turns what is known of a terminal into values the drawing can use: a colour mode, a filled
// DrawCaps, the closing bytes and the screen's position. The mode comes first, since draw_caps_for
// needs it for its table of renditions. No state is kept between calls. In the colour choice, a
// refusal or a missing capability outranks direct colour, and direct colour is tested before the
// count, which would otherwise send it to the palette.
ColorMode color_mode_for(const TerminalCaps& caps, bool no_color) {
  if (no_color || caps.colors < 8 || caps[Cap::setaf] == nullptr || caps[Cap::setab] == nullptr)
    return ColorMode::monochrome;
  if (caps.direct_color) return ColorMode::direct;
  return caps.colors >= 16 ? ColorMode::sixteen : ColorMode::eight;
}

DrawCaps draw_caps_for(const TerminalCaps& caps, const CapParams& params, ColorMode mode, bool utf8,
                       bool lf_returns) {
  DrawCaps d;
  // A capability the terminal lacks comes out as an empty string; the weighing tests for that with
  // empty().
  auto plain = [&caps](Cap c) {
    std::string bytes;
    append_cap_to(bytes, caps[c]);
    return bytes;
  };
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
  if (caps[Cap::sync] != nullptr) {
    d.sync_begin = params.expand(CapParams::SYNC, 1);
    d.sync_end = params.expand(CapParams::SYNC, 0);
  }
  if (caps[Cap::Ss] != nullptr) {
    // Blinking, as the PC's cursor.
    d.cursor_block = params.expand(CapParams::CURSOR_STYLE, 1);
    d.cursor_underline = params.expand(CapParams::CURSOR_STYLE, 3);
  }
  d.has_cuf = caps[Cap::cuf] != nullptr;
  d.has_csr = caps[Cap::csr] != nullptr;
  d.has_rep = caps[Cap::rep] != nullptr;
  // Measured on an expansion for two copies, as the length depends on the terminal's own string.
  d.rep_least = d.has_rep ? params.expand(CapParams::REP, 'x', 2).size() : 0;
  // Only the address is stored: `params` must outlive the DrawCaps and its copies.
  d.params = &params;
  d.back_color_erase = caps.bce;
  d.auto_margin_trap = caps.auto_margin_trap;
  d.lf_returns = lf_returns;
  for (int i = 0; i < 256; i++) {
    d.renditions[i] = rendition_for(static_cast<uint8_t>(i), mode, caps.ansi_colors, caps.rgb_bits);
    d.glyphs[i] = glyph_of(static_cast<uint8_t>(i), utf8);
  }
  return d;
}

std::string give_back_bytes(const TerminalCaps& caps, const CapParams& params, int rows) {
  std::string bytes;
  // Reset before the clear below, which on many terminals fills with the current background.
  append_cap_to(bytes, caps[Cap::sgr0]);
  // The scrolling region is kept set while the tutorial runs.
  if (caps[Cap::csr] != nullptr && rows > 0) bytes += params.expand(CapParams::CSR, 0, rows - 1);
  // Without an alternate screen the tutorial's text would stay behind.
  if (caps[Cap::smcup] == nullptr) append_cap_to(bytes, caps[Cap::clear]);
  append_cap_to(bytes, caps[Cap::cnorm]);
  // The terminal's own cursor shape, where the tutorial may have set another.
  if (caps[Cap::Se] != nullptr)
    append_cap_to(bytes, caps[Cap::Se]);
  else if (caps[Cap::Ss] != nullptr)
    bytes += params.expand(CapParams::CURSOR_STYLE, 0);
  append_cap_to(bytes, caps[Cap::rmkx]);
  append_cap_to(bytes, caps[Cap::rmcup]);
  return bytes;
}

Placement place_screen(int rows, int cols) {
  Placement p;
  p.too_small = rows < SCREEN_ROWS - 1 || cols < SCREEN_COLS;
  if (p.too_small) return p;
  // Halving rounds down, so an odd row or column falls below or to the right: 30 x 100 gives row 2
  // and column 10, with 3 rows left under the screen.
  p.origin_row = rows < SCREEN_ROWS ? 0 : (rows - SCREEN_ROWS) / 2;
  p.origin_col = (cols - SCREEN_COLS) / 2;
  return p;
}

}  // namespace tutor
