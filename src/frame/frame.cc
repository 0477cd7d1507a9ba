// The page frame: the header line, the command lines and the status lines around a page's text.
#include "frame/frame.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/screen_layout.h"
#include "content/content.h"
#include "content/topic.h"
#include "frame/decimal.h"
#include "platform/video_memory.h"

namespace tutor {

char work_line[83];

namespace {

// Each 79 characters: column 79 of the bottom row stays as cleared.
const uint8_t first_page_commands[] =
    "   Space: next page       G: go to page      P: print      R: return to menu   ";
const uint8_t middle_page_commands[] =
    " Space: next page    B: back up   G: go to page   P: print   R: return to menu ";
const uint8_t last_page_commands[] =
    "     B: back up       G: go to page       P: print       R: return to menu     ";

// Header line layout.
constexpr int HEADER_BLANKS = 79;
constexpr int TOPIC_TITLE_COLUMN = 1;
constexpr int PAGE_TITLE_COLUMN = 23;
constexpr int PAGE_WORD_COLUMN = 72;
constexpr int PAGE_NUMBER_COLUMN = 77;

// A status line: blanks in colour 0, the text in colour 1, back to colour 0.
template <int Blanks, std::size_t N>
constexpr std::array<uint8_t, Blanks + N + 3> make_status_line(const char (&text)[N]) {
  std::array<uint8_t, Blanks + N + 3> line{};
  std::size_t i = 0;
  line[i++] = CODE_COLOR_0;
  for (int b = 0; b < Blanks; b++) line[i++] = ' ';
  line[i++] = CODE_COLOR_1;
  for (std::size_t k = 0; k + 1 < N; k++) line[i++] = static_cast<uint8_t>(text[k]);
  line[i++] = CODE_COLOR_0;
  line[i] = CODE_END_LINE;
  return line;
}

constexpr auto s2_status = make_status_line<24>(" Ctrl-S: pause    Ctrl-Q: resume ");
constexpr auto s3_status =
    make_status_line<15>(" U or PgUp: scroll up     D or PgDn: scroll down ");

}  // namespace

bool on_first_page() { return cur_page == &toc[0]; }
bool has_next_page() { return cur_page[1].text != nullptr; }

const uint8_t* cmd_line_first() { return first_page_commands; }
const uint8_t* cmd_line_full() { return middle_page_commands; }
const uint8_t* cmd_line_last() { return last_page_commands; }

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
  draw_text_line(make_header_line(), HEADER_ROW, CODE_COLOR_1);
  const uint8_t* commands;
  if (on_first_page())
    commands = cmd_line_first();
  else if (!has_next_page())
    commands = cmd_line_last();
  else
    commands = cmd_line_full();
  draw_text_line(commands, COMMAND_ROW, CODE_COLOR_1);
}

const uint8_t* s2_status_line() { return s2_status.data(); }
const uint8_t* s3_status_line() { return s3_status.data(); }

void show_screen(uint8_t* image) {
  clear_screen();
  text_ptr = image;
  // Row 25 lies below the screen; the image block ends in zero bytes for it.
  for (int row = 0; row <= SCREEN_ROWS; row++) render_line(row);
  video_on();
}

void draw_status_line(const uint8_t* line) { draw_text_line(line, STATUS_ROW, CODE_COLOR_1); }

}  // namespace tutor
