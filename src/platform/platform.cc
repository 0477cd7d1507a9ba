// Video memory, cursor and teletype output shared by every platform.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tutor {

namespace {
Platform* current_platform = nullptr;
}

Platform& platform() { return *current_platform; }
void set_platform(Platform* p) { current_platform = p; }

Platform::Platform() {
  for (int i = 0; i < VIDEO_MEMORY_BYTES; i += 2) {
    video[i] = ' ';
    video[i + 1] = 0x07;
  }
}

void Platform::store_cell(int offset, uint8_t ch, uint8_t attr) {
  if (offset < 0 || offset + 1 >= VIDEO_MEMORY_BYTES) return;
  video[offset] = ch;
  video[offset + 1] = attr;
}

uint8_t Platform::char_at(int row, int col) const { return video[row * ROW_BYTES + col * 2]; }
uint8_t Platform::attr_at(int row, int col) const { return video[row * ROW_BYTES + col * 2 + 1]; }

std::string_view Platform::row_text(int row, char* buf80) const {
  for (int c = 0; c < SCREEN_COLS; c++) buf80[c] = static_cast<char>(char_at(row, c));
  return std::string_view(buf80, SCREEN_COLS);
}

void Platform::write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void Platform::exit_program(int status, int error) {
  exit_error = error;
  end_program(status);
  std::abort();
}

void Platform::set_cursor_position(int row, int col) {
  cursor_row = row;
  cursor_col = col;
}

void Platform::set_cursor_shape(uint8_t start, uint8_t end) {
  cursor_start = start;
  cursor_end = end;
}

void Platform::scroll_window(bool up, int lines, int top, int left, int bottom, int right,
                             uint8_t fill_attr) {
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom >= SCREEN_ROWS) bottom = SCREEN_ROWS - 1;
  if (right >= SCREEN_COLS) right = SCREEN_COLS - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  // A clear of the window moves no rows.
  if (lines < height) note_scroll(up, lines, top, bottom, left == 0 && right == SCREEN_COLS - 1);
  int width_bytes = (right - left + 1) * 2;
  for (int i = 0; i < height - lines; i++) {
    int dst = up ? top + i : bottom - i;
    int src = up ? dst + lines : dst - lines;
    std::memmove(&video[dst * ROW_BYTES + left * 2], &video[src * ROW_BYTES + left * 2],
                 width_bytes);
  }
  for (int i = 0; i < lines; i++) {
    int row = up ? bottom - i : top + i;
    for (int c = left; c <= right; c++) store_cell(row * ROW_BYTES + c * 2, ' ', fill_attr);
  }
}

void Platform::note_scroll(bool up, int lines, int top, int bottom, bool whole_rows) {
  ScrollRecord& s = scrolled;
  if (s.lines < 0) return;
  bool same_band = s.up == up && s.top == top && s.bottom == bottom;
  if (whole_rows && s.lines == 0)
    s = {up, top, bottom, lines};
  else if (whole_rows && same_band && s.lines + lines < bottom - top + 1)
    s.lines += lines;
  else
    s.lines = -1;  // rows moved more ways than a hint tells
}

void Platform::set_display(bool on) {
  if (display_enabled == on) return;
  display_enabled = on;
  display_changed();
}

void Platform::teletype(uint8_t ch) {
  switch (ch) {
    case '\r': cursor_col = 0; return;
    case '\n': break;
    case 0x07: bell(); return;
    case 0x08:
      if (cursor_col > 0) cursor_col--;
      return;
    default: {
      int offset = cursor_row * ROW_BYTES + cursor_col * 2;
      if (offset >= 0 && offset + 1 < VIDEO_MEMORY_BYTES) video[offset] = ch;
      if (++cursor_col < SCREEN_COLS) return;
      cursor_col = 0;
      break;
    }
  }
  // Line feed, or a wrap at the end of a row.
  if (cursor_row < SCREEN_ROWS - 1) {
    cursor_row++;
  } else {
    scroll_window(true, 1, 0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1, attr_at(SCREEN_ROWS - 1, 0));
  }
}

}  // namespace tutor
