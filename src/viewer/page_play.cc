// Page play by kind: a plain page, a live region that scrolls itself, a region the user scrolls.
#include "console/compiled_text.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/keyboard.h"
#include "console/screen_layout.h"
#include "content/topic.h"
#include "frame/frame.h"
#include "viewer/viewer.h"

namespace tutor {

namespace {

// Draws the line at text_ptr on `row` in one go. Codes in it are not carried
// out: a pause code only stops render_line, which then goes on with the rest.
void draw_whole_line(int row) {
  resume_pending = 0;
  while (is_pause_code(render_line(row))) {
  }
  resume_pending = 0;
}

// Draws on `row` from text_ptr until the line is done, carrying out its codes.
// Gives 0 when the line is done, the end code when the page's text is, or a
// page-ending command.
int play_line(int row) {
  for (;;) {
    uint8_t code = render_line(row);
    if (is_end_code(code)) return code;
    if (code != 0) {
      int command = handle_page_code(code);
      if (command != CMD_NONE) return command;
    }
    // A timed pause stopped the line: it goes on where it stopped.
    if (!resume_pending) return 0;
  }
}

// What an S3 page shows of its text: the line on the region's top row, and
// the first line below its bottom row (the page's end byte when none is left).
struct Region {
  uint8_t* top;
  uint8_t* bottom;
};

// Moves the text up one line, bringing the next line in at the bottom; false
// when the last line is on the bottom row already.
bool region_down(Region& region) {
  uint8_t* found = next_line(region.bottom);
  if (found == nullptr) return false;
  scroll_up(FIRST_TEXT_ROW, LAST_REGION_ROW);
  text_ptr = region.bottom;
  draw_whole_line(LAST_REGION_ROW);
  region.top = next_line(region.top);
  region.bottom = found;
  return true;
}

// Moves the text down one line, bringing the line before in at the top;
// false when the first line is on the top row already.
bool region_up(Region& region) {
  uint8_t* found = prev_line(region.top);
  if (found == nullptr) return false;
  scroll_down(FIRST_TEXT_ROW, LAST_REGION_ROW);
  text_ptr = found;
  draw_whole_line(FIRST_TEXT_ROW);
  region.bottom = prev_line(region.bottom);
  region.top = found;
  return true;
}

}  // namespace

int draw_rows(int last_row) {
  for (int row = FIRST_TEXT_ROW; row <= last_row; row++) {
    resume_pending = 0;
    int result = play_line(row);
    if (is_end_code(result)) break;
    if (result != 0) return result;
  }
  video_on();
  return 0;
}

int run_live_region() {
  for (;;) {
    scroll_up(FIRST_TEXT_ROW, LAST_REGION_ROW);
    resume_pending = 0;
    int result = play_line(LAST_REGION_ROW);
    if (is_end_code(result)) return 0;
    if (result != 0) return result;
  }
}

int scroll_region() {
  Region region = {cur_page->text + 1, text_ptr};
  for (;;) {
    int command = read_command();
    if (ends_page(command)) return command;
    // At either end of the text the keys do nothing, without a beep.
    switch (command) {
      case CMD_SCROLL_DOWN: region_down(region); break;
      case CMD_SCROLL_UP: region_up(region); break;
      case CMD_SCROLL_END:
        while (region_down(region)) {
        }
        break;
      case CMD_SCROLL_HOME:
        while (region_up(region)) {
        }
        break;
      default: beep();
    }
  }
}

int await_page_command() {
  for (;;) {
    int command = read_command();
    if (ends_page(command)) return command;
    beep();
  }
}

uint8_t* next_line(uint8_t* line) {
  for (uint8_t* p = line;; p++) {
    if (*p == CODE_END_LINE) return p + 1;
    if (is_end_code(*p)) return nullptr;
  }
}

uint8_t* prev_line(uint8_t* line) {
  if (line[-1] == CODE_END_PAGE) return nullptr;
  uint8_t* p = line - 2;
  while (*p != CODE_END_LINE && *p != CODE_END_PAGE) p--;
  return p + 1;
}

int play_page() {
  text_ptr++;  // over the page's start byte
  cur_attr = CODE_COLOR_0;
  // Keys typed before the page is shown do not count.
  while (key_available()) read_key();
  int command;
  switch (cur_page->kind) {
    case KIND_S1:
      command = draw_rows(LAST_S1_ROW);
      if (command != CMD_NONE) return command;
      return await_page_command();
    case KIND_S2:
      draw_status_line(s2_status_line());
      command = draw_rows(LAST_REGION_ROW);
      if (command != CMD_NONE) return command;
      command = run_live_region();
      if (command != CMD_NONE) return command;
      return await_page_command();
    case KIND_S3:
      draw_status_line(s3_status_line());
      command = draw_rows(LAST_REGION_ROW);
      if (command != CMD_NONE) return command;
      return scroll_region();
    default: internal_error(ERROR_BAD_PAGE_KIND);
  }
}

}  // namespace tutor
