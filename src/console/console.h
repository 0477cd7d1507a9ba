// The console: render_line into video memory, and the small screen, key and clock services.
#pragma once

#include <cstdint>

#include "console/compiled_text.h"
#include "console/globals.h"

namespace tutor {

// Attribute sets of the four colour codes, indexed by code - 0x81.
extern uint8_t mono_attributes[4];
extern uint8_t color_attributes[4];
extern uint16_t color_adapter;  // 0 monochrome, 1 colour
extern uint16_t retrace_wait;   // 1 while the display is on

// The drawing of a line, where a topic's play stands: the text read next,
// the colour of the next character, a line stopped at a pause (and where it
// goes on), and the in-page cursor placed since the last character.
#define TUTOR_DRAWING_GLOBALS(X)     \
  X(uint8_t*, text_ptr, nullptr)     \
  X(uint8_t, cur_attr, CODE_COLOR_0) \
  X(uint16_t, resume_pending, 0)     \
  X(uint16_t, resume_offset, 0)      \
  X(uint8_t, resume_column, 0)       \
  X(uint8_t, cursor_placed, 0)
TUTOR_DRAWING_GLOBALS(TUTOR_DECLARE_GLOBAL)

// The active attribute set.
uint8_t* active_attributes();

uint8_t render_line(int row);
// Draws a fixed text of one line (up to its CODE_END_LINE) on `row`, from
// colour code `color` on; text_ptr, cur_attr and a line stopped at a pause
// are left as they were.
void draw_text_line(const uint8_t* text, int row, uint8_t color);
inline void draw_text_line(const char* text, int row, uint8_t color) {
  draw_text_line(reinterpret_cast<const uint8_t*>(text), row, color);
}
void clear_screen();
void erase_screen();
void video_on();
void video_off();
void hide_cursor();
void scroll_up(int top, int bottom);
void scroll_down(int top, int bottom);
int key_available();
void beep();
uint32_t read_clock();
uint32_t elapsed_since(uint32_t start);
// Blocks until a key waits or `length` hundredths have passed since `start`:
// what a timed wait does instead of spinning between its checks.
void idle_until(uint32_t start, uint32_t length);
void write_text(const char* text);
// Writes a text the way standard output does on the console: "\n" is CR LF.
void write_console_text(const char* text);
int put_char(int c);

// Puts every global above back to its starting value (they start so at load).
void reset_console_state();

}  // namespace tutor
