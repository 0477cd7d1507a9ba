// The steps the drawing is made of: moves, renditions, a row's cells, a scroll, a clear.
//
// A Painter draws one way of showing a frame: it starts from a copy of what
// the terminal shows, appends bytes and keeps the state they leave. The
// drawing tries more than one Painter and keeps the one of fewest bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "screen/draw.h"

namespace tutor {

// A cell that shows nothing but its background: a space or a NUL.
inline bool is_blank_cell(uint16_t cell) {
  uint8_t ch = cell & 0xFF;
  return ch == ' ' || ch == 0;
}

class Painter {
 public:
  // Draws on `state`, which follows what the bytes do.
  Painter(const DrawCaps& caps, const Frame& frame, TermState& state)
      : caps_(&caps), frame_(&frame), st(state) {}

  // An erase (a clear, a clear to the end of the line) leaves blanks that
  // look like blanks drawn in this rendition.
  bool erase_keeps(const Rendition& r) const;
  // The same character in the same rendition, or two blanks on the same
  // background: the colour of a blank's foreground shows nowhere.
  bool looks_same(uint16_t a, uint16_t b) const {
    return a == b || (is_blank_cell(a) && is_blank_cell(b) && blanks_look_same(a, b));
  }
  // The column after the last cell of `want` that does not look as in
  // `shown` (null: not known); 0 where each looks the same.
  int changed_end(const uint16_t* shown, const uint16_t* want) const {
    if (shown == nullptr) return FRAME_COLS;
    int end = FRAME_COLS;
    // Four cells at a time while they are the same: most rows end in blanks.
    while (end >= 4 && std::memcmp(shown + end - 4, want + end - 4, 4 * sizeof(uint16_t)) == 0)
      end -= 4;
    while (end > 0 && looks_same(shown[end - 1], want[end - 1])) end--;
    return end;
  }
  // Where the run of cells at the end of `want` that look like its last one
  // begins.
  int tail_start(const uint16_t* want) const {
    uint16_t last = want[FRAME_COLS - 1];
    const uint16_t four[4] = {last, last, last, last};
    int k = FRAME_COLS - 1;
    while (k >= 4 && std::memcmp(want + k - 4, four, sizeof four) == 0) k -= 4;
    while (k > 0 && looks_same(want[k - 1], last)) k--;
    return k;
  }
  // The cells of the row that the terminal shows are known.
  bool known(int row) const { return (st.unknown_rows >> row & 1) == 0; }
  // The cell looks as it should when its character is written in the
  // current rendition.
  bool fits(uint16_t cell) const {
    if (!st.rendition_known) return false;
    const Rendition& r = rendition_of(cell);
    if (r == st.rendition) return true;
    return is_blank_cell(cell) && r.bg == st.rendition.bg && r.reverse == st.rendition.reverse;
  }
  // What a blank of this attribute shows: its background and reverse.
  int blank_look(int attr) const {
    const Rendition& r = caps_->renditions[attr & 0xFF];
    return (r.bg + 1) * 2 + (r.reverse ? 1 : 0);
  }
  const Rendition& rendition_of(uint16_t cell) const {
    return caps_->renditions[(cell >> 8) & 0xFF];
  }

  // The terminal row that shows a frame row, and the frame row a terminal
  // row shows (-1 where it is outside the frame).
  int term_row(int row) const { return terminal_row(st.origin_row, st.left_out, row); }
  int frame_row(int term_row) const;

  void set_rendition(const Rendition& r);
  void move_to(int row, int col);
  void put_glyph(uint8_t ch) {
    // Most glyphs are one byte: pushed, not appended as a string.
    const std::string& g = glyph(ch);
    if (g.size() == 1)
      out.push_back(g[0]);
    else
      out += g;
    // After the last column the cursor waits to wrap: its place is not sure.
    if (++st.cur_col >= st.cols) st.cursor_known = false;
  }
  // The whole terminal as one scrolling region again (`always`: even where
  // it is known to be).
  void reset_region(bool always);
  void clear_whole(const Rendition& r);
  void scroll_band(const ScrollRecord& s);
  // Draws the cells of the row that do not look as in the frame.
  void draw_row(int row);
  void draw_rows(uint32_t rows = ALL_ROWS);  // those with a bit set
  // Clears the terminal and draws the frame: in the rendition of the blank
  // `blank_attr` where the clear shows it (`in_blank`), or in the default
  // rendition with every cell drawn.
  void draw_cleared(bool in_blank, uint8_t blank_attr);
  // The cursor placed and shown, or hidden, as the frame has it.
  void show_cursor();
  bool cursor_wanted() const;
  // The shape the cursor is to have: that of the frame where the terminal
  // can set it and the cursor shows, else the one it has.
  int shape_wanted() const;
  // What the bytes from `from` on come to on their way to the terminal.
  size_t wire_size(size_t from = 0) const { return wire_size_of(out, from); }
  size_t wire_size_of(const std::string& bytes, size_t from = 0) const;

  void append(const std::string& bytes) { out += bytes; }

 private:
  bool blanks_look_same(uint16_t a, uint16_t b) const {
    return is_blank_cell(a) && is_blank_cell(b) && blank_look(a >> 8) == blank_look(b >> 8);
  }
  std::string motion(int row, int col) const;
  bool along_row(int row, int from_col, int to_col, std::string* bytes) const;
  bool may_descend(int from_row, int to_row) const;
  uint16_t* shown_row(int row) {
    return st.cells.data() + static_cast<ptrdiff_t>(row) * FRAME_COLS;
  }
  const uint16_t* shown_row(int row) const {
    return st.cells.data() + static_cast<ptrdiff_t>(row) * FRAME_COLS;
  }
  const uint16_t* wanted_row(int row) const {
    return frame_->cells.data() + static_cast<ptrdiff_t>(row) * FRAME_COLS;
  }
  const std::string& glyph(uint8_t ch) const { return caps_->glyphs[ch]; }
  // Writes the changed cells from `col` on that the rendition set for the
  // first of them shows, and the gaps between them where that is cheapest;
  // returns the column after them.
  int draw_run(int row, int col, int end_col);
  void draw_last_cell(int row, bool row_known);
  // Writes `count` more copies of the cell just written, by repetition where
  // that is shorter.
  void repeat(int row, int col, int count);

  const DrawCaps* caps_;
  const Frame* frame_;

 public:
  TermState& st;
  std::string out;
};

}  // namespace tutor
