// The weighing of the drawing's ways: the cells each leaves to draw, its moves and erases.
#include "screen/weigh.h"

#include <bit>
#include <cstring>

namespace tutor {

namespace {

// Estimates in bytes what each way of showing a frame would cost and picks the cheapest: up to two
// scrolls, the changed cells alone, or a clear. choose_way passes the best cost so far to each
// weigher as its limit, and a weigher may stop once it reaches that, so a cost at or over the
// limit means only "no better". Nothing is drawn here: the Painter is const and serves to compare
// looks and to tell what the terminal shows.
constexpr int NO_LIMIT = 1 << 30;
// A clear is weighed only when more cells than this look changed: 500 in a frame of 80 x 25.
constexpr int QUARTER = FRAME_CELLS / 4;

}  // namespace

bool same_row(const TermState& last, const Frame& frame, int row) {
  if ((last.unknown_rows >> row & 1) != 0) return false;
  const uint16_t* a = last.cells.data() + row * FRAME_COLS;
  const uint16_t* b = frame.cells.data() + row * FRAME_COLS;
  // A row that changed most often shows it in its first cells, an indent and
  // a word: those are compared before the whole row.
  constexpr size_t FIRST = 16;
  // FIRST counts bytes and the pointers count cells of two bytes: the first 8 cells, then the rest
  // from cell 8 on. The match is exact, so blanks that merely look alike make a row differ.
  return std::memcmp(a, b, FIRST) == 0 &&
         std::memcmp(a + FIRST / 2, b + FIRST / 2, sizeof(uint16_t) * FRAME_COLS - FIRST) == 0;
}

int changed_cells(const Painter& p, const TermState& last, const Frame& frame, int limit) {
  int n = 0;
  for (int r = 0; r < FRAME_ROWS && n < limit; r++) {
    if (same_row(last, frame, r)) continue;
    if (!p.known(r)) n += FRAME_COLS;
    for (int c = r * FRAME_COLS; p.known(r) && c < (r + 1) * FRAME_COLS && n < limit; c++)
      n += p.looks_same(last.cells[c], frame.cells[c]) ? 0 : 1;
  }
  // An unknown row adds all its cells at once and can overshoot the limit.
  return std::min(n, limit);
}

// `differ` gets each row whose cells are not identical, while the result tells whether any of them
// would look different. Blanks that changed only their foreground set a bit but do not make it
// true. The mask is completed even after the answer is known.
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
  for (uint16_t v : frame.cells) counts[v >> 8] += is_blank_cell(v) ? 1 : 0;
  int best = 0;
  for (int a = 1; a < 256; a++)
    if (counts[a] > counts[best]) best = a;
  Blanks b{static_cast<uint8_t>(best), FRAME_CELLS};
  // Attributes that differ only in what a blank does not show are covered by the same clear. Of
  // 2000 cells, 1500 blanks of the best attribute and 100 of another with its look leave 400 to
  // draw.
  int look = p.blank_look(best);
  for (int a = 0; a < 256; a++)
    if (counts[a] > 0 && p.blank_look(a) == look) b.to_draw -= counts[a];
  return b;
}

int row_bytes(const Painter& p, const DrawCaps& caps, const uint16_t* shown, const uint16_t* want,
              int limit) {
  auto same = [&](int c) { return shown != nullptr && p.looks_same(shown[c], want[c]); };
  // From `end` on, every cell looks as it should.
  int end = p.changed_end(shown, want);
  int erase_from = FRAME_COLS;
  uint16_t last = want[FRAME_COLS - 1];
  // The erase runs to the terminal's right edge, so the frame must end there too, or cells beside
  // it would be wiped.
  if (!caps.el.empty() && p.st.origin_col + FRAME_COLS == p.st.cols && is_blank_cell(last) &&
      p.erase_keeps(p.rendition_of(last))) {
    int k = p.tail_start(want);
    int differs = 0;
    // Three differing cells are enough to choose the erase, so the count stops there; with fewer,
    // the tail is priced cell by cell.
    for (int c = k; c < end && differs < 3; c++) differs += same(c) ? 0 : 1;
    if (differs >= 3) erase_from = k;
  }
  int bytes = 0;
  // Far enough to the left that the first changed cell, even in column 0, is charged a move.
  int prev = -FRAME_COLS;
  for (int c = 0; c < std::min(erase_from, end) && bytes < limit; c++) {
    if (same(c)) continue;
    int gap = c - prev - 1;
    // A gap of up to 3 cells is priced as written over, one byte a cell; a longer one as a move.
    // Changes in columns 10 and 13 cost a move, two glyphs and 2 bytes for the gap.
    bytes += (gap > 3 ? MOVE_BYTES : gap) + static_cast<int>(caps.glyphs[want[c] & 0xFF].size());
    prev = c;
  }
  if (erase_from < FRAME_COLS)
    bytes += static_cast<int>(caps.el.size()) + (prev == erase_from - 1 ? 0 : MOVE_BYTES);
  return bytes;
}

