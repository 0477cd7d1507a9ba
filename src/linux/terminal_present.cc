// The terminal platform's output: shows the video memory through the drawing, and the notices.
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "linux/terminal.h"
#include "screen/notice.h"

namespace tutor {

static_assert(SCREEN_ROWS == FRAME_ROWS && SCREEN_COLS == FRAME_COLS);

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

void TerminalPlatform::show_notice() {
  if (notice_shown_ && !must_clear_) return;
  cc_t key = io_.raw_modes().c_cc[VINTR];
  std::vector<std::string> lines =
      size_notice(term_rows_, term_cols_, too_small_, key_name(key == _POSIX_VDISABLE ? -1 : key));
  Drawn d = draw_notice(term_, draw_caps_, lines.data(), static_cast<int>(lines.size()));
  io_ += d.bytes;
  term_ = d.state;
  io_.flush();
  notice_shown_ = true;
  must_clear_ = false;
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
      frames_.make(frame_, video_memory(), term_rows_, term_.left_out);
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
