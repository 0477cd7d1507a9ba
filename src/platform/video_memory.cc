// The emulated video memory: cell stores, window scrolls and the record of them, the cursor.
#include "platform/video_memory.h"

#include <cstring>

namespace tutor {

VideoMemory::VideoMemory() {
  for (int i = 0; i < VIDEO_MEMORY_BYTES; i += 2) {
    video[i] = ' ';
    video[i + 1] = 0x07;
  }
}

uint8_t VideoMemory::char_at(int row, int col) const { return video[row * ROW_BYTES + col * 2]; }
uint8_t VideoMemory::attr_at(int row, int col) const {
  return video[row * ROW_BYTES + col * 2 + 1];
}

std::string_view VideoMemory::row_text(int row, char* buf80) const {
  for (int c = 0; c < SCREEN_COLS; c++) buf80[c] = static_cast<char>(char_at(row, c));
  return std::string_view(buf80, SCREEN_COLS);
}

void VideoMemory::set_cursor_position(int row, int col) {
  cursor_row = row;
  cursor_col = col;
}

void VideoMemory::set_cursor_shape(uint8_t start, uint8_t end) {
  cursor_start = start;
  cursor_end = end;
}

void VideoMemory::scroll_window(bool up, int lines, int top, int left, int bottom, int right,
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
  int kept = height - lines;
  if (width_bytes == ROW_BYTES) {
    // Whole rows lie one after another: they move at once.
    int dst = up ? top : top + lines;
    std::memmove(&video[dst * ROW_BYTES], &video[(up ? top + lines : top) * ROW_BYTES],
                 static_cast<size_t>(kept) * ROW_BYTES);
  } else {
    for (int i = 0; i < kept; i++) {
      int dst = up ? top + i : bottom - i;
      int src = up ? dst + lines : dst - lines;
      std::memmove(&video[dst * ROW_BYTES + left * 2], &video[src * ROW_BYTES + left * 2],
                   width_bytes);
    }
  }
  // The window lies inside the screen: its cells are stored directly.
  for (int i = 0; i < lines; i++) {
    uint8_t* cell = &video[(up ? bottom - i : top + i) * ROW_BYTES + left * 2];
    for (int c = left; c <= right; c++, cell += 2) {
      cell[0] = ' ';
      cell[1] = fill_attr;
    }
  }
}

void VideoMemory::note_scroll(bool up, int lines, int top, int bottom, bool whole_rows) {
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

}  // namespace tutor
