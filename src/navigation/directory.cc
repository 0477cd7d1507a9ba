// The directory of a topic's pages, and going to a page by its number.
#include <array>
#include <cstddef>
#include <cstring>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen_layout.h"
#include "content/content.h"
#include "content/topic.h"
#include "frame/decimal.h"
#include "frame/frame.h"
#include "frame/help.h"
#include "navigation/navigation.h"
#include "platform/platform.h"

namespace tutor {

namespace {

constexpr uint8_t KEY_ENTER = 0x0D;
constexpr uint8_t KEY_ESCAPE = 0x1B;

// The header, the bottom rule and the prompt stand on a page's header, status
// and command rows; the entries fill the rows between the rules.
constexpr int COLUMN_HEADER_ROW = 2;
constexpr int TOP_RULE_ROW = 3;
constexpr int FIRST_ENTRY_ROW = 4;
constexpr int BOTTOM_RULE_ROW = STATUS_ROW;
constexpr int LAST_ENTRY_ROW = BOTTOM_RULE_ROW - 1;
constexpr int PROMPT_ROW = COMMAND_ROW;

// The right half of a row lists the page 19 entries further on.
constexpr int RIGHT_HALF_OFFSET = LAST_ENTRY_ROW - FIRST_ENTRY_ROW + 1;

// Byte positions in a directory row: a colour code, then number and title, per half.
constexpr int LEFT_COLOR = 0;
constexpr int LEFT_NUMBER = 1;
constexpr int LEFT_TITLE = 4;
constexpr int RIGHT_COLOR = 40;
constexpr int RIGHT_NUMBER = 41;
constexpr int RIGHT_TITLE = 44;
constexpr int ROW_END = 81;

constexpr int HEADER_LENGTH = 80;
constexpr int DIRECTORY_WORD_COLUMN = 70;
constexpr int RULE_LENGTH = 79;

const char column_header[] = "Page   Title                           Page   Title";

// After the cursor's place: room for the two digits, and the way out.
constexpr char PROMPT_TAIL[] = "   or Esc to stay   ";
static_assert(sizeof PROMPT_TAIL - 1 == 20, "the prompt fills columns 0 to 76");

// The prompt text, the cursor's place (CODE_WAIT), then the tail, whose
// blanks cover any echoed digits.
template <std::size_t N>
constexpr std::array<uint8_t, N + sizeof PROMPT_TAIL> make_prompt(const char (&text)[N]) {
  std::array<uint8_t, N + sizeof PROMPT_TAIL> line{};
  std::size_t i = 0;
  for (std::size_t k = 0; k + 1 < N; k++) line[i++] = static_cast<uint8_t>(text[k]);
  line[i++] = CODE_WAIT;
  for (std::size_t k = 0; k + 1 < sizeof PROMPT_TAIL; k++)
    line[i++] = static_cast<uint8_t>(PROMPT_TAIL[k]);
  line[i] = CODE_END_LINE;
  return line;
}

constexpr auto prompt = make_prompt("Type page number (or nothing) followed by Enter (Return) ");

// Number and title of an entry at their places in work_line; the colour code
// before them marks the current page.
void put_entry(TocEntry* entry, int color_at, int number_at, int title_at) {
  if (entry == cur_page) work_line[color_at] = static_cast<char>(CODE_COLOR_3);
  char number[3];
  format_decimal(number, static_cast<unsigned>(entry - toc + 1), sizeof number);
  put_text(work_line + number_at, number);
  put_text(work_line + title_at, entry->title);
}

// Enter ends an entry; Esc ends it as Enter alone does, throwing away any
// digit typed, so that it leaves the directory for the current page.
bool ends_entry(uint8_t key, char* entry) {
  if (key == KEY_ESCAPE) entry[0] = entry[1] = '\0';
  return key == KEY_ENTER || key == KEY_ESCAPE;
}

// The next key as the entry takes it: a special key reads as 0, but F1
// reads as '?', since both ask for the keys of the directory.
uint8_t read_entry_key() {
  uint8_t key = read_key();
  if (key != KEY_EXTENDED) return key;
  return read_key() == SCAN_F1 ? '?' : 0;
}

// The keys of the directory on a screen of their own, then the directory
// again with the digits typed so far after its prompt.
void show_directory_keys(const char* entry, int typed) {
  show_help(HelpPlace::directory);
  draw_directory();
  video_on();
  for (int place = 0; place < typed; place++) put_char(static_cast<uint8_t>(entry[place]));
}

// One attempt at typing a page number into entry. True when it ended with
// Enter or Esc; false when a key was refused, after its answer was given.
bool read_page_number(char* entry) {
  int typed = 0;
  for (;;) {
    uint8_t key = read_entry_key();
    if (key == '?') {
      show_directory_keys(entry, typed);
      continue;
    }
    if (ends_entry(key, entry)) return true;
    uint8_t lowest = typed == 0 ? '1' : '0';
    if (typed == 2 || key < lowest || key > '9') {
      // Before the first digit nothing has been echoed: the prompt stays as it is.
      if (typed == 0)
        beep();
      else
        page_number_error();
      return false;
    }
    put_char(key);
    entry[typed++] = static_cast<char>(key);
  }
}

}  // namespace

const uint8_t* page_number_prompt() { return prompt.data(); }

void page_number_error() {
  beep();
  draw_text_line(page_number_prompt(), PROMPT_ROW, CODE_COLOR_2);
}

void draw_directory() {
  clear_screen();

  std::memset(work_line, ' ', HEADER_LENGTH);
  work_line[HEADER_LENGTH] = '\0';
  put_text(work_line + 1, topic_title);
  std::memcpy(work_line + DIRECTORY_WORD_COLUMN, "DIRECTORY", 9);
  draw_text_line(work_line, HEADER_ROW, CODE_COLOR_1);

  draw_text_line(column_header, COLUMN_HEADER_ROW, CODE_COLOR_2);
  std::memset(work_line, '-', RULE_LENGTH);
  work_line[RULE_LENGTH] = ' ';
  work_line[RULE_LENGTH + 1] = '\0';
  draw_text_line(work_line, TOP_RULE_ROW, CODE_COLOR_2);
  draw_text_line(work_line, BOTTOM_RULE_ROW, CODE_COLOR_2);
  // Drawn before the entries, so that the cursor it places stays at column 57.
  draw_text_line(page_number_prompt(), PROMPT_ROW, CODE_COLOR_2);

  for (int row = FIRST_ENTRY_ROW; row <= LAST_ENTRY_ROW; row++) {
    std::memset(work_line, ' ', ROW_END);
    work_line[ROW_END] = '\0';
    work_line[LEFT_COLOR] = static_cast<char>(CODE_COLOR_0);
    work_line[RIGHT_COLOR] = static_cast<char>(CODE_COLOR_0);
    TocEntry* left = find_page(row - FIRST_ENTRY_ROW);
    if (left == nullptr) break;
    put_entry(left, LEFT_COLOR, LEFT_NUMBER, LEFT_TITLE);
    TocEntry* right = find_page(row - FIRST_ENTRY_ROW + RIGHT_HALF_OFFSET);
    if (right != nullptr) put_entry(right, RIGHT_COLOR, RIGHT_NUMBER, RIGHT_TITLE);
    draw_text_line(work_line, row, CODE_COLOR_2);
  }
}

void go_to_page() {
  draw_directory();
  video_on();
  for (;;) {
    char entry[3] = {0, 0, 0};
    if (!read_page_number(entry)) continue;
    int16_t number;
    if (parse_decimal(entry, &number) == 0) return;  // Enter alone: stay on this page
    TocEntry* chosen = find_page(number - 1);
    if (chosen == nullptr) {
      page_number_error();
      continue;
    }
    cur_page = chosen;
    return;
  }
}

}  // namespace tutor
