// The terminal platform's output: shows the video memory through the drawing, and the notices.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "linux/terminal.h"
#include "screen/notice.h"

namespace tutor {

static_assert(SCREEN_ROWS == FRAME_ROWS && SCREEN_COLS == FRAME_COLS);

void TerminalPlatform::make_draw_caps() {
  DrawCaps& d = draw_caps_;
  auto plain = [this](Cap c) {
    std::string bytes;
    append_cap_to(bytes, caps_[c]);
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
  d.sync_begin.clear();
  d.sync_end.clear();
  if (caps_[Cap::sync] != nullptr) {
    append_cap_to(d.sync_begin, cap_param(caps_[Cap::sync], 1));
    append_cap_to(d.sync_end, cap_param(caps_[Cap::sync], 0));
  }
  d.cursor_block.clear();
  d.cursor_underline.clear();
  if (caps_[Cap::Ss] != nullptr) {
    // Blinking, as the PC's cursor.
    append_cap_to(d.cursor_block, cap_param(caps_[Cap::Ss], 1));
    append_cap_to(d.cursor_underline, cap_param(caps_[Cap::Ss], 3));
  }
  d.has_cuf = caps_[Cap::cuf] != nullptr;
  d.has_csr = caps_[Cap::csr] != nullptr;
  d.has_rep = caps_[Cap::rep] != nullptr;
  d.rep_least = d.has_rep ? params_.expand(CapParams::REP, 'x', 2).size() : 0;
  d.params = &params_;
  d.back_color_erase = caps_.bce;
  d.auto_margin_trap = caps_.auto_margin_trap;
  d.lf_returns = io_.lf_returns();
  for (int i = 0; i < 256; i++) {
    d.renditions[i] =
        rendition_for(static_cast<uint8_t>(i), color_mode_, caps_.ansi_colors, caps_.rgb_bits);
    d.glyphs[i] = glyph_of(static_cast<uint8_t>(i), utf8_);
  }
}

void TerminalPlatform::terminal_unknown() {
  term_.cursor_known = false;
  term_.rendition_known = false;
  term_.cursor_shape = CURSOR_SHAPE_UNKNOWN;
  must_clear_ = true;
}

void TerminalPlatform::terminal_resized() {
  term_.rows = term_rows_;
  term_.cols = term_cols_;
  term_.origin_row = origin_row_;
  term_.origin_col = origin_col_;
  params_.set_origin(origin_row_, origin_col_);
  must_clear_ = true;
  // A terminal may or may not reset its scrolling region when resized.
  term_.region_top = -1;
  term_.region_bottom = -1;
}

void TerminalPlatform::put_back_defaults() {
  Drawn d = reset_terminal(term_, draw_caps_);
  io_ += d.bytes;
  term_ = d.state;
}

namespace {

// How a person types the terminal's interrupt key; empty where it has none.
std::string interrupt_key_name(cc_t key) {
  if (key == _POSIX_VDISABLE) return "";
  if (key < 0x20) return std::string("Ctrl-") + static_cast<char>(key + 0x40);
  if (key == 0x7F) return "Delete";
  if (key < 0x7F) return std::string(1, static_cast<char>(key));
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", key);
  return std::string("the key that sends ") + hex;
}

}  // namespace

void TerminalPlatform::show_notice() {
  if (notice_shown_ && !must_clear_) return;
  std::string key = interrupt_key_name(io_.raw_modes().c_cc[VINTR]);
  std::string size = std::to_string(term_cols_) + " x " + std::to_string(term_rows_);
  // At 80 x 24 the notice comes only for a screen with no blank row to leave out.
  std::vector<std::string> texts = {
      too_small_ ? "The tutorial needs a terminal of at least 80 x 24 characters."
                 : "This screen needs a terminal of 80 x 25 characters.",
      "Please enlarge this one (it has " + size + ") or press Q to quit.",
      key.empty() ? "This terminal has no interrupt key."
                  : "The interrupt key, " + key + ", quits too."};
  // Folded to the width (the last column is left alone), and in fewer words
  // where that does not fit the rows, so that the sizes can be read.
  int width = term_cols_ > 1 ? term_cols_ - 1 : 1;
  auto fold = [width](const std::vector<std::string>& paragraphs) {
    std::vector<std::string> lines;
    for (const std::string& p : paragraphs)
      for (std::string& line : fold_words(p, width)) lines.push_back(std::move(line));
    return lines;
  };
  std::vector<std::string> lines = fold(texts);
  if (static_cast<int>(lines.size()) > term_rows_)
    lines = fold({"Needs 80 x 24, has " + size + ": enlarge it, or press Q to quit."});
  Drawn d = draw_notice(term_, draw_caps_, lines.data(), static_cast<int>(lines.size()));
  io_ += d.bytes;
  term_ = d.state;
  io_.flush();
  notice_shown_ = true;
  must_clear_ = false;
}

void TerminalPlatform::make_frame() {
  Frame& frame = frame_;
  const VideoMemory& memory = video_memory();
  frame_from_video(frame, memory);
  const ScrollRecord& scrolled = memory.scrolled;
  if (scrolled.lines > 0) {
    band_top_ = scrolled.top;
    band_bottom_ = scrolled.bottom;
  }
  if (term_rows_ == SCREEN_ROWS - 1)
    frame.left_out = row_to_leave_out(frame, term_.left_out, band_top_, band_bottom_);
  else
    frame.left_out = -1;
}

void TerminalPlatform::present() {
  if (!active_) return;
  service_signals();
  const Frame& frame = frame_;
  // A terminal one row short shows a frame that has a blank row; a smaller
  // one, or a frame with no blank row, gets the notice until it is resized.
  while (active_) {
    if (!too_small_) {
      if (!video_memory().display_enabled) break;
      make_frame();
      if (term_rows_ >= SCREEN_ROWS || frame.left_out >= 0) break;
    }
    show_notice();
    size_t kept = keys_.size();
    wait_event(-1);
    take_in_keys();  // kept for when the tutorial goes on, but for Q
    if (keys_.quit_typed(kept)) exit_program(0);
    keys_.drop_past_held();
  }
  if (!active_) return;
  if (notice_shown_) {
    notice_shown_ = false;
    must_clear_ = true;
  }
  if (!video_memory().display_enabled) {
    io_.flush();  // a bell, say; nothing of the screen
    return;
  }
  if (must_clear_) {
    term_.contents_known = false;
    must_clear_ = false;
  }
  // What was queued before (a bell) goes out first, then the drawing.
  io_ += new_frame(term_, frame, draw_caps_, video_memory().scrolled);
  video_memory().scrolled = {};
  io_.flush();
}

}  // namespace tutor
