// The topic loop: a topic opened and compiled, then each page framed, played and its command done.
#include <cstring>

#include "console/console.h"
#include "content/compiled_text.h"
#include "content/content.h"
#include "content/topic.h"
#include "devices/printer.h"
#include "driver/errors.h"
#include "navigation/navigation.h"
#include "viewer/viewer.h"

namespace tutor {

char work_line[83];

namespace {

// Each 79 characters: column 79 of the bottom row stays as cleared.
uint8_t first_page_commands[] =
    "   Space: next page       G: go to page      P: print      R: return to menu   ";
uint8_t middle_page_commands[] =
    " Space: next page    B: back up   G: go to page   P: print   R: return to menu ";
uint8_t last_page_commands[] =
    "     B: back up       G: go to page       P: print       R: return to menu     ";

// Header line layout.
constexpr int HEADER_BLANKS = 79;
constexpr int TOPIC_TITLE_COLUMN = 1;
constexpr int PAGE_TITLE_COLUMN = 23;
constexpr int PAGE_WORD_COLUMN = 72;
constexpr int PAGE_NUMBER_COLUMN = 77;

constexpr int HEADER_ROW = 0;
constexpr int COMMAND_ROW = 24;

bool on_first_page() { return cur_page == &toc[0]; }
bool has_next_page() { return cur_page[1].text != nullptr; }

}  // namespace

uint8_t* cmd_line_first() { return first_page_commands; }
uint8_t* cmd_line_full() { return middle_page_commands; }
uint8_t* cmd_line_last() { return last_page_commands; }

char* make_header_line() {
  std::memset(work_line, ' ', HEADER_BLANKS);
  put_text(work_line + TOPIC_TITLE_COLUMN, topic_title);
  put_text(work_line + PAGE_TITLE_COLUMN, cur_page->title);
  std::memcpy(work_line + PAGE_WORD_COLUMN, "page ", 5);
  int digits =
      format_decimal(work_line + PAGE_NUMBER_COLUMN, static_cast<unsigned>(cur_page - toc + 1), 3);
  // One blank after the number: pages 10 and up fill the whole row.
  work_line[PAGE_NUMBER_COLUMN + digits] = ' ';
  work_line[PAGE_NUMBER_COLUMN + digits + 1] = '\0';
  return work_line;
}

void draw_page_frame() {
  clear_screen();
  cur_attr = CODE_COLOR_1;
  uint8_t* saved = text_ptr;
  text_ptr = reinterpret_cast<uint8_t*>(make_header_line());
  render_line(HEADER_ROW);
  if (on_first_page())
    text_ptr = cmd_line_first();
  else if (!has_next_page())
    text_ptr = cmd_line_last();
  else
    text_ptr = cmd_line_full();
  render_line(COMMAND_ROW);
  cur_attr = CODE_COLOR_0;
  text_ptr = saved;
}

bool ends_page(int command) {
  switch (command) {
    case CMD_RETURN:
    case CMD_GO_TO_PAGE:
    case CMD_PRINT: return true;
    case CMD_NEXT_PAGE: return has_next_page();
    case CMD_BACK_UP: return !on_first_page();
    default: return false;
  }
}

void next_opr(int command) {
  resume_pending = 0;
  hide_cursor();
  // ends_page let Space and B through only where the move is possible.
  switch (command) {
    case CMD_NEXT_PAGE: cur_page++; break;
    case CMD_BACK_UP: cur_page--; break;
    case CMD_GO_TO_PAGE: go_to_page(); break;
    case CMD_PRINT: print_page(); break;
    default: internal_error(ERROR_BAD_COMMAND);
  }
}

void run_topic(const char* name) {
  open_content_file(name);
  load_topic();
  close_content_file();
  play_loaded_topic();
  release_topic();
}

void play_loaded_topic() {
  cur_page = &toc[0];
  // A topic without a page header has only the end mark: nothing to show.
  if (cur_page->text == nullptr) {
    beep();
    return;
  }
  view_topic();
}

void view_topic() {
  for (;;) {
    draw_page_frame();
    text_ptr = cur_page->text;
    int command = play_page();
    if (command == CMD_RETURN) return;
    next_opr(command);
  }
}

}  // namespace tutor
