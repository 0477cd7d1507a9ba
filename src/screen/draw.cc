// The screen drawing: chooses among a scroll, the changed cells and a clear, the way of fewest
// bytes.
#include "screen/draw.h"

#include <algorithm>
#include <bit>

#include "screen/paint.h"
#include "screen/weigh.h"

namespace tutor {

namespace {

// A change of more bytes than this might reach the terminal in pieces.
constexpr size_t LARGE_CHANGE = 512;
constexpr int QUARTER = FRAME_CELLS / 4;

// The frame fills the terminal: a clear erases nothing beside it.
bool covers_terminal(const TermState& st) {
  int rows = FRAME_ROWS - (st.left_out >= 0 ? 1 : 0);
  return st.origin_row == 0 && st.origin_col == 0 && st.rows == rows && st.cols == FRAME_COLS;
}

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

// The scrolls worth trying: the one the hint tells of, and the same shift of
// the scrolling region already set, which may save setting another.
int scroll_ways(const Painter& p, const DrawCaps& caps, const ScrollRecord& hint,
                ScrollRecord ways[2]) {
  bool by_region = caps.has_csr && !caps.ind.empty() && !caps.ri.empty();
  bool by_lines = !caps.il1.empty() && !caps.dl1.empty();
  if (!by_region && !by_lines) return 0;
  if (hint.lines <= 0 || hint.top < 0 || hint.bottom >= FRAME_ROWS ||
      hint.lines > hint.bottom - hint.top)
    return 0;
  // The rows the terminal leaves out move with no scroll of it.
  auto holds_left_out = [&](int top, int bottom) {
    return p.st.left_out >= top && p.st.left_out <= bottom;
  };
  if (holds_left_out(hint.top, hint.bottom)) return 0;
  int count = 0;
  ways[count++] = hint;
  int top = p.frame_row(p.st.region_top);
  int bottom = p.frame_row(p.st.region_bottom);
  if (by_region && p.st.region_top >= 0 && top >= 0 && bottom >= 0 &&
      bottom - top + 1 > hint.lines && (top != hint.top || bottom != hint.bottom) &&
      !holds_left_out(top, bottom) && p.term_row(bottom) == p.st.region_bottom)
    ways[count++] = {hint.up, top, bottom, hint.lines};
  return count;
}

// Draws a change on a terminal whose cells are known, the way of three that
// is weighed the cheapest: a scroll and then the cells still changed, the
// changed cells alone, a clear and the whole frame. Each is weighed by the
// cells it leaves to draw, without drawing it; a way is left unweighed where
// each cell it must write already costs as much as the best found. A scroll
// mends no single changed row without spoiling another; a clear pays only
// where much of the frame changes.
void draw_change(Painter& p, const Frame& frame, const DrawCaps& caps, const ScrollRecord& hint,
                 uint32_t differ) {
  constexpr int NO_LIMIT = 1 << 30;
  const TermState& last = p.st;
  auto last_row = [&](int r) -> const uint16_t* {
    return p.known(r) ? last.cells.data() + r * FRAME_COLS : nullptr;
  };
  enum Way { SCROLL, CELLS, CLEAR };
  Way best = CELLS;
  int best_bytes = 0;
  bool found = false;
  ScrollRecord scroll;
  uint8_t blank_attr = 0;
  uint32_t rows = 0;  // those the way found best leaves to draw
  auto beaten = [&](int at_least) { return found && at_least >= best_bytes; };
  auto keep = [&](Way way, int bytes, uint32_t to_draw) {
    if (found && bytes >= best_bytes) return false;
    best = way;
    best_bytes = bytes;
    found = true;
    rows = to_draw;
    return true;
  };

  // A scroll: the rows of the band shifted, those that come in blank in the
  // fill where the terminal's erase shows it, not known otherwise.
  ScrollRecord ways[2];
  int scrolls = std::popcount(differ) >= 2 ? scroll_ways(p, caps, hint, ways) : 0;
  for (int i = 0; i < scrolls; i++) {
    const ScrollRecord& s = ways[i];
    int first_new = s.up ? s.bottom - s.lines + 1 : s.top;
    std::array<uint16_t, FRAME_COLS> fill;
    fill.fill(frame.cells[first_new * FRAME_COLS + FRAME_COLS - 1]);
    bool fill_known = is_blank(fill[0]) && p.erase_keeps(p.rendition_of(fill[0])) &&
                      last.origin_col == 0 && last.cols == FRAME_COLS;
    // A last cell not known, lifted with its row, leaves that row not known.
    int lifted = last.last_cell_unknown && p.term_row(s.bottom) == last.rows - 1 ? s.bottom : -1;
    auto shifted = [&](int r) -> const uint16_t* {
      if (r < s.top || r > s.bottom) return last_row(r);
      int from = s.up ? r + s.lines : r - s.lines;
      if (from >= s.top && from <= s.bottom) return from == lifted ? nullptr : last_row(from);
      return fill_known ? fill.data() : nullptr;
    };
    uint32_t band = ((1u << (s.bottom - s.top + 1)) - 1) << s.top;
    uint32_t to_draw = 0;
    int bytes = scroll_bytes(p, caps, s);
    bytes += frame_bytes(p, caps, frame, shifted, ~differ & ~band,
                         found ? best_bytes - bytes : NO_LIMIT, to_draw);
    if (keep(SCROLL, bytes, to_draw)) scroll = s;
  }

  uint32_t to_draw = 0;
  int cells_bytes =
      frame_bytes(p, caps, frame, last_row, ~differ, found ? best_bytes : NO_LIMIT, to_draw);
  keep(CELLS, cells_bytes, to_draw);

  // A clear leaves at least every cell that is not blank to draw, and is
  // weighed only where a quarter of the frame changed.
  if (covers_terminal(last) && !caps.clear.empty()) {
    int marks = 0;
    for (int r = 0; r < FRAME_ROWS && !beaten(marks); r++)
      for (int c = r * FRAME_COLS; c < (r + 1) * FRAME_COLS; c++)
        marks += is_blank(frame.cells[c]) ? 0 : 1;
    if (!beaten(marks) && changed_cells(p, last, frame, QUARTER + 1) > QUARTER) {
      Blanks blanks = weigh_blanks(p, frame);
      if (p.erase_keeps(caps.renditions[blanks.attr]) && !beaten(blanks.to_draw)) {
        std::array<uint16_t, FRAME_COLS> cleared;
        cleared.fill(static_cast<uint16_t>(' ' | blanks.attr << 8));
        int bytes =
            static_cast<int>(caps.clear.size()) +
            frame_bytes(
                p, caps, frame, [&](int) { return cleared.data(); }, 0, best_bytes, to_draw);
        if (keep(CLEAR, bytes, ALL_ROWS)) blank_attr = blanks.attr;
      }
    }
  }

  switch (best) {
    case SCROLL:
      p.scroll_band(scroll);
      p.draw_rows(rows);
      break;
    case CELLS: p.draw_rows(rows); break;
    case CLEAR: p.draw_cleared(true, blank_attr); break;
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
                      const ScrollRecord& hint) {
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
    draw_change(p, frame, caps, hint, differ);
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
    return std::all_of(cells, cells + FRAME_COLS, is_blank);
  };
  if (may_go(before)) return before;
  for (int row = 0; row < FRAME_ROWS; row++)
    if (may_go(row)) return row;
  // A row of the band rather than none (the band may be a page's gone by).
  if (band_top <= band_bottom) return row_to_leave_out(frame, before, 0, -1);
  return -1;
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
