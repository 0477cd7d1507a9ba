// The terminal platform's drawing: sends what changed in the video memory since last shown.
//
// The screen is drawn from terminfo strings: the cells that changed since
// the last present(), a scroll where rows moved, all of it gathered into one
// write so that the terminal never shows half a change.
#include <algorithm>
#include <cstring>

#include "platform/terminal.h"

namespace tutor {

namespace {

// A change of more bytes than this might reach the terminal in pieces.
constexpr size_t LARGE_CHANGE = 512;

// A key of a row's bytes, a character and an attribute for each cell.
static_assert(ROW_BYTES % 8 == 0);
uint64_t row_key(const uint8_t* row) {
  uint64_t key = 0;
  for (int i = 0; i < ROW_BYTES; i += 8) {
    uint64_t word;
    std::memcpy(&word, row + i, sizeof word);
    key = (key ^ word) * 0x9E3779B97F4A7C15ULL;
    key ^= key >> 29;
  }
  return key;
}

bool is_blank(uint32_t cell) {
  uint8_t ch = cell & 0xFF;
  return ch == ' ' || ch == 0;
}

}  // namespace

TerminalPlatform::TermState TerminalPlatform::save_term() const {
  return {rendition_known_, rendition_,  cursor_known_, cur_row_,
          cur_col_,         region_top_, region_bottom_};
}

void TerminalPlatform::load_presented_cells() {
  const uint8_t* bytes = presented_video_.data();
  for (int i = 0; i < SCREEN_ROWS * SCREEN_COLS; i++)
    shown_[i] = bytes[i * 2] | bytes[i * 2 + 1] << 8;
}

void TerminalPlatform::load_term(const TermState& s) {
  rendition_known_ = s.rendition_known;
  rendition_ = s.rendition;
  cursor_known_ = s.cursor_known;
  cur_row_ = s.cur_row;
  cur_col_ = s.cur_col;
  region_top_ = s.region_top;
  region_bottom_ = s.region_bottom;
}

Rendition TerminalPlatform::rendition_of(uint8_t attr) const {
  if (!renditions_ready_) {
    for (int a = 0; a < 256; a++) {
      Rendition r = rendition_for(static_cast<uint8_t>(a), color_mode_, caps_.ansi_colors);
      renditions_[a] = r;
      blank_looks_[a] = (r.bg + 1) * 2 + (r.reverse ? 1 : 0);
    }
    renditions_ready_ = true;
  }
  return renditions_[attr];
}

// An erase (a clear, a clear to the end of the line) leaves blanks that look
// like blanks drawn in this rendition.
bool TerminalPlatform::erase_keeps(const Rendition& r) const {
  return !r.reverse && (r.bg == -1 || caps_.back_color_erase);
}

// The same character in the same rendition, or two blanks on the same
// background: the colour of a blank's foreground shows nowhere.
bool TerminalPlatform::looks_same(uint32_t a, uint32_t b) const {
  if (a == b) return true;
  if (((a | b) & UNKNOWN) != 0 || !is_blank(a) || !is_blank(b)) return false;
  rendition_of(0);  // makes the tables
  return blank_looks_[a >> 8] == blank_looks_[b >> 8];
}

// The cell looks as it should when its character is written in the current
// rendition.
bool TerminalPlatform::fits_rendition(uint32_t cell) const {
  if (!rendition_known_ || cell == UNKNOWN) return false;
  Rendition r = rendition_of(static_cast<uint8_t>(cell >> 8));
  if (r == rendition_) return true;
  return is_blank(cell) && r.bg == rendition_.bg && r.reverse == rendition_.reverse;
}

void TerminalPlatform::append_cap(const char* cap) { append_cap_to(out_, cap); }

void TerminalPlatform::set_rendition(const Rendition& r) {
  if (rendition_known_ && r == rendition_) return;
  bool reset = !rendition_known_ || (rendition_.bold && !r.bold) ||
               (rendition_.reverse && !r.reverse) || (rendition_.fg != -1 && r.fg == -1) ||
               (rendition_.bg != -1 && r.bg == -1);
  if (reset) {
    append_cap(caps_[Cap::sgr0]);
    rendition_ = Rendition{};
    rendition_known_ = true;
  }
  if (r.bold && !rendition_.bold) append_cap(caps_[Cap::bold]);
  if (r.reverse && !rendition_.reverse) append_cap(caps_[Cap::rev]);
  if (r.fg != rendition_.fg) out_ += color_bytes(true, r.fg);
  if (r.bg != rendition_.bg) out_ += color_bytes(false, r.bg);
  rendition_ = r;
}

// A blank that the current rendition already shows right costs no change.
void TerminalPlatform::set_rendition_for(uint32_t cell) {
  if (!fits_rendition(cell)) set_rendition(rendition_of(static_cast<uint8_t>(cell >> 8)));
}

// The bytes that take the cursor along a row of the screen from from_col to
// to_col (to_col > from_col; from_col below 0 stands left of the screen):
// the cells between written again where they are known and in the current
// rendition, or a move to the right. False where neither can be done.
bool TerminalPlatform::along_row(int row, int from_col, int to_col, std::string* bytes) const {
  bool by_cap = caps_[Cap::cuf] != nullptr;
  size_t cap_size = by_cap ? cuf_bytes(to_col - from_col).size() : 0;
  bool by_cells = from_col >= 0;
  const uint32_t* cells = &shown_[row * SCREEN_COLS];
  size_t cells_size = 0;
  for (int c = from_col; by_cells && c < to_col; c++) {
    uint8_t ch = cells[c] & 0xFF;
    cells_size += ch >= 0x20 && ch < 0x7F ? 1 : glyph_of(ch, utf8_).size();
    by_cells = fits_rendition(cells[c]) && (!by_cap || cells_size < cap_size);
  }
  if (by_cells) {
    for (int c = from_col; c < to_col; c++) *bytes += glyph_of(cells[c] & 0xFF, utf8_);
    return true;
  }
  if (by_cap) *bytes += cuf_bytes(to_col - from_col);
  return by_cap;
}

// A line feed moves the cursor down from from_row to to_row without
// scrolling: no bottom margin of a scrolling region lies on the way.
bool TerminalPlatform::may_descend(int from_row, int to_row) const {
  if (caps_[Cap::cud1] == nullptr) return false;
  if (caps_[Cap::csr] == nullptr) return to_row < term_rows_;
  if (region_top_ < 0) return false;  // any row might scroll
  return !(region_bottom_ >= from_row && region_bottom_ < to_row);
}

// The caches hold the moves within the 80 x 25 screen only, whatever the
// terminal's size; they are emptied when it changes.
const std::string& TerminalPlatform::cup_bytes(int term_row, int term_col) const {
  int row = term_row - origin_row_;
  int col = term_col - origin_col_;
  if (row < 0 || col < 0 || row >= SCREEN_ROWS || col >= SCREEN_COLS) {
    cap_scratch_.clear();
    append_cap_to(cap_scratch_, cap_param(caps_[Cap::cup], term_row, term_col));
    return cap_scratch_;
  }
  if (cup_cache_.empty()) cup_cache_.assign(SCREEN_ROWS * SCREEN_COLS, std::string());
  std::string& bytes =
      cup_cache_[static_cast<size_t>(row) * SCREEN_COLS + static_cast<size_t>(col)];
  if (bytes.empty()) append_cap_to(bytes, cap_param(caps_[Cap::cup], term_row, term_col));
  return bytes;
}

const std::string& TerminalPlatform::cuf_bytes(int distance) const {
  if (distance < 0 || distance > SCREEN_COLS) {
    cap_scratch_.clear();
    append_cap_to(cap_scratch_, cap_param(caps_[Cap::cuf], distance));
    return cap_scratch_;
  }
  if (cuf_cache_.empty()) cuf_cache_.assign(SCREEN_COLS + 1, std::string());
  std::string& bytes = cuf_cache_[static_cast<size_t>(distance)];
  if (bytes.empty()) append_cap_to(bytes, cap_param(caps_[Cap::cuf], distance));
  return bytes;
}

const std::string& TerminalPlatform::color_bytes(bool foreground, int color) const {
  const char* cap = foreground ? caps_[Cap::setaf] : caps_[Cap::setab];
  if (color < 0 || color >= 16) {
    cap_scratch_.clear();
    append_cap_to(cap_scratch_, cap_param(cap, color));
    return cap_scratch_;
  }
  std::string& bytes = color_cache_[foreground ? 1 : 0][color];
  if (bytes.empty()) append_cap_to(bytes, cap_param(cap, color));
  return bytes;
}

// What the bytes from `from` on come to on their way to the terminal.
size_t TerminalPlatform::wire_size(const std::string& bytes, size_t from) const {
  size_t size = bytes.size() - from;
  if (lf_returns_)
    size +=
        static_cast<size_t>(std::count(bytes.begin() + static_cast<long>(from), bytes.end(), '\n'));
  return size;
}

// The cheapest bytes that take the cursor to a cell of the screen: an
// absolute move, home, a carriage return and line feeds, a move along the
// row or the cells on the way written again.
std::string TerminalPlatform::motion(int row, int col) const {
  int tr = origin_row_ + row;
  int tc = origin_col_ + col;
  if (cursor_known_ && cur_row_ == tr && cur_col_ == tc) return {};
  std::string best = cup_bytes(tr, tc);
  auto consider = [&](std::string&& bytes) {
    if (wire_size(bytes) < wire_size(best)) best = std::move(bytes);
  };
  if (tr == 0 && tc == 0 && caps_[Cap::home] != nullptr) {
    std::string home;
    append_cap_to(home, caps_[Cap::home]);
    consider(std::move(home));
  }
  if (!cursor_known_) return best;
  std::string bytes;
  if (cur_row_ == tr && tc > cur_col_ && along_row(row, cur_col_ - origin_col_, col, &bytes))
    consider(std::move(bytes));
  // To the start of this row or of one below, and on along it. A line feed
  // that the tty sends as CR LF needs no carriage return before it.
  bool returns = tr > cur_row_ && lf_returns_ && caps_[Cap::cud1] != nullptr &&
                 caps_[Cap::cud1][0] == '\n' && caps_[Cap::cud1][1] == '\0';
  if ((caps_[Cap::cr] != nullptr || returns) && tr >= cur_row_ &&
      (tr == cur_row_ || may_descend(cur_row_, tr))) {
    bytes.clear();
    if (!returns) append_cap_to(bytes, caps_[Cap::cr]);
    for (int r = cur_row_; r < tr; r++) append_cap_to(bytes, caps_[Cap::cud1]);
    std::string along;
    if (tc == 0 || along_row(row, -origin_col_, col, &along)) consider(bytes + along);
  }
  return best;
}

void TerminalPlatform::move_to(int row, int col) {
  int tr = origin_row_ + row;
  int tc = origin_col_ + col;
  if (cursor_known_ && cur_row_ == tr && cur_col_ == tc) return;
  out_ += motion(row, col);
  cursor_known_ = true;
  cur_row_ = tr;
  cur_col_ = tc;
}

void TerminalPlatform::put_glyph(uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F)
    out_ += static_cast<char>(ch);
  else
    out_ += glyph_of(ch, utf8_);
  // After the last column the cursor waits to wrap: its place is not sure.
  if (++cur_col_ >= term_cols_) cursor_known_ = false;
}