// Without a usable region each line takes a delete and an insert, each with its own move. That
// branch relies on scroll_ways having checked that il1 and dl1 exist.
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

// A clear wipes the whole terminal, so nothing but the frame may be on it. A frame row left out
// makes the terminal one row shorter.
bool covers_terminal(const TermState& st) {
  int rows = FRAME_ROWS - (st.left_out >= 0 ? 1 : 0);
  return st.origin_row == 0 && st.origin_col == 0 && st.rows == rows && st.cols == FRAME_COLS;
}

Way weigh_scroll(const Painter& p, const DrawCaps& caps, const Frame& frame, const ScrollRecord& s,
                 uint32_t differ, int limit) {
  const TermState& last = p.st;
  // An upward scroll of rows 2 to 10 by 2 lines opens rows 9 and 10, so this is 9; a downward one
  // opens rows from the top.
  int first_new = s.up ? s.bottom - s.lines + 1 : s.top;
  std::array<uint16_t, FRAME_COLS> fill;
  fill.fill(frame.cells[first_new * FRAME_COLS + FRAME_COLS - 1]);
  bool fill_known = is_blank_cell(fill[0]) && p.erase_keeps(p.rendition_of(fill[0])) &&
                    last.origin_col == 0 && last.cols == FRAME_COLS;
  // A last cell not known, lifted with its row, leaves that row not known.
  int lifted = last.last_cell_unknown && p.term_row(s.bottom) == last.rows - 1 ? s.bottom : -1;
  // What row r would show after the scroll, or null where that is not known. Scrolling rows 2 to
  // 10 up by 1, row 4 shows the old row 5, and row 10, whose source lies outside the band, shows
  // the fill.
  auto shifted = [&](int r) -> const uint16_t* {
    if (r >= s.top && r <= s.bottom) {
      int from = s.up ? r + s.lines : r - s.lines;
      if (from < s.top || from > s.bottom) return fill_known ? fill.data() : nullptr;
      if (from == lifted) return nullptr;
      r = from;
    }
    return p.known(r) ? last.cells.data() + r * FRAME_COLS : nullptr;
  };
  // One bit for each row of the band: rows 2 to 4 give 7 << 2, or binary 11100.
  uint32_t band = ((1u << (s.bottom - s.top + 1)) - 1) << s.top;
  Way way;
  way.kind = Way::SCROLL;
  way.scroll = s;
  way.bytes = scroll_bytes(p, caps, s);
  // Rows of the band are never passed as unchanged, even if they matched before: the scroll moves
  // them away from where they were right.
  way.bytes += frame_bytes(p, caps, frame, shifted, ~differ & ~band, limit - way.bytes, way.rows);
  return way;
}

Way weigh_cells(const Painter& p, const DrawCaps& caps, const Frame& frame, uint32_t differ,
                int limit) {
  auto shown = [&](int r) -> const uint16_t* {
    return p.known(r) ? p.st.cells.data() + r * FRAME_COLS : nullptr;
  };
  Way way;
  // Each row that looks changed costs a move at least: where those alone
  // reach the limit, as where a scroll brought many rows, the rows are not
  // weighed one by one.
  for (int r = 0; r < FRAME_ROWS && way.bytes < limit; r++) {
    const uint16_t* want = frame.cells.data() + r * FRAME_COLS;
    const uint16_t* was = shown(r);
    if ((differ >> r & 1) != 0 && r != p.st.left_out &&
        (was == nullptr || !std::equal(was, was + FRAME_COLS, want,
                                       [&](uint16_t a, uint16_t b) { return p.looks_same(a, b); })))
      way.bytes += MOVE_BYTES;
  }
  // `rows` is not filled in here, which does no harm: choose_way keeps only a cost under the
  // limit.
  if (way.bytes >= limit) return way;
  // Replaces the lower bound instead of adding to it, or the moves would be counted twice.
  way.bytes = frame_bytes(p, caps, frame, shown, ~differ, limit, way.rows);
  return way;
}

