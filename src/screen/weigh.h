// The weighing of the drawing's ways: about the bytes each would send, found without drawing it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "screen/paint.h"

namespace tutor {

// What a move of the cursor to a cell elsewhere costs, about.
constexpr int MOVE_BYTES = 6;

// The row's cells are those of the frame, the common case of a row left alone.
bool same_row(const TermState& last, const Frame& frame, int row);
// How many cells look different in the frame, counted as far as `limit`.
int changed_cells(const Painter& p, const TermState& last, const Frame& frame, int limit);
// Whether any row looks different in the frame; `differ` gets a bit for
// each row whose cells are not the frame's.
bool changed_rows(const Painter& p, const TermState& last, const Frame& frame, uint32_t& differ);

// The blank attribute most of the frame shows, which a clear leaves where it
// can, and how many cells a clear in it leaves to draw.
struct Blanks {
  uint8_t attr = 0;
  int to_draw = 0;
};

Blanks weigh_blanks(const Painter& p, const Frame& frame);

// About the bytes draw_row sends to take a row from `shown` (null: not
// known) to `want`: each changed cell's glyph, the gaps of up to three cells
// between them that it writes again, a move before each stretch, and the
// blanks at the row's end as one erase where it uses one. Counted as far as
// `limit`.
int row_bytes(const Painter& p, const DrawCaps& caps, const uint16_t* shown, const uint16_t* want,
              int limit);

// About the bytes of the rows of the frame, row r drawn over `shown(r)`
// (null: not known), counted as far as `limit`; the rows in `same` are known
// to hold the frame's cells already. `to_draw` gets the rows that do not.
template <typename Shown>
int frame_bytes(const Painter& p, const DrawCaps& caps, const Frame& frame, Shown shown,
                uint32_t same, int limit, uint32_t& to_draw) {
  int bytes = 0;
  to_draw = 0;
  for (int r = 0; r < FRAME_ROWS && bytes < limit; r++) {
    if ((same >> r & 1) != 0) continue;
    const uint16_t* want = frame.cells.data() + r * FRAME_COLS;
    const uint16_t* was = shown(r);
    if (was != nullptr && std::equal(was, was + FRAME_COLS, want)) continue;
    to_draw |= 1u << r;
    if (r != p.st.left_out) bytes += row_bytes(p, caps, was, want, limit - bytes);
  }
  return bytes;
}

// About the bytes of the scroll itself: the region set, a line feed or
// reverse one for each line (with no region: each line deleted and inserted,
// two moves). The move to the band's edge is the one its new line needs.
int scroll_bytes(const Painter& p, const DrawCaps& caps, const ScrollRecord& s);

// The frame fills the terminal: a clear erases nothing beside it.
bool covers_terminal(const TermState& st);

// One way to draw a change on a terminal whose cells are known, as weighed:
// about the bytes it sends, and the rows it leaves to draw after its scroll
// or clear.
struct Way {
  enum Kind { SCROLL, CELLS, CLEAR };
  Kind kind = CELLS;
  int bytes = 0;
  uint32_t rows = 0;
  ScrollRecord scroll;     // a SCROLL's
  uint8_t blank_attr = 0;  // the blank a CLEAR leaves
};

// The ways, each weighed by the cells it leaves to draw, without drawing it,
// and as far as `limit`: a way that comes to `limit` bytes or more is not
// weighed further. `differ` has a bit for each row whose cells are not the
// frame's.
//
// The scroll `s`, then the cells still changed. The rows it brings in are
// blank in the fill where the terminal's erase shows it, not known otherwise.
Way weigh_scroll(const Painter& p, const DrawCaps& caps, const Frame& frame, const ScrollRecord& s,
                 uint32_t differ, int limit);
// The changed cells alone.
Way weigh_cells(const Painter& p, const DrawCaps& caps, const Frame& frame, uint32_t differ,
                int limit);
// A clear and the whole frame; none where the terminal cannot clear the frame
// alone, its erase would not show the frame's blanks, less than a quarter of
// the frame changed, or the cells a clear leaves to draw already reach
// `limit`.
std::optional<Way> weigh_clear(const Painter& p, const DrawCaps& caps, const Frame& frame,
                               int limit);

// The scrolls worth trying (at most two, into `ways`): the one the hint tells
// of, and the same shift of the scrolling region already set, which may save
// setting another.
int scroll_ways(const Painter& p, const DrawCaps& caps, const ScrollRecord& hint,
                ScrollRecord ways[2]);

// The way of fewest bytes: a scroll mends no single changed row without
// spoiling another; a clear pays only where much of the frame changes.
Way choose_way(const Painter& p, const DrawCaps& caps, const Frame& frame, const ScrollRecord& hint,
               uint32_t differ);

}  // namespace tutor
