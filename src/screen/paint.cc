// The drawing's steps: cursor moves, renditions, a row's changed cells, scrolls and clears.
#include "screen/paint.h"

#include <algorithm>
#include <cstring>

namespace tutor {

namespace {

bool printable(uint8_t ch) { return ch >= 0x20 && ch < 0x7F; }

}  // namespace

int Painter::frame_row(int term_row) const {
  int row = term_row - st.origin_row;
  if (st.left_out >= 0 && row >= st.left_out) row++;
  return row >= 0 && row < FRAME_ROWS ? row : -1;
}

bool Painter::erase_keeps(const Rendition& r) const {
  return !r.reverse && (r.bg == -1 || caps_->back_color_erase);
}

void Painter::set_rendition(const Rendition& r) {
  Rendition& now = st.rendition;
  if (st.rendition_known && r == now) return;
  bool reset = !st.rendition_known || (now.bold && !r.bold) || (now.reverse && !r.reverse) ||
               (now.fg != -1 && r.fg == -1) || (now.bg != -1 && r.bg == -1);
  if (reset) {
    out += caps_->sgr0;
    now = Rendition{};
    st.rendition_known = true;
  }
  if (r.bold && !now.bold) out += caps_->bold;
  if (r.reverse && !now.reverse) out += caps_->rev;
  if (r.fg != now.fg) out += caps_->params->expand(CapParams::SETAF, r.fg);
  if (r.bg != now.bg) out += caps_->params->expand(CapParams::SETAB, r.bg);
  now = r;
}

// The bytes that take the cursor along a row of the frame from from_col to
// to_col (to_col > from_col; from_col below 0 stands left of the frame):
// the cells between written again where they are known and in the current
// rendition, or a move to the right. False where neither can be done.
bool Painter::along_row(int row, int from_col, int to_col, std::string* bytes) const {
  std::string by_cap;
  if (caps_->has_cuf) by_cap = caps_->params->expand(CapParams::CUF, to_col - from_col);
  bool by_cells = from_col >= 0 && known(row);
  const uint16_t* cells = shown_row(row);
  size_t cells_size = 0;
  for (int c = from_col; by_cells && c < to_col; c++) {
    cells_size += glyph(cells[c] & 0xFF).size();
    by_cells = fits(cells[c]) && (!caps_->has_cuf || cells_size < by_cap.size());
  }
  if (by_cells) {
    for (int c = from_col; c < to_col; c++) *bytes += glyph(cells[c] & 0xFF);
    return true;
  }
  *bytes += by_cap;
  return caps_->has_cuf;
}

// A line feed moves the cursor down from from_row to to_row without
// scrolling: no bottom margin of a scrolling region lies on the way.
bool Painter::may_descend(int from_row, int to_row) const {
  if (caps_->cud1.empty()) return false;
  if (!caps_->has_csr) return to_row < st.rows;
  if (st.region_top < 0) return false;  // any row might scroll
  return !(st.region_bottom >= from_row && st.region_bottom < to_row);
}

size_t Painter::wire_size_of(const std::string& bytes, size_t from) const {
  size_t size = bytes.size() - from;
  if (caps_->lf_returns)
    size +=
        static_cast<size_t>(std::count(bytes.begin() + static_cast<long>(from), bytes.end(), '\n'));
  return size;
}

// The cheapest bytes that take the cursor to a cell of the frame: an
// absolute move, home, a carriage return and line feeds, a move along the
// row or the cells on the way written again.
std::string Painter::motion(int row, int col) const {
  int tr = term_row(row);
  int tc = st.origin_col + col;
  if (st.cursor_known && st.cur_row == tr && st.cur_col == tc) return {};
  std::string best = caps_->params->expand(CapParams::CUP, tr, tc);
  auto consider = [&](std::string&& bytes) {
    if (wire_size_of(bytes) < wire_size_of(best)) best = std::move(bytes);
  };
  if (tr == 0 && tc == 0 && !caps_->home.empty()) consider(std::string(caps_->home));
  if (!st.cursor_known) return best;
  std::string bytes;
  if (st.cur_row == tr && tc > st.cur_col &&
      along_row(row, st.cur_col - st.origin_col, col, &bytes))
    consider(std::move(bytes));
  // To the start of this row or of one below, and on along it. A line feed
  // that the tty sends as CR LF needs no carriage return before it.
  bool returns = tr > st.cur_row && caps_->lf_returns && caps_->cud1 == "\n";
  if ((!caps_->cr.empty() || returns) && tr >= st.cur_row &&
      (tr == st.cur_row || may_descend(st.cur_row, tr))) {
    bytes.clear();
    if (!returns) bytes += caps_->cr;
    for (int r = st.cur_row; r < tr; r++) bytes += caps_->cud1;
    std::string along;
    if (tc == 0 || along_row(row, -st.origin_col, col, &along)) consider(bytes + along);
  }
  return best;
}

void Painter::move_to(int row, int col) {
  int tr = term_row(row);
  int tc = st.origin_col + col;
  if (st.cursor_known && st.cur_row == tr && st.cur_col == tc) return;
  out += motion(row, col);
  st.cursor_known = true;
  st.cur_row = tr;
  st.cur_col = tc;
}

void Painter::clear_whole(const Rendition& r) {
  set_rendition(r);
  // Without a clear the cells stay as they are, and the cursor where it is.
  if (caps_->clear.empty()) return;
  out += caps_->clear;
  st.last_cell_unknown = false;
  st.cursor_known = true;
  st.cur_row = 0;
  st.cur_col = 0;
}

void Painter::reset_region(bool always) {
  if (!caps_->has_csr || st.rows <= 0) return;
  if (!always && st.region_top == 0 && st.region_bottom == st.rows - 1) return;
  out += caps_->params->expand(CapParams::CSR, 0, st.rows - 1);
  st.region_top = 0;
  st.region_bottom = st.rows - 1;
  st.cursor_known = false;
}

void Painter::scroll_band(const ScrollRecord& s) {
  int t = term_row(s.top);
  int b = term_row(s.bottom);
  // The terminal erases the rows that come in in the current rendition.
  // Where that shows the blanks that fill them, only their text is drawn
  // after; otherwise they are drawn whole. Where the frame stands in a wider
  // terminal, the erase reaches beside it too: it must leave the default.
  int first_new = s.up ? s.bottom - s.lines + 1 : s.top;
  uint16_t fill = wanted_row(first_new)[FRAME_COLS - 1];
  bool full_width = st.origin_col == 0 && st.cols == FRAME_COLS;
  if (!full_width) {
    set_rendition(Rendition{});
  } else if (!is_blank_cell(fill) || !(fits(fill) && erase_keeps(st.rendition))) {
    const Rendition& r = rendition_of(fill);
    set_rendition(is_blank_cell(fill) && erase_keeps(r) ? r : Rendition{});
  }
  bool fill_known = is_blank_cell(fill) && fits(fill) && erase_keeps(st.rendition);

  const std::string& step = s.up ? caps_->ind : caps_->ri;
  if (caps_->has_csr && !step.empty()) {
    // The region stays set for the next scroll; the cursor moves by absolute
    // positions, which the region does not confine.
    if (st.region_top != t || st.region_bottom != b) {
      out += caps_->params->expand(CapParams::CSR, t, b);
      st.region_top = t;
      st.region_bottom = b;
      st.cursor_known = false;
    }
    move_to(s.up ? s.bottom : s.top, 0);
    for (int i = 0; i < s.lines; i++) out += step;
    // A line feed may also return the carriage: the column is sure at 0 only.
    st.cursor_known = st.origin_col == 0;
    // Where writing the last cell wraps at once, that wrap would scroll the
    // region: set the whole terminal back.
    if (caps_->auto_margin_trap) reset_region(false);
  } else {
    for (int i = 0; i < s.lines; i++) {
      out += caps_->params->expand(CapParams::CUP, s.up ? t : b, 0);
      out += caps_->dl1;
      out += caps_->params->expand(CapParams::CUP, s.up ? b : t, 0);
      out += caps_->il1;
    }
    st.cursor_known = false;
  }
  // The rows that stay move with what is known of them; those that come in
  // hold the fill where it is known. A band down to the terminal's last row
  // moves or drops its last cell: one not known makes its row not known.
  int height = s.bottom - s.top + 1;
  int kept = height - s.lines;
  int first_kept = s.up ? s.top : s.top + s.lines;
  std::memmove(shown_row(first_kept), shown_row(s.up ? s.top + s.lines : s.top),
               sizeof(uint16_t) * FRAME_COLS * static_cast<size_t>(kept));
  uint32_t band = ((1u << height) - 1) << s.top;
  if (st.last_cell_unknown && b == st.rows - 1) {
    st.unknown_rows |= 1u << s.bottom;
    st.last_cell_unknown = false;
  }
  uint32_t moved = s.up ? st.unknown_rows >> s.lines : st.unknown_rows << s.lines;
  uint32_t kept_rows = ((1u << kept) - 1) << first_kept;
  st.unknown_rows =
      (st.unknown_rows & ~band) | (moved & kept_rows) | (fill_known ? 0 : band & ~kept_rows);
  if (fill_known) std::fill_n(shown_row(s.up ? s.top + kept : s.top), FRAME_COLS * s.lines, fill);
}

void Painter::repeat(int row, int col, int count) {
  const uint16_t* want = wanted_row(row);
  uint16_t* shown = shown_row(row);
  uint8_t ch = want[col] & 0xFF;
  std::string rep;
  // A repetition that leaves the cursor on the last column sets some
  // emulators waiting to wrap (libvterm): none ends there.
  if (caps_->has_rep && static_cast<size_t>(count) + 1 > caps_->rep_least && printable(ch) &&
      st.cur_col + count < st.cols - 1)
    rep = caps_->params->expand(CapParams::REP, ch, count + 1);
  if (!rep.empty() && rep.size() < static_cast<size_t>(count) + 1) {
    // The repetition writes the character itself first: it replaces the
    // copy just written.
    out.pop_back();
    out += rep;
    st.cur_col += count;
    if (st.cur_col >= st.cols) st.cursor_known = false;
  } else {
    for (int i = 0; i < count; i++) put_glyph(ch);
  }
  for (int i = 1; i <= count; i++) shown[col + i] = want[col + i];
}

int Painter::draw_run(int row, int col, int end_col) {
  const uint16_t* want = wanted_row(row);
  uint16_t* shown = shown_row(row);
  bool row_known = known(row);
  move_to(row, col);
  // A blank that the current rendition already shows right costs no change.
  if (!fits(want[col])) set_rendition(rendition_of(want[col]));
  // The changed cells that follow and look right in this rendition go out
  // with it, and so do gaps of up to three cells already right in it:
  // writing them is no dearer than any move over them.
  int end = col;
  int in_force = -1;  // an attribute seen to show as the rendition in force
  // Most often: a changed character in the attribute in force, not repeated
  // by the next cell; and between two of them a space already shown, which
  // costs no more written again than a move over it.
  auto plain_change = [&](int c) {
    uint16_t w = want[c];
    return w >> 8 == in_force && !is_blank_cell(w) && (!row_known || shown[c] != w) &&
           (c + 1 == end_col || want[c + 1] != w);
  };
  auto space_between = [&](int c) {
    return row_known && want[c] == (' ' | in_force << 8) && shown[c] == want[c] &&
           c + 1 < end_col && plain_change(c + 1);
  };
  while (end < end_col) {
    if (plain_change(end)) {
      int from = end;
      do {
        const std::string& g = glyph(want[end] & 0xFF);
        if (g.size() == 1) {
          out.push_back(g[0]);
        } else {
          out += g;
        }
        shown[end] = want[end];
        end++;
      } while (end < end_col && (plain_change(end) || space_between(end)));
      // After the last column the cursor waits to wrap: its place is not sure.
      st.cur_col += end - from;
      if (st.cur_col >= st.cols) st.cursor_known = false;
      continue;
    }
    uint16_t w = want[end];
    if (row_known && looks_same(shown[end], w)) {
      int next = end;
      while (next < end_col && next - end < 3 && looks_same(shown[next], want[next])) next++;
      if (next - end >= 3 || next >= end_col) break;
      bool plain = true;
      for (int g = end; g < next && plain; g++)
        plain = printable(shown[g] & 0xFF) && (shown[g] >> 8 == in_force || fits(shown[g]));
      if (!plain) break;
      for (; end < next; end++) {
        put_glyph(shown[end] & 0xFF);
        shown[end] = want[end];
      }
      continue;
    }
    // Only what this rendition shows right: a blank that fits it says
    // nothing of the cells after it.
    if (w >> 8 != in_force) {
      if (!fits(w)) break;
      if (rendition_of(w) == st.rendition) in_force = w >> 8;
    }
    put_glyph(w & 0xFF);
    shown[end] = w;
    // The same cell again, as far as the last of them still to change.
    int same = end + 1;
    int last_changed = end;
    while (same < end_col && want[same] == w) {
      if (!row_known || !looks_same(shown[same], w)) last_changed = same;
      same++;
    }
    if (last_changed > end) repeat(row, end, last_changed - end);
    end = last_changed + 1;
  }
  return end;
}

void Painter::draw_row(int row) {
  const uint16_t* want = wanted_row(row);
  uint16_t* shown = shown_row(row);
  bool row_known = known(row);
  if (row_known && std::equal(shown, shown + FRAME_COLS, want)) return;
  // The row the terminal does not show is taken as shown.
  if (row == st.left_out) {
    std::copy(want, want + FRAME_COLS, shown);
    st.unknown_rows &= ~(1u << row);
    return;
  }
  bool right_edge = st.origin_col + FRAME_COLS == st.cols;
  bool bottom_right = term_row(row) == st.rows - 1 && right_edge;

  // A run of blanks at the end of the row goes out as one erase where that
  // looks the same, the frame reaches the terminal's right edge and the
  // erase replaces more cells than its own length.
  // From `changed` on, every cell looks as it should.
  int changed = changed_end(row_known ? shown : nullptr, want);
  int erase_from = FRAME_COLS;
  uint16_t last = want[FRAME_COLS - 1];
  if (!caps_->el.empty() && right_edge && is_blank_cell(last)) {
    int k = tail_start(want);
    int differs = 0;
    for (int c = k; c < changed && differs < 3; c++)
      differs += row_known && looks_same(shown[c], want[c]) ? 0 : 1;
    if (differs >= 3 && erase_keeps(rendition_of(last))) erase_from = k;
  }

  // Writing there would scroll the whole terminal: that cell is drawn apart.
  int writable = bottom_right && caps_->auto_margin_trap ? FRAME_COLS - 1 : FRAME_COLS;
  int end_col = std::min(erase_from, writable);
  if (changed < end_col) std::copy(want + changed, want + end_col, shown + changed);
  for (int c = 0; c < std::min(changed, end_col);) {
    if (row_known && looks_same(shown[c], want[c])) {
      shown[c] = want[c];
      c++;
      continue;
    }
    c = draw_run(row, c, end_col);
  }
  if (end_col == writable && writable < FRAME_COLS) draw_last_cell(row, row_known);
  if (erase_from < FRAME_COLS) {
    move_to(row, erase_from);
    if (!(fits(last) && erase_keeps(st.rendition))) set_rendition(rendition_of(last));
    out += caps_->el;
    std::copy(want + erase_from, want + FRAME_COLS, shown + erase_from);
    if (bottom_right) st.last_cell_unknown = false;
  }
  st.unknown_rows &= ~(1u << row);
}

// The terminal's last cell where writing it would scroll: written one cell
// to the left and pushed into place by an insert, or a blank erased there.
// Without either it is left as it is, and not known from then on: a scroll
// may bring it where it can be drawn.
void Painter::draw_last_cell(int row, bool row_known) {
  constexpr int LAST = FRAME_COLS - 1;
  const uint16_t* want = wanted_row(row);
  uint16_t* shown = shown_row(row);
  if (row_known && !st.last_cell_unknown && looks_same(shown[LAST], want[LAST])) {
    shown[LAST] = want[LAST];
    return;
  }
  st.last_cell_unknown = false;
  if (!caps_->ich1.empty()) {
    move_to(row, LAST - 1);
    if (!fits(want[LAST])) set_rendition(rendition_of(want[LAST]));
    put_glyph(want[LAST] & 0xFF);
    move_to(row, LAST - 1);
    out += caps_->ich1;
    if (!fits(want[LAST - 1])) set_rendition(rendition_of(want[LAST - 1]));
    put_glyph(want[LAST - 1] & 0xFF);
    shown[LAST - 1] = want[LAST - 1];
  } else if (is_blank_cell(want[LAST]) && !caps_->el.empty() &&
             erase_keeps(rendition_of(want[LAST]))) {
    move_to(row, LAST);
    if (!(fits(want[LAST]) && erase_keeps(st.rendition))) set_rendition(rendition_of(want[LAST]));
    out += caps_->el;
  } else {
    st.last_cell_unknown = true;
  }
  shown[LAST] = want[LAST];
}

void Painter::draw_rows(uint32_t rows) {
  for (int r = 0; r < FRAME_ROWS; r++)
    if ((rows >> r & 1) != 0) draw_row(r);
}

void Painter::draw_cleared(bool in_blank, uint8_t blank_attr) {
  if (in_blank) {
    clear_whole(caps_->renditions[blank_attr]);
    st.cells.fill(static_cast<uint16_t>(' ' | blank_attr << 8));
    st.unknown_rows = 0;
  } else {
    clear_whole(Rendition{});
    st.unknown_rows = ALL_ROWS;
  }
  draw_rows();
}

}  // namespace tutor