std::optional<Way> weigh_clear(const Painter& p, const DrawCaps& caps, const Frame& frame,
                               int limit) {
  if (!covers_terminal(p.st) || caps.clear.empty()) return std::nullopt;
  // A clear leaves at least every cell that is not blank to draw, and a move
  // to each row that holds one; counted from the bottom, where the rows of
  // commands most often reach the limit at once.
  int least = static_cast<int>(caps.clear.size());
  for (int r = FRAME_ROWS - 1; r >= 0 && least < limit; r--) {
    const uint16_t* row = frame.cells.data() + r * FRAME_COLS;
    int marks = FRAME_COLS;  // counted without a branch, which the compiler can vectorise
    for (int c = 0; c < FRAME_COLS; c++) {
      auto ch = static_cast<uint8_t>(row[c]);
      marks -= static_cast<int>(ch == ' ') | static_cast<int>(ch == 0);
    }
    if (marks > 0 && r != p.st.left_out) least += MOVE_BYTES + marks;
  }
  // Counting to one past the quarter is enough to tell which side of it the total falls on.
  if (least >= limit || changed_cells(p, p.st, frame, QUARTER + 1) <= QUARTER) return std::nullopt;
  Blanks blanks = weigh_blanks(p, frame);
  // Each cell left to draw takes at least a byte, so their number alone can rule the clear out.
  if (!p.erase_keeps(caps.renditions[blanks.attr]) || blanks.to_draw >= limit) return std::nullopt;
  std::array<uint16_t, FRAME_COLS> cleared;
  cleared.fill(static_cast<uint16_t>(' ' | blanks.attr << 8));
  Way way;
  way.kind = Way::CLEAR;
  way.rows = ALL_ROWS;
  way.blank_attr = blanks.attr;
  way.bytes = static_cast<int>(caps.clear.size());
  // Not copied to the way: a clear wipes rows that were already right as well, so its `rows` stays
  // ALL_ROWS.
  uint32_t to_draw = 0;
  way.bytes += frame_bytes(
      p, caps, frame, [&](int) { return cleared.data(); }, 0, limit - way.bytes, to_draw);
  return way;
}

int scroll_ways(const Painter& p, const DrawCaps& caps, const ScrollRecord& hint,
                ScrollRecord ways[2]) {
  bool by_region = caps.has_csr && !caps.ind.empty() && !caps.ri.empty();
  bool by_lines = !caps.il1.empty() && !caps.dl1.empty();
  if (!by_region && !by_lines) return 0;
  // At least one row of the band must survive the scroll: rows 2 to 4 can move by 2 lines at most.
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
  // The second way scrolls the region already set, which saves setting one but may move rows that
  // then need drawing again; its cost decides.
  int top = p.frame_row(p.st.region_top);
  int bottom = p.frame_row(p.st.region_bottom);
  if (by_region && p.st.region_top >= 0 && top >= 0 && bottom >= 0 &&
      bottom - top + 1 > hint.lines && (top != hint.top || bottom != hint.bottom) &&
      !holds_left_out(top, bottom) && p.term_row(bottom) == p.st.region_bottom)
    ways[count++] = {hint.up, top, bottom, hint.lines};
  return count;
}

Way choose_way(const Painter& p, const DrawCaps& caps, const Frame& frame, const ScrollRecord& hint,
               uint32_t differ) {
  std::optional<Way> best;
  auto limit = [&] { return best ? best->bytes : NO_LIMIT; };
  auto keep = [&](const Way& way) {
    // On a tie the earlier way stays: a scroll before the cells, the cells before a clear.
    if (way.bytes < limit()) best = way;
  };
  ScrollRecord ways[2];
  int scrolls = std::popcount(differ) >= 2 ? scroll_ways(p, caps, hint, ways) : 0;
  for (int i = 0; i < scrolls; i++) keep(weigh_scroll(p, caps, frame, ways[i], differ, limit()));
  keep(weigh_cells(p, caps, frame, differ, limit()));
  if (std::optional<Way> clear = weigh_clear(p, caps, frame, limit())) keep(*clear);
  // Set by now: weigh_cells is always tried, and NO_LIMIT is far above what a frame's cells cost.
  return *best;
}

}  // namespace tutor