void TerminalPlatform::clear_whole(const Rendition& r) {
  set_rendition(r);
  append_cap(caps_[Cap::clear]);
  cursor_known_ = true;
  cur_row_ = 0;
  cur_col_ = 0;
}

// The whole terminal as one scrolling region again.
void TerminalPlatform::reset_region(bool always) {
  if (caps_[Cap::csr] == nullptr || term_rows_ <= 0) return;
  if (!always && region_top_ == 0 && region_bottom_ == term_rows_ - 1) return;
  append_cap(cap_param(caps_[Cap::csr], 0, term_rows_ - 1));
  region_top_ = 0;
  region_bottom_ = term_rows_ - 1;
  cursor_known_ = false;
}

void TerminalPlatform::scroll_band(bool up, int top, int bottom, int lines) {
  int t = origin_row_ + top;
  int b = origin_row_ + bottom;
  // The terminal erases the rows that come in in the current rendition.
  // Where that shows the blanks that fill them, only their text is drawn
  // after; otherwise they are drawn whole. Where the screen stands in a wider
  // terminal, the erase reaches beside it too: it must leave the default.
  int first_new = up ? bottom - lines + 1 : top;
  uint32_t fill = now_[first_new * SCREEN_COLS + SCREEN_COLS - 1];
  bool full_width = origin_col_ == 0 && term_cols_ == SCREEN_COLS;
  if (!full_width) {
    set_rendition(Rendition{});
  } else if (!is_blank(fill) || !(fits_rendition(fill) && erase_keeps(rendition_))) {
    Rendition r = rendition_of(static_cast<uint8_t>(fill >> 8));
    set_rendition(is_blank(fill) && erase_keeps(r) ? r : Rendition{});
  }
  bool fill_known = is_blank(fill) && fits_rendition(fill) && erase_keeps(rendition_);

  if (caps_[Cap::csr] != nullptr && (up ? caps_[Cap::ind] : caps_[Cap::ri]) != nullptr) {
    // The region stays set for the next scroll; the cursor moves by absolute
    // positions, which the region does not confine.
    if (region_top_ != t || region_bottom_ != b) {
      append_cap(cap_param(caps_[Cap::csr], t, b));
      region_top_ = t;
      region_bottom_ = b;
      cursor_known_ = false;
    }
    move_to(up ? bottom : top, 0);
    for (int i = 0; i < lines; i++) append_cap(up ? caps_[Cap::ind] : caps_[Cap::ri]);
    // A line feed may also return the carriage: the column is sure at 0 only.
    cursor_known_ = origin_col_ == 0;
    // Where writing the last cell wraps at once, that wrap would scroll the
    // region: set the whole terminal back.
    if (caps_.auto_margin_trap) reset_region(false);
  } else {
    for (int i = 0; i < lines; i++) {
      append_cap(cap_param(caps_[Cap::cup], up ? t : b, 0));
      append_cap(caps_[Cap::dl1]);
      append_cap(cap_param(caps_[Cap::cup], up ? b : t, 0));
      append_cap(caps_[Cap::il1]);
    }
    cursor_known_ = false;
  }
  int height = bottom - top + 1;
  for (int i = 0; i < height; i++) {
    uint32_t* dst = &shown_[(up ? top + i : bottom - i) * SCREEN_COLS];
    if (i < height - lines)
      std::copy_n(dst + (up ? lines : -lines) * SCREEN_COLS, SCREEN_COLS, dst);
    else
      std::fill_n(dst, SCREEN_COLS, fill_known ? fill : UNKNOWN);
  }
}

