// The weighing of the drawing's ways: the cells each leaves to draw, its moves and erases.
#include "screen/weigh.h"

namespace tutor {

bool same_row(const TermState& last, const Frame& frame, int row) {
  if ((last.unknown_rows >> row & 1) != 0) return false;
  return std::equal(last.cells.begin() + row * FRAME_COLS,
                    last.cells.begin() + (row + 1) * FRAME_COLS,
                    frame.cells.begin() + row * FRAME_COLS);
}

int changed_cells(const Painter& p, const TermState& last, const Frame& frame, int limit) {
  int n = 0;
  for (int r = 0; r < FRAME_ROWS && n < limit; r++) {
    if (same_row(last, frame, r)) continue;
    if (!p.known(r)) n += FRAME_COLS;
    for (int c = r * FRAME_COLS; p.known(r) && c < (r + 1) * FRAME_COLS && n < limit; c++)
      n += p.looks_same(last.cells[c], frame.cells[c]) ? 0 : 1;
  }
  return std::min(n, limit);
}

bool changed_rows(const Painter& p, const TermState& last, const Frame& frame, uint32_t& differ) {
  bool looks_changed = false;
  differ = 0;
  for (int r = 0; r < FRAME_ROWS; r++) {
    if (same_row(last, frame, r)) continue;
    differ |= 1u << r;
    for (int c = r * FRAME_COLS; !looks_changed && c < (r + 1) * FRAME_COLS; c++)
      looks_changed = !p.known(r) || !p.looks_same(last.cells[c], frame.cells[c]);
  }
  return looks_changed;
}

Blanks weigh_blanks(const Painter& p, const Frame& frame) {
  int counts[256] = {};
  for (uint16_t v : frame.cells) counts[v >> 8] += is_blank(v) ? 1 : 0;
  int best = 0;
  for (int a = 1; a < 256; a++)
    if (counts[a] > counts[best]) best = a;
  Blanks b{static_cast<uint8_t>(best), FRAME_CELLS};
  int look = p.blank_look(best);
  for (int a = 0; a < 256; a++)
    if (counts[a] > 0 && p.blank_look(a) == look) b.to_draw -= counts[a];
  return b;
}

int row_bytes(const Painter& p, const DrawCaps& caps, const uint16_t* shown, const uint16_t* want,
              int limit) {
  auto same = [&](int c) { return shown != nullptr && p.looks_same(shown[c], want[c]); };
  int erase_from = FRAME_COLS;
  uint16_t last = want[FRAME_COLS - 1];
  if (!caps.el.empty() && p.st.origin_col + FRAME_COLS == p.st.cols && is_blank(last) &&
      p.erase_keeps(p.rendition_of(last))) {
    int k = FRAME_COLS - 1;
    while (k > 0 && p.looks_same(want[k - 1], last)) k--;
    int differs = 0;
    for (int c = k; c < FRAME_COLS && differs < 3; c++) differs += same(c) ? 0 : 1;
    if (differs >= 3) erase_from = k;
  }
  int bytes = 0;
  int prev = -FRAME_COLS;
  for (int c = 0; c < erase_from && bytes < limit; c++) {
    if (same(c)) continue;
    int gap = c - prev - 1;
    bytes += (gap > 3 ? MOVE_BYTES : gap) + static_cast<int>(caps.glyphs[want[c] & 0xFF].size());
    prev = c;
  }
  if (erase_from < FRAME_COLS)
    bytes += static_cast<int>(caps.el.size()) + (prev == erase_from - 1 ? 0 : MOVE_BYTES);
  return bytes;
}

int scroll_bytes(const Painter& p, const DrawCaps& caps, const ScrollRecord& s) {
  constexpr int REGION_BYTES = 8;
  if (!caps.has_csr || caps.ind.empty() || caps.ri.empty())
    return s.lines * (2 * MOVE_BYTES + static_cast<int>(caps.il1.size() + caps.dl1.size()));
  bool region_set =
      p.st.region_top == p.term_row(s.top) && p.st.region_bottom == p.term_row(s.bottom);
  int bytes = (region_set ? 0 : REGION_BYTES) +
              s.lines * static_cast<int>((s.up ? caps.ind : caps.ri).size());
  return caps.auto_margin_trap ? bytes + REGION_BYTES : bytes;
}

}  // namespace tutor
