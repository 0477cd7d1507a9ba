// The console: compiled text drawn into video memory, and the small services around it.
#include "console/console.h"

#include <cstring>

#include "console/compiled_text.h"
#include "console/screen_layout.h"
#include "platform/platform.h"

namespace tutor {

// The starting values are set by reset_console_state, at load and at each reset.
uint8_t mono_attributes[4];
uint8_t color_attributes[4];
uint16_t color_adapter;
uint16_t retrace_wait;

TUTOR_DRAWING_GLOBALS(TUTOR_DEFINE_GLOBAL)

namespace {

// The visible block cursor of in-page codes, scan lines 0 to 13.
void place_cursor(int row, int column) {
  if (cursor_placed) return;
  platform().video_memory().set_cursor_position(row, column);
  platform().video_memory().set_cursor_shape(CURSOR_BLOCK);
  cursor_placed = 1;
}

uint8_t fill_attribute() { return active_attributes()[0]; }

}  // namespace

uint8_t* active_attributes() { return color_adapter ? color_attributes : mono_attributes; }

namespace {

// render_line on the text at `p`, which it leaves after what it read.
uint8_t render_from(const uint8_t*& p, int row) {
  int offset;
  int column;
  if (resume_pending) {
    offset = resume_offset;
    column = resume_column;
  } else {
    offset = row * ROW_BYTES;
    column = 0;
  }
  uint8_t result = 0;
  VideoMemory& screen = platform().video_memory();
  for (;; p++) {
    uint8_t b = *p;
    if (b == CODE_END_LINE) {
      p++;
      break;
    }
    if (b < 0x80) {
      cursor_placed = 0;
      screen.store_cell(offset, b, active_attributes()[(cur_attr - CODE_COLOR_0) & 3]);
      offset += 2;
      column++;
    } else if (is_end_code(b)) {
      result = b;
      break;
    } else if (is_color_code(b)) {
      cur_attr = b;
    } else if (b == CODE_TX_BEGIN || b == CODE_WAIT) {
      result = b;
      place_cursor(row, column);
    } else if (is_pause_code(b)) {
      place_cursor(row, column);
      resume_pending = 1;
      resume_offset = static_cast<uint16_t>(offset);
      resume_column = static_cast<uint8_t>(column);
      p++;
      return b;
    }
    // Any other byte has no meaning here and is skipped.
  }
  resume_pending = 0;
  cursor_placed = 0;
  return result;
}

}  // namespace

uint8_t render_line(int row) {
  const uint8_t* p = text_ptr;
  uint8_t result = render_from(p, row);
  text_ptr += p - text_ptr;
  return result;
}

void draw_text_line(const uint8_t* text, int row, uint8_t color) {
  uint8_t saved_attr = cur_attr;
  uint16_t saved_pending = resume_pending;
  cur_attr = color;
  resume_pending = 0;
  render_from(text, row);
  cur_attr = saved_attr;
  resume_pending = saved_pending;
}

void clear_screen() {
  erase_screen();
  cur_attr = CODE_COLOR_0;
  resume_pending = 0;
  video_off();
  hide_cursor();
}

void erase_screen() {
  platform().video_memory().scroll_window(true, 0, 0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1,
                                          fill_attribute());
}

void video_on() {
  platform().set_display(true);
  retrace_wait = 1;
}

void video_off() {
  platform().set_display(false);
  retrace_wait = 0;
}

void hide_cursor() {
  platform().video_memory().set_cursor_shape(CURSOR_HIDDEN);
  platform().video_memory().set_cursor_position(HIDDEN_CURSOR_ROW, HIDDEN_CURSOR_COL);
}

void scroll_up(int top, int bottom) {
  platform().video_memory().scroll_window(true, 1, top, 0, bottom, SCREEN_COLS - 1,
                                          fill_attribute());
  hide_cursor();
}

void scroll_down(int top, int bottom) {
  platform().video_memory().scroll_window(false, 1, top, 0, bottom, SCREEN_COLS - 1,
                                          fill_attribute());
  hide_cursor();
}

int key_available() { return platform().key_available() ? 1 : 0; }

void beep() { platform().bell(); }

uint32_t read_clock() { return platform().time_of_day(); }

uint32_t elapsed_since(uint32_t start) {
  uint32_t now = read_clock();
  return now >= start ? now - start : now + HUNDREDTHS_PER_DAY - start;
}

void idle_until(uint32_t start, uint32_t length) {
  uint32_t elapsed = elapsed_since(start);
  if (elapsed < length) platform().wait_for_key(length - elapsed);
}

void write_text(const char* text) {
  // The console's string output ends at a '$' as well as at the end.
  for (const char* p = text; *p && *p != '$'; p++) platform().teletype(static_cast<uint8_t>(*p));
  // Output through the console is seen at once, also where a long task
  // follows before the next wait ("please wait ..." before a topic loads).
  platform().present();
}

void write_console_text(const char* text) {
  for (const char* p = text; *p; p++) {
    if (*p == '\n') platform().teletype('\r');
    platform().teletype(static_cast<uint8_t>(*p));
  }
}

int put_char(int c) {
  platform().teletype(static_cast<uint8_t>(c & 0x7F));
  return c;
}

void reset_console_state() {
  constexpr uint8_t MONO[4] = {0x07, 0x70, 0x07, 0x0F};
  constexpr uint8_t COLOR[4] = {0x0A, 0x30, 0x0E, 0x0F};
  std::memcpy(mono_attributes, MONO, sizeof MONO);
  std::memcpy(color_attributes, COLOR, sizeof COLOR);
  color_adapter = 0;
  retrace_wait = 0;
  TUTOR_DRAWING_GLOBALS(TUTOR_START_GLOBAL)
}

namespace {
// The starting values hold from load on, before main runs.
[[maybe_unused]] const bool started = (reset_console_state(), true);
}  // namespace

}  // namespace tutor