// The scrolls worth trying for the change from what the terminal shows to
// the video memory: the shift that brings most rows back into place, and the
// same shift of the scrolling region already set.
TerminalPlatform::Scrolls TerminalPlatform::scroll_candidates() const {
  bool by_region =
      caps_[Cap::csr] != nullptr && caps_[Cap::ind] != nullptr && caps_[Cap::ri] != nullptr;
  bool by_lines = caps_[Cap::il1] != nullptr && caps_[Cap::dl1] != nullptr;
  if (!by_region && !by_lines) return {};
  // What the terminal shows is what the last present() showed: rows are
  // compared by keys of their bytes now and then. A scroll chosen on a false
  // match costs bytes, never a wrong screen, as every row is compared cell
  // by cell when it is drawn.
  if (!presented_) return {};
  uint64_t new_key[SCREEN_ROWS];
  for (int r = 0; r < SCREEN_ROWS; r++)
    new_key[r] = row_changed_[r] ? row_key(&video[r * ROW_BYTES]) : presented_keys_[r];
  auto same = [&](int new_row, int old_row) {
    return new_key[new_row] == presented_keys_[old_row];
  };
  bool unchanged[SCREEN_ROWS];
  for (int r = 0; r < SCREEN_ROWS; r++) unchanged[r] = same(r, r);
  // The shifts by which some row came from another.
  bool shifts[2][SCREEN_ROWS] = {};
  for (int r = 0; r < SCREEN_ROWS; r++)
    for (int o = 0; o < SCREEN_ROWS; o++)
      if (o != r && !unchanged[r] && same(r, o))
        shifts[o > r ? 1 : 0][o > r ? o - r : r - o] = true;

  // Rows s..e now show what stood k rows below (up) or above.
  int best_gain = 0;
  Scroll best{true, 0, 0, 0};
  for (int k = 1; k < SCREEN_ROWS; k++) {
    for (int up = 0; up < 2; up++) {
      if (!shifts[up][k]) continue;
      int r = up ? 0 : k;
      int last = up ? SCREEN_ROWS - 1 - k : SCREEN_ROWS - 1;
      while (r <= last) {
        if (!same(r, up ? r + k : r - k)) {
          r++;
          continue;
        }
        int s = r;
        while (r <= last && same(r, up ? r + k : r - k)) r++;
        int e = r - 1;
        while (s <= e && unchanged[s]) s++;
        while (e >= s && unchanged[e]) e--;
        if (s > e) continue;
        int gain = 0;
        for (int i = s; i <= e; i++) gain += unchanged[i] ? 0 : 1;
        // The rows the scroll empties are drawn again.
        for (int i = 0; i < k; i++) gain -= unchanged[up ? e + 1 + i : s - k + i] ? 1 : 0;
        if (gain > best_gain) {
          best_gain = gain;
          best = {up == 1, up ? s : s - k, up ? e + k : e, k};
        }
      }
    }
  }
  if (best.lines == 0) return {};
  Scrolls candidates;
  candidates.way[candidates.count++] = best;
  int top = region_top_ - origin_row_;
  int bottom = region_bottom_ - origin_row_;
  if (by_region && region_top_ >= 0 && top >= 0 && bottom < SCREEN_ROWS &&
      bottom - top + 1 > best.lines && (top != best.top || bottom != best.bottom))
    candidates.way[candidates.count++] = {best.up, top, bottom, best.lines};
  return candidates;
}

