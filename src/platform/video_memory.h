// The emulated text video memory: the cells of the screen, the cursor, the display switch.
//
// A plain value with no services: the platform holds one, and code that only
// looks at the screen (the drawing, the tests) can take it alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace tutor {

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;
constexpr int ROW_BYTES = SCREEN_COLS * 2;
// Room below the visible screen, as on a colour adapter's 16 KB of text
// memory. Stores that fall outside it are dropped.
constexpr int VIDEO_MEMORY_BYTES = 16384;

// Cursor shape with this bit set in its start line is switched off.
constexpr uint8_t CURSOR_OFF_BIT = 0x20;

// Cursor shapes, as their start and end scan lines.
struct CursorShape {
  uint8_t start;
  uint8_t end;
};
constexpr CursorShape CURSOR_UNDERLINE = {0x0B, 0x0D};  // lines 11 to 13: the normal cursor
constexpr CursorShape CURSOR_BLOCK = {0x00, 0x0D};      // lines 0 to 13: an in-page wait
constexpr CursorShape CURSOR_HIDDEN = {CURSOR_OFF_BIT, 0x00};

// Rows top..bottom moved `lines` rows up or down, as one band scrolled one
// way (their cells may have changed after). lines 0: no scroll; -1: more
// than one such scroll, or another kind, so that no one band tells it.
struct ScrollRecord {
  bool up = true;
  int top = 0;
  int bottom = 0;
  int lines = 0;
};

struct VideoMemory {
  VideoMemory();

  // Byte pairs of character and attribute.
  uint8_t video[VIDEO_MEMORY_BYTES];
  int cursor_row = 0;
  int cursor_col = 0;
  uint8_t cursor_start = CURSOR_UNDERLINE.start;  // scan lines; CURSOR_OFF_BIT switches it off
  uint8_t cursor_end = CURSOR_UNDERLINE.end;
  bool display_enabled = true;

  // One 16-bit store of a cell at a byte offset; dropped outside the memory.
  void store_cell(int offset, uint8_t ch, uint8_t attr) {
    if (offset < 0 || offset + 1 >= VIDEO_MEMORY_BYTES) return;
    video[offset] = ch;
    video[offset + 1] = attr;
  }
  uint8_t char_at(int row, int col) const;
  uint8_t attr_at(int row, int col) const;
  // The visible text of one row, characters only.
  std::string_view row_text(int row, char* buf80) const;
  void set_cursor_position(int row, int col);
  void set_cursor_shape(uint8_t start, uint8_t end);
  void set_cursor_shape(CursorShape shape) { set_cursor_shape(shape.start, shape.end); }
  bool cursor_visible() const { return (cursor_start & CURSOR_OFF_BIT) == 0; }
  // Window scroll of `lines` lines (0 clears the window); up moves rows up.
  void scroll_window(bool up, int lines, int top, int left, int bottom, int right,
                     uint8_t fill_attr);
  // The whole-row scrolls since the screen was last shown; whoever shows the
  // screen takes it as a hint and clears it.
  ScrollRecord scrolled;

 private:
  void note_scroll(bool up, int lines, int top, int bottom, bool whole_rows);
};

}  // namespace tutor
