// The screen drawing: the way of fewest bytes drawn, or the whole frame on a terminal not known.
#include "screen/draw.h"

#include <algorithm>

#include "screen/paint.h"
#include "screen/weigh.h"

namespace tutor {

namespace {

// A change of more bytes than this might reach the terminal in pieces.
constexpr size_t LARGE_CHANGE = 512;

// The state of a terminal that is to leave out the frame's row `left_out`:
// each terminal row keeps what it shows, now as the frame row it stands for.
// The row left out is taken as shown.
void leave_out(TermState& st, const Frame& frame) {
  if (st.left_out == frame.left_out) return;
  if (st.contents_known) {
    std::array<uint16_t, FRAME_CELLS> cells;
    uint32_t unknown = 0;
    for (int r = 0; r < FRAME_ROWS; r++) {
      auto to = cells.begin() + r * FRAME_COLS;
      int before = r - (frame.left_out >= 0 && r > frame.left_out ? 1 : 0);
      if (st.left_out >= 0 && before >= st.left_out) before++;
      if (r == frame.left_out) {
        std::copy_n(frame.cells.begin() + r * FRAME_COLS, FRAME_COLS, to);
      } else if (before < FRAME_ROWS) {
        std::copy_n(st.cells.begin() + before * FRAME_COLS, FRAME_COLS, to);
        unknown |= (st.unknown_rows >> before & 1) << r;
      } else {
        unknown |= 1u << r;
      }
    }
    st.cells = cells;
    st.unknown_rows = unknown;
  }
  st.left_out = frame.left_out;
}

// Draws a change on a terminal whose cells are known, the way chosen.
void draw_way(Painter& p, const Way& way) {
  switch (way.kind) {
    case Way::SCROLL:
      p.scroll_band(way.scroll);
      p.draw_rows(way.rows);
      break;
    case Way::CELLS: p.draw_rows(way.rows); break;
    case Way::CLEAR: p.draw_cleared(true, way.blank_attr); break;
  }
}

// Draws the frame on a terminal whose cells are not known (at the start,
// after a resize): a clear, in the rendition of the frame's most frequent
// blank where the clear shows it.
void draw_unknown(Painter& p, const DrawCaps& caps, const Frame& frame) {
  Blanks blanks = weigh_blanks(p, frame);
  bool in_blank =
      covers_terminal(p.st) && !caps.clear.empty() && p.erase_keeps(caps.renditions[blanks.attr]);
  p.draw_cleared(in_blank, blanks.attr);
}

}  // namespace

// The cursor at the end of a change, as the frame has it.
bool Painter::cursor_wanted() const {
  return frame_->cursor_visible && frame_->cursor_row >= 0 && frame_->cursor_row < FRAME_ROWS &&
         frame_->cursor_col >= 0 && frame_->cursor_col < FRAME_COLS;
}

int Painter::shape_wanted() const {
  if (caps_->cursor_block.empty() || !cursor_wanted()) return st.cursor_shape;
  return frame_->cursor_block ? CURSOR_SHAPE_BLOCK : CURSOR_SHAPE_UNDERLINE;
}

void Painter::show_cursor() {
  if (cursor_wanted()) {
    move_to(frame_->cursor_row, frame_->cursor_col);
    // The shape after cnorm, which may set the blinking off (xterm's does).
    if (!st.cursor_shown) {
      out += caps_->cnorm;
      st.cursor_shape = CURSOR_SHAPE_UNKNOWN;
    }
    st.cursor_shown = true;
    int shape = shape_wanted();
    if (shape != st.cursor_shape) {
      out += shape == CURSOR_SHAPE_BLOCK ? caps_->cursor_block : caps_->cursor_underline;
      st.cursor_shape = shape;
    }
  } else if (st.cursor_shown && !caps_->civis.empty()) {
    out += caps_->civis;
    st.cursor_shown = false;
  }
}

std::string new_frame(TermState& state, const Frame& frame, const DrawCaps& caps,
                      const ScrollRecord& scrolled) {
  bool contents_known = state.contents_known;
  Painter p(caps, frame, state);
  if (state.left_out != frame.left_out) leave_out(state, frame);
  const TermState& now = state;
  uint32_t differ = ALL_ROWS;
  bool dirty = !now.contents_known || changed_rows(p, now, frame, differ);
  bool cursor_moves = p.cursor_wanted() ? (!now.cursor_shown || !now.cursor_known ||
                                           now.cur_row != p.term_row(frame.cursor_row) ||
                                           now.cur_col != now.origin_col + frame.cursor_col ||
                                           p.shape_wanted() != now.cursor_shape)
                                        : now.cursor_shown && !caps.civis.empty();
  if (!dirty) {
    // Cells that changed but look the same: the state holds the frame's.
    state.cells = frame.cells;
    if (!cursor_moves) return {};
  }
  // Room for a change of some rows, made once.
  p.out.reserve(LARGE_CHANGE);
  p.out = caps.sync_begin;
  // Line feeds move the cursor only where the scrolling region is known.
  if (p.st.region_top < 0) p.reset_region(true);
  if (!contents_known) {
    draw_unknown(p, caps, frame);
    p.st.contents_known = true;
  } else if (dirty) {
    draw_way(p, choose_way(p, caps, frame, scrolled, differ));
  }
  // A large change might reach the terminal in more than one read; the
  // cursor is hidden while it is drawn, so that it is never seen wandering.
  // The synchronized update, where there is one, shows the change at once.
  if (dirty && p.st.cursor_shown && !caps.civis.empty() && caps.sync_begin.empty() &&
      p.out.size() > LARGE_CHANGE) {
    p.out.insert(0, caps.civis);
    p.st.cursor_shown = false;
  }
  p.show_cursor();
  p.out += caps.sync_end;
  return std::move(p.out);
}

int row_to_leave_out(const Frame& frame, int before, int band_top, int band_bottom) {
  auto may_go = [&](int row) {
    if (row < 0 || row >= FRAME_ROWS || (row >= band_top && row <= band_bottom)) return false;
    if (frame.cursor_visible && frame.cursor_row == row && frame.cursor_col >= 0 &&
        frame.cursor_col < FRAME_COLS)
      return false;
    auto cells = frame.cells.begin() + row * FRAME_COLS;
    return std::all_of(cells, cells + FRAME_COLS, is_blank_cell);
  };
  if (may_go(before)) return before;
  for (int row = 0; row < FRAME_ROWS; row++)
    if (may_go(row)) return row;
  // A row of the band rather than none (the band may be a page's gone by).
  if (band_top <= band_bottom) return row_to_leave_out(frame, before, 0, -1);
  return -1;
}

void FrameMaker::make(Frame& frame, const VideoMemory& memory, int rows, int before) {
  frame_from_video(frame, memory);
  const ScrollRecord& scrolled = memory.scrolled;
  if (scrolled.lines > 0) {
    band_top_ = scrolled.top;
    band_bottom_ = scrolled.bottom;
  }
  if (rows == FRAME_ROWS - 1)
    frame.left_out = row_to_leave_out(frame, before, band_top_, band_bottom_);
  else
    frame.left_out = -1;
}

Drawn reset_terminal(const TermState& last, const DrawCaps& caps) {
  Frame none;
  TermState st = last;
  Painter p(caps, none, st);
  p.st.rendition_known = false;
  p.set_rendition(Rendition{});
  p.reset_region(true);
  return {std::move(p.out), st};
}

Drawn draw_notice(const TermState& last, const DrawCaps& caps, const std::string* lines,
                  int count) {
  Frame none;
  TermState st = last;
  Painter p(caps, none, st);
  p.set_rendition(Rendition{});
  p.reset_region(false);
  p.append(caps.clear);
  for (int i = 0; i < count && i < p.st.rows; i++) {
    p.append(caps.params->expand(CapParams::CUP, i, 0));
    p.append(lines[i].substr(0, static_cast<size_t>(p.st.cols > 1 ? p.st.cols - 1 : 1)));
  }
  if (p.st.cursor_shown) p.append(caps.cnorm);
  p.st.cursor_known = false;
  p.st.contents_known = false;
  p.st.unknown_rows = ALL_ROWS;
  return {std::move(p.out), st};
}

}  // namespace tutor