void TerminalPlatform::draw_row(int row) {
  const uint32_t* want_row = &now_[row * SCREEN_COLS];
  auto cell = [want_row](int c) { return want_row[c]; };
  uint32_t* shown = &shown_[row * SCREEN_COLS];
  if (std::equal(shown, shown + SCREEN_COLS, want_row)) return;
  bool bottom_right =
      origin_row_ + row == term_rows_ - 1 && origin_col_ + SCREEN_COLS == term_cols_;

  // A run of blanks at the end of the row goes out as one erase where that
  // looks the same, the screen reaches the terminal's right edge and the
  // erase replaces more cells than its own length.
  int erase_from = SCREEN_COLS;
  uint32_t last = cell(SCREEN_COLS - 1);
  if (caps_[Cap::el] != nullptr && origin_col_ + SCREEN_COLS == term_cols_ && is_blank(last)) {
    int k = SCREEN_COLS - 1;
    while (k > 0 && looks_same(cell(k - 1), last)) k--;
    int differs = 0;
    for (int c = k; c < SCREEN_COLS; c++) differs += looks_same(shown[c], cell(c)) ? 0 : 1;
    if (differs >= 3 && erase_keeps(rendition_of(static_cast<uint8_t>(last >> 8)))) erase_from = k;
  }

  // Writing there would scroll the whole terminal: that cell is left alone.
  int writable = bottom_right && caps_.auto_margin_trap ? SCREEN_COLS - 1 : SCREEN_COLS;
  for (int c = 0; c < erase_from;) {
    uint32_t want = cell(c);
    if (c >= writable || looks_same(shown[c], want)) {
      shown[c] = want;
      c++;
      continue;
    }
    move_to(row, c);
    set_rendition_for(want);
    // The changed cells that follow in this rendition go out with it, and
    // so do gaps of up to three cells already right in it: writing them is
    // no dearer than any move over them.
    int end = c;
    uint32_t attr = want >> 8;
    while (end < erase_from && end < writable) {
      uint32_t w = cell(end);
      if (looks_same(shown[end], w)) {
        int next = end;
        while (next < erase_from && next < writable && next - end < 3 &&
               looks_same(shown[next], cell(next)))
          next++;
        if (next - end >= 3 || next >= erase_from || next >= writable) break;
        bool plain = true;
        for (int g = end; g < next && plain; g++) {
          uint8_t ch = shown[g] & 0xFF;
          plain = ch >= 0x20 && ch < 0x7F && fits_rendition(shown[g]);
        }
        if (!plain) break;
        for (; end < next; end++) {
          put_glyph(shown[end] & 0xFF);
          shown[end] = cell(end);
        }
        continue;
      }
      if ((w >> 8) != attr && !fits_rendition(w)) break;
      put_glyph(w & 0xFF);
      shown[end] = w;
      end++;
    }
    c = end;
  }
  if (erase_from < SCREEN_COLS) {
    move_to(row, erase_from);
    if (!(fits_rendition(last) && erase_keeps(rendition_)))
      set_rendition(rendition_of(static_cast<uint8_t>(last >> 8)));
    append_cap(caps_[Cap::el]);
    for (int c = erase_from; c < SCREEN_COLS; c++) shown[c] = cell(c);
  }
}

