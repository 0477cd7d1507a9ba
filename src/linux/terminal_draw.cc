// The screen drawing: chooses among a scroll, the changed cells and a clear, the way of fewest
// bytes.
#include "linux/terminal_draw.h"

#include <algorithm>

#include "linux/terminal_paint.h"

namespace tutor {

namespace {

// A change of more bytes than this might reach the terminal in pieces.
constexpr size_t LARGE_CHANGE = 512;
constexpr int QUARTER = FRAME_CELLS / 4;

// The row's cells are those of the frame, the common case of a row left alone.
bool same_row(const TermState& last, const Frame& frame, int row) {
  return std::equal(last.cells.begin() + row * FRAME_COLS,
                    last.cells.begin() + (row + 1) * FRAME_COLS,
                    frame.cells.begin() + row * FRAME_COLS);
}

// How many cells look different in the frame, counted as far as `limit`, and
// with `rows` one more for each row after the first that holds one (a move).
int changed_cells(const Painter& p, const TermState& last, const Frame& frame, int limit,
                  bool rows) {
  int n = 0;
  bool first = true;
  for (int r = 0; r < FRAME_ROWS && n < limit; r++) {
    if (same_row(last, frame, r)) continue;
    int in_row = 0;
    for (int c = r * FRAME_COLS; c < (r + 1) * FRAME_COLS; c++)
      in_row += p.looks_same(last.cells[c], frame.cells[c]) ? 0 : 1;
    if (in_row > 0 && rows && !first) n++;
    if (in_row > 0) first = false;
    n += in_row;
  }
  return std::min(n, limit);
}

int changed_rows(const Painter& p, const TermState& last, const Frame& frame) {
  int n = 0;
  for (int r = 0; r < FRAME_ROWS; r++) {
    if (same_row(last, frame, r)) continue;
    for (int c = r * FRAME_COLS; c < (r + 1) * FRAME_COLS; c++) {
      if (!p.looks_same(last.cells[c], frame.cells[c])) {
        n++;
        break;
      }
    }
  }
  return n;
}

// The blank attribute most of the frame shows, which a clear leaves where it
// can, and how many cells a clear in it leaves to draw.
struct Blanks {
  uint8_t attr = 0;
  int to_draw = 0;
};

Blanks weigh_blanks(const Painter& p, const Frame& frame) {
  int counts[256] = {};
  for (uint32_t v : frame.cells)
    if (is_blank(v)) counts[(v >> 8) & 0xFF]++;
  int best = 0;
  for (int a = 1; a < 256; a++)
    if (counts[a] > counts[best]) best = a;
  Blanks b{static_cast<uint8_t>(best), FRAME_CELLS};
  for (int a = 0; a < 256; a++)
    if (p.blank_look(a) == p.blank_look(best)) b.to_draw -= counts[a];
  return b;
}

// The scrolls worth trying: the one the hint tells of, and the same shift of
// the scrolling region already set, which may save setting another.
int scroll_ways(const Painter& p, const DrawCaps& caps, const ScrollHint& hint,
                ScrollHint ways[2]) {
  bool by_region = caps.has_csr && !caps.ind.empty() && !caps.ri.empty();
  bool by_lines = !caps.il1.empty() && !caps.dl1.empty();
  if (!by_region && !by_lines) return 0;
  if (hint.lines <= 0 || hint.top < 0 || hint.bottom >= FRAME_ROWS ||
      hint.lines > hint.bottom - hint.top)
    return 0;
  int count = 0;
  ways[count++] = hint;
  int top = p.st.region_top - p.st.origin_row;
  int bottom = p.st.region_bottom - p.st.origin_row;
  if (by_region && p.st.region_top >= 0 && top >= 0 && bottom < FRAME_ROWS &&
      bottom - top + 1 > hint.lines && (top != hint.top || bottom != hint.bottom))
    ways[count++] = {hint.up, top, bottom, hint.lines};
  return count;
}

// Draws a change on a terminal whose cells are known: the fewest bytes of
// three ways, a scroll and then the cells still changed, the changed cells
// alone, a clear and the whole frame. A way is left untried where each cell
// it must write already costs as much as the best found. A scroll mends no
// single changed row without spoiling another; a clear pays only where much
// of the frame changes.
Painter draw_change(const Painter& start, const Frame& frame, const DrawCaps& caps,
                    const ScrollHint& hint, int rows_changed) {
  const TermState& last = start.st;
  const size_t base = start.out.size();
  Painter best = start;
  size_t best_size = 0;
  bool found = false;
  auto beaten = [&](int at_least) { return found && static_cast<size_t>(at_least) >= best_size; };
  auto keep = [&](Painter&& way) {
    size_t size = way.wire_size(base);
    if (!found || size < best_size) {
      best = std::move(way);
      best_size = size;
      found = true;
    }
  };

  ScrollHint ways[2];
  int scrolls = rows_changed >= 2 ? scroll_ways(start, caps, hint, ways) : 0;
  for (int i = 0; i < scrolls; i++) {
    Painter way = start;
    way.scroll_band(ways[i]);
    way.draw_rows();
    keep(std::move(way));
  }

  // Each changed cell takes a byte at least, and so does the move to each
  // row after the first that holds one.
  if (!beaten(found ? changed_cells(start, last, frame, static_cast<int>(best_size), true) : 0)) {
    Painter way = start;
    way.draw_rows();
    keep(std::move(way));
  }

  // A clear leaves at least every cell that is not blank to draw, and is
  // weighed only where a quarter of the frame changed.
  bool whole_terminal = last.origin_row == 0 && last.origin_col == 0 && last.rows == FRAME_ROWS &&
                        last.cols == FRAME_COLS;
  if (whole_terminal && !caps.clear.empty()) {
    int marks = 0;
    for (int i = 0; i < FRAME_CELLS && !beaten(marks); i++)
      marks += is_blank(frame.cells[i]) ? 0 : 1;
    if (!beaten(marks) && changed_cells(start, last, frame, QUARTER + 1, false) > QUARTER) {
      Blanks blanks = weigh_blanks(start, frame);
      if (start.erase_keeps(caps.renditions[blanks.attr]) && !beaten(blanks.to_draw)) {
        Painter way = start;
        way.draw_cleared(true, blanks.attr);
        keep(std::move(way));
      }
    }
  }
  return best;
}

// Draws the frame on a terminal whose cells are not known (at the start,
// after a resize): a clear, in the rendition of the frame's most frequent
// blank where the clear shows it.
void draw_unknown(Painter& p, const DrawCaps& caps, const Frame& frame) {
  const TermState& st = p.st;
  bool whole_terminal =
      st.origin_row == 0 && st.origin_col == 0 && st.rows == FRAME_ROWS && st.cols == FRAME_COLS;
  Blanks blanks = weigh_blanks(p, frame);
  bool in_blank =
      whole_terminal && !caps.clear.empty() && p.erase_keeps(caps.renditions[blanks.attr]);
  p.draw_cleared(in_blank, blanks.attr);
}

}  // namespace

Drawn new_frame(const TermState& last, const Frame& frame, const DrawCaps& caps,
                const ScrollHint& hint) {
  Painter p(caps, frame, last);
  int rows_changed = last.contents_known ? changed_rows(p, last, frame) : FRAME_ROWS;
  bool dirty = rows_changed > 0;
  bool cursor_moves = p.cursor_wanted() ? (!last.cursor_shown || !last.cursor_known ||
                                           last.cur_row != last.origin_row + frame.cursor_row ||
                                           last.cur_col != last.origin_col + frame.cursor_col)
                                        : last.cursor_shown && !caps.civis.empty();
  if (!dirty) {
    // Cells that changed but look the same: the state holds the frame's.
    p.st.cells = frame.cells;
    if (!cursor_moves) return {std::string(), p.st};
  }
  // Line feeds move the cursor only where the scrolling region is known.
  if (p.st.region_top < 0) p.reset_region(true);
  if (!last.contents_known) {
    draw_unknown(p, caps, frame);
    p.st.contents_known = true;
  } else if (dirty) {
    p = draw_change(p, frame, caps, hint, rows_changed);
  }
  // A large change might reach the terminal in more than one read; the
  // cursor is hidden while it is drawn, so that it is never seen wandering.
  // The synchronized update, where there is one, shows the change at once.
  std::string opening = caps.sync_begin;
  if (dirty && p.st.cursor_shown && !caps.civis.empty() && caps.sync_begin.empty() &&
      p.out.size() > LARGE_CHANGE) {
    opening += caps.civis;
    p.st.cursor_shown = false;
  }
  p.out.insert(0, opening);
  p.show_cursor();
  p.out += caps.sync_end;
  return {std::move(p.out), p.st};
}

Drawn reset_terminal(const TermState& last, const DrawCaps& caps) {
  Frame none;
  Painter p(caps, none, last);
  p.st.rendition_known = false;
  p.set_rendition(Rendition{});
  p.reset_region(true);
  return {std::move(p.out), p.st};
}

Drawn draw_notice(const TermState& last, const DrawCaps& caps, const std::string* lines,
                  int count) {
  Frame none;
  Painter p(caps, none, last);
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
  p.st.cells.fill(CELL_UNKNOWN);
  return {std::move(p.out), p.st};
}

}  // namespace tutor