// Clears the terminal and draws the whole screen: in the rendition of the
// screen's most frequent blank where a clear shows it, so that only the
// rest needs drawing, or else in the default rendition with every cell drawn.
void TerminalPlatform::draw_cleared(bool in_blank, uint8_t blank_attr) {
  if (in_blank) {
    clear_whole(rendition_of(blank_attr));
    shown_.fill(' ' | static_cast<uint32_t>(blank_attr) << 8);
  } else {
    clear_whole(Rendition{});
    shown_.fill(UNKNOWN);
  }
  for (int r = 0; r < SCREEN_ROWS; r++) draw_row(r);
}

void TerminalPlatform::show_cursor_state() {
  bool want = cursor_visible() && cursor_row >= 0 && cursor_row < SCREEN_ROWS && cursor_col >= 0 &&
              cursor_col < SCREEN_COLS;
  if (want) {
    move_to(cursor_row, cursor_col);
    if (!cursor_shown_) append_cap(caps_[Cap::cnorm]);
    cursor_shown_ = true;
  } else if (cursor_shown_ && caps_[Cap::civis] != nullptr) {
    append_cap(caps_[Cap::civis]);
    cursor_shown_ = false;
  }
}

void TerminalPlatform::show_notice() {
  if (notice_shown_ && !must_clear_) return;
  set_rendition(Rendition{});
  reset_region(false);
  append_cap(caps_[Cap::clear]);
  std::string lines[2] = {"The tutorial needs a terminal of at least 80 x 25 characters.",
                          "Please enlarge this one (it has " + std::to_string(term_cols_) + " x " +
                              std::to_string(term_rows_) + ") or press Ctrl-C to quit."};
  for (int i = 0; i < 2 && i < term_rows_; i++) {
    append_cap(cap_param(caps_[Cap::cup], i, 0));
    out_ += lines[i].substr(0, static_cast<size_t>(term_cols_ > 1 ? term_cols_ - 1 : 1));
  }
  if (cursor_shown_) append_cap(caps_[Cap::cnorm]);
  cursor_known_ = false;
  flush_output();
  shown_.fill(UNKNOWN);
  notice_shown_ = true;
  must_clear_ = false;
}

void TerminalPlatform::present() {
  if (!active_) return;
  service_signals();
  while (active_ && too_small_) {
    show_notice();
    wait_event(-1);
    take_in_keys();  // kept for when the tutorial goes on
  }
  if (!active_) return;
  if (notice_shown_) {
    notice_shown_ = false;
    must_clear_ = true;
  }
  if (!display_enabled) {
    flush_output();  // a bell, say; nothing of the screen
    return;
  }
  // The cells that changed, and the rows that hold them: only a row whose
  // bytes differ from those the last present() showed can hold one, and
  // only such a row needs its cells in now_ made anew.
  rendition_of(0);  // makes the tables
  bool video_same = presented_ && !must_clear_;
  int changed_rows = 0;
  for (int r = 0; r < SCREEN_ROWS; r++) {
    const uint8_t* row = &video[r * ROW_BYTES];
    row_changed_[r] =
        !presented_ || std::memcmp(row, &presented_video_[r * ROW_BYTES], ROW_BYTES) != 0;
    if (row_changed_[r]) video_same = false;
  }
  if (!video_same) {
    for (int r = 0; r < SCREEN_ROWS; r++) {
      if (!row_changed_[r]) continue;
      const uint8_t* row = &video[r * ROW_BYTES];
      uint32_t* cells = &now_[r * SCREEN_COLS];
      const uint32_t* was = &shown_[r * SCREEN_COLS];
      for (int c = 0; c < SCREEN_COLS; c++) cells[c] = row[c * 2] | row[c * 2 + 1] << 8;
      for (int c = 0; c < SCREEN_COLS; c++) {
        if (!looks_same(was[c], cells[c])) {
          changed_rows++;
          break;
        }
      }
    }
  }
  // How many cells changed, counted as far as `limit`, and with `rows` one
  // more for each row after the first that holds one: against the cells as
  // presented, which stay as they were while ways of drawing are tried.
  auto changed_cells = [&](int limit, bool rows = false) {
    int n = 0;
    bool first = true;
    for (int r = 0; r < SCREEN_ROWS && n < limit; r++) {
      if (!row_changed_[r]) continue;
      const uint32_t* cells = &now_[r * SCREEN_COLS];
      const uint8_t* was = &presented_video_[r * ROW_BYTES];
      int in_row = 0;
      for (int c = 0; c < SCREEN_COLS; c++)
        in_row += looks_same(was[c * 2] | was[c * 2 + 1] << 8, cells[c]) ? 0 : 1;
      if (in_row > 0 && rows && !first) n++;
      if (in_row > 0) first = false;
      n += in_row;
    }
    return std::min(n, limit);
  };
  bool dirty = must_clear_ || changed_rows > 0;
  // Rows whose bytes changed but look the same take the new cells, so that
  // the cells stay those of the video memory as presented.
  if (!dirty && !video_same)
    for (int r = 0; r < SCREEN_ROWS; r++)
      if (row_changed_[r])
        std::copy_n(&now_[r * SCREEN_COLS], SCREEN_COLS, &shown_[r * SCREEN_COLS]);
  bool cursor_wanted = cursor_visible() && cursor_row >= 0 && cursor_row < SCREEN_ROWS &&
                       cursor_col >= 0 && cursor_col < SCREEN_COLS;
  bool cursor_moves =
      cursor_wanted ? (!cursor_shown_ || !cursor_known_ || cur_row_ != origin_row_ + cursor_row ||
                       cur_col_ != origin_col_ + cursor_col)
                    : cursor_shown_ && caps_[Cap::civis] != nullptr;
  if (!dirty && !cursor_moves) {
    remember_presented();
    flush_output();
    return;
  }
  // What was queued before (a bell) goes out first, then the drawing. The
  // buffers keep their room from one present() to the next.
  const size_t queued = out_.size();
  // Line feeds move the cursor only where the scrolling region is known.
  if (region_top_ < 0) reset_region(true);
  if (dirty) {
    bool whole_terminal = origin_row_ == 0 && origin_col_ == 0 && term_rows_ == SCREEN_ROWS &&
                          term_cols_ == SCREEN_COLS;
    // The blank attribute most of the new screen shows, which a clear
    // leaves where it can, and the cells a clear leaves to draw.
    int blank_attr = 0;
    int filled = 0;
    auto weigh_blanks = [&] {
      int counts[256] = {};
      for (uint32_t v : now_)
        if (is_blank(v)) counts[v >> 8]++;
      for (int a = 1; a < 256; a++)
        if (counts[a] > counts[blank_attr]) blank_attr = a;
      filled = SCREEN_ROWS * SCREEN_COLS;
      for (int a = 0; a < 256; a++)
        if (blank_looks_[a] == blank_looks_[blank_attr]) filled -= counts[a];
      return whole_terminal && caps_[Cap::clear] != nullptr &&
             erase_keeps(rendition_of(static_cast<uint8_t>(blank_attr)));
    };
    if (must_clear_ || !presented_) {
      // At the start, after a resize: the terminal's contents are not known.
      bool in_blank = weigh_blanks();
      draw_cleared(in_blank, static_cast<uint8_t>(blank_attr));
      must_clear_ = false;
    } else {
      // The fewest bytes of three ways: a scroll where rows moved, then the
      // cells still changed; the changed cells alone; a clear and the whole
      // screen. A way is left untried where each cell it must write already
      // costs as much as the best found. A scroll mends no single changed row
      // without spoiling another; a clear pays only where much of the screen
      // changes.
      Scrolls scrolls;
      if (changed_rows >= 2) scrolls = scroll_candidates();
      // Before a second way is drawn, the terminal's cells are put back from
      // presented_video_: after every present() they are those exactly. Each
      // way draws into out_ after `base`.
      const size_t base = out_.size();
      before_ = save_term();
      // The best way's size; its state and bytes are the current ones, or
      // kept aside in best_ and best_out_ once another way has been drawn.
      size_t best_size = 0;
      bool best_kept = false;
      bool found = false;
      auto beaten = [&](int at_least) {
        return found && static_cast<size_t>(at_least) >= best_size;
      };
      auto try_way = [&](int at_least, auto draw) {
        if (beaten(at_least)) return;
        if (found) {
          if (!best_kept) {
            best_ = {shown_, save_term()};
            best_out_.assign(out_, base);
          }
          best_kept = true;
          load_presented_cells();
          load_term(before_);
          out_.resize(base);
        }
        draw();
        size_t size = wire_size(out_, base);
        if (!found || size < best_size) {
          best_size = size;
          best_kept = false;
          found = true;
        }
      };
      auto draw_all = [this] {
        for (int r = 0; r < SCREEN_ROWS; r++) draw_row(r);
      };
      for (int i = 0; i < scrolls.count; i++) {
        const Scroll& s = scrolls.way[i];
        try_way(0, [&] {
          scroll_band(s.up, s.top, s.bottom, s.lines);
          draw_all();
        });
      }
      // Each changed cell takes a byte at least, and so does the move to
      // each row after the first that holds one.
      try_way(found ? changed_cells(static_cast<int>(best_size), true) : 0, draw_all);
      // A clear leaves at least every cell that is not blank to draw, and
      // is weighed only where a quarter of the screen changed.
      constexpr int QUARTER = SCREEN_ROWS * SCREEN_COLS / 4;
      if (whole_terminal && caps_[Cap::clear] != nullptr) {
        int marks = 0;
        for (int i = 0; i < SCREEN_ROWS * SCREEN_COLS && !beaten(marks); i++)
          marks += is_blank(now_[i]) ? 0 : 1;
        if (!beaten(marks) && changed_cells(QUARTER + 1) > QUARTER && weigh_blanks())
          try_way(filled, [&] { draw_cleared(true, static_cast<uint8_t>(blank_attr)); });
      }
      if (best_kept) {
        out_.resize(base);
        out_ += best_out_;
        shown_ = best_.shown;
        load_term(best_.term);
      }
    }
  }
  // A large change might reach the terminal in more than one read; the
  // cursor is hidden while it is drawn, so that it is never seen wandering.
  // The synchronized update, where there is one, shows the change at once.
  std::string opening;
  if (caps_[Cap::sync] != nullptr) append_cap_to(opening, cap_param(caps_[Cap::sync], 1));
  if (dirty && cursor_shown_ && caps_[Cap::civis] != nullptr && caps_[Cap::sync] == nullptr &&
      out_.size() - queued > LARGE_CHANGE) {
    append_cap_to(opening, caps_[Cap::civis]);
    cursor_shown_ = false;
  }
  out_.insert(queued, opening);
  show_cursor_state();
  if (caps_[Cap::sync] != nullptr) append_cap(cap_param(caps_[Cap::sync], 0));
  flush_output();
  remember_presented();
}

// The terminal now shows the video memory as it stands.
void TerminalPlatform::remember_presented() {
  for (int r = 0; r < SCREEN_ROWS; r++) {
    if (presented_ && !row_changed_[r]) continue;
    std::memcpy(&presented_video_[r * ROW_BYTES], &video[r * ROW_BYTES], ROW_BYTES);
    presented_keys_[r] = row_key(&video[r * ROW_BYTES]);
  }
  presented_ = true;
}
}  // namespace tutor
