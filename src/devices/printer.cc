// Page printing on LPT1: confirmation, sheets of page text with banner and closing lines, faults.
#include "devices/printer.h"

#include <cstring>
#include <string>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen_layout.h"
#include "content/topic.h"
#include "frame/decimal.h"
#include "frame/frame.h"
#include "platform/platform.h"
#include "platform/shown_text.h"

namespace tutor {

const char banner_text[68] = "tutor - an interactive tutorial in digital logic design            ";

namespace {

// Screen rows of the printout, 79 columns each.
constexpr char CONFIRM_TEXT[] =
    "                          Print page?  (press Y or N)                          ";
constexpr char PRINTING_TEXT[] =
    "           Printing current page.  Press Q to stop (within 2 lines).           ";
constexpr char FAULT_TEXT[] =
    "                           >>> Error in printing <<<                           ";
constexpr char RESUME_TEXT[] =
    "                        Press any key to resume tutorial                       ";
constexpr char BLANK_TEXT[] =
    "                                                                               ";
static_assert(sizeof(CONFIRM_TEXT) == 80 && sizeof(PRINTING_TEXT) == 80 &&
              sizeof(FAULT_TEXT) == 80 && sizeof(RESUME_TEXT) == 80 && sizeof(BLANK_TEXT) == 80);

// The printer's own words on the printout (why it failed, where it went)
// stand on the row above the prompts, the one an S2 or S3 page leaves blank:
// from column 1, at most this many columns.
constexpr int MESSAGE_ROW = STATUS_ROW - 1;
constexpr size_t MESSAGE_COLUMNS = 78;

constexpr int SHEET_LINES = 55;
// print_line's result when it met the end of the text.
constexpr int TEXT_ENDED = 0x80;
constexpr uint8_t LINE_FEED = 0x0A;
constexpr uint8_t FORM_FEED = 0x0C;
constexpr uint8_t ESC = 0x1B;

// Epson: emphasised and double-strike print on, and off.
constexpr uint8_t EMPHASIS_ON[4] = {ESC, 'E', ESC, 'G'};
constexpr uint8_t EMPHASIS_OFF[4] = {ESC, 'F', ESC, 'H'};

constexpr uint8_t PRINTER_FAULT = PRINTER_TIMEOUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER;

// The spacing lines.
constexpr uint8_t empty_line[] = {CODE_END_LINE};
constexpr uint8_t form_feed_line[] = {FORM_FEED, CODE_END_LINE};

// The banner template: banner_text, three blanks, "page", three blanks.
constexpr int BANNER_NUMBER_COLUMN = 75;
char banner[78];

// Q came while the printer held a byte: nothing more is sent, and the
// printout ends as after Q between lines.
bool stopped_in_byte = false;

int put_sequence(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; i++) {
    if (!printer_put(bytes[i])) return 0;
  }
  return 1;
}

int put_string(const char* text) {
  return put_sequence(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)));
}

// print_line on the text at `p`, which it leaves after what it read.
int print_from(const uint8_t*& p) {
  for (;;) {
    uint8_t b = *p++;
    switch (b) {
      case CODE_END_LINE: return printer_put(LINE_FEED);
      case CODE_END_PAGE:
      case CODE_END_TEXT: return TEXT_ENDED;
      case CHAR_STX:
        if (!put_string("<STX>")) return 0;
        break;
      case CHAR_ETX:
        if (!put_string("<ETX>")) return 0;
        break;
      case CODE_COLOR_0:
        if (!emphasis_off()) return 0;
        break;
      case CODE_COLOR_1:
      case CODE_COLOR_3:
        if (!emphasis_on()) return 0;
        break;
      default:
        // Every other code, CODE_COLOR_2 among them, prints nothing.
        if ((b >= 0x20 && b <= 0x7E) || b == FORM_FEED) {
          if (!printer_put(b)) return 0;
        }
        break;
    }
  }
}

// A fixed line printed.
int print_text(const uint8_t* line) { return print_from(line); }
int print_text(const char* line) { return print_text(reinterpret_cast<const uint8_t*>(line)); }

// How a printout ended.
enum class Printout { whole, stopped, fault };

// The printout's name for a printer that holds it: the program, the topic
// and the page.
std::string printout_title() {
  std::string topic(topic_title, strnlen(topic_title, sizeof topic_title));
  topic.erase(topic.find_last_not_of(' ') + 1);
  return "tutor: " + topic + ", page " + std::to_string(cur_page - toc + 1);
}

// A whole printout handed on by a printer that holds it until then. Keys
// typed meanwhile act as between lines: Q stops the hand-off, any other
// beeps and it goes on.
Printout hand_on() {
  for (;;) {
    uint8_t status = platform().printer_submit();
    if (status & PRINTER_FAULT) return Printout::fault;
    if (!(status & PRINTER_KEY_WAITING)) return Printout::whole;
    if (read_command() == CMD_QUIT) return Printout::stopped;
    beep();
  }
}

// The printer's words on the message row, made safe and cut to fit; a row
// of blanks for none.
void draw_message(const std::string& message) {
  std::string shown = shown_text(message);
  std::string row = " ";
  size_t columns = 0;
  for (size_t i = 0; i < shown.size(); i++) {
    auto byte = static_cast<unsigned char>(shown[i]);
    if (byte >= 0x80 && byte < 0xC0) continue;  // within a character already counted
    if (++columns > MESSAGE_COLUMNS) {
      row.resize(1 + MESSAGE_COLUMNS - 3);
      row += "...";
      break;
    }
    // The screen's character set has no UTF-8: a character beyond ASCII shows as one '?'.
    row += byte < 0x80 ? static_cast<char>(byte) : '?';
  }
  row.resize(SCREEN_COLS - 1, ' ');
  draw_text_line(row.c_str(), MESSAGE_ROW, CODE_COLOR_0);
}

// The sheets of the page from its first line.
Printout print_sheets() {
  text_ptr = cur_page->text + 1;
  int sheet = 1;
  bool ended = false;
  bool stopped = false;
  while (!ended && !stopped) {
    if (!print_text(banner_line(sheet))) return Printout::fault;
    print_text(empty_line);
    print_text(empty_line);
    if (sheet == 1) {
      emphasis_on();
      if (!print_text(make_header_line())) return Printout::fault;
      emphasis_off();
      print_text(empty_line);
    }

    for (int n = 0; n < SHEET_LINES; n++) {
      int result = print_line();
      if (result == TEXT_ENDED) {
        ended = true;
        break;
      }
      if (result == 0) return Printout::fault;
      if (key_available()) {
        if (read_command() == CMD_QUIT) {
          stopped = true;
          break;
        }
        beep();
      }
    }

    if (ended && !stopped) {
      if (cur_page->kind == KIND_S3 || cur_page->kind == KIND_S2) {
        if (!print_text(cur_page->kind == KIND_S3 ? s3_status_line() : s2_status_line()))
          return Printout::fault;
      }
      emphasis_on();
      if (!print_text(cmd_line_full())) return Printout::fault;
      emphasis_off();
    }

    print_text(form_feed_line);
    sheet++;
  }
  return stopped ? Printout::stopped : Printout::whole;
}

}  // namespace

void print_page() {
  draw_text_line(BLANK_TEXT, COMMAND_ROW, CODE_COLOR_0);
  draw_text_line(CONFIRM_TEXT, STATUS_ROW, CODE_COLOR_1);

  if (to_upper(read_key()) != 'Y') return;

  draw_text_line(PRINTING_TEXT, STATUS_ROW, CODE_COLOR_1);
  stopped_in_byte = false;
  platform().printer_title(printout_title());
  platform().printer_open();
  Printout result = printer_ready() ? print_sheets() : Printout::fault;
  if (result == Printout::fault && stopped_in_byte) result = Printout::stopped;
  // Only a whole printout is handed on by a printer that holds it until then.
  if (result == Printout::whole) result = hand_on();
  // The device is let go before the fault display waits for its key.
  platform().printer_close();
  if (result == Printout::fault) {
    print_error();
    return;
  }
  while (key_available()) read_key();
  // Where a whole printout went, until the next key.
  std::string receipt = result == Printout::whole ? platform().printer_message() : "";
  if (!receipt.empty()) {
    draw_message(receipt);
    draw_text_line(BLANK_TEXT, STATUS_ROW, CODE_COLOR_1);
    draw_text_line(RESUME_TEXT, COMMAND_ROW, CODE_COLOR_1);
    read_key();
  }
}

int print_line() {
  const uint8_t* p = text_ptr;
  int result = print_from(p);
  text_ptr += p - text_ptr;
  return result;
}

int printer_ready() { return (platform().printer_status() & PRINTER_FAULT) ? 0 : 1; }

int printer_put(uint8_t byte) {
  if (stopped_in_byte) return 0;
  for (;;) {
    uint8_t status = platform().printer_output(byte);
    if (status & PRINTER_FAULT) return 0;
    if (!(status & PRINTER_KEY_WAITING)) return 1;
    // A key while the printer holds the byte: Q stops the printout at once,
    // any other key beeps and the byte waits on, as between lines.
    if (read_command() == CMD_QUIT) {
      stopped_in_byte = true;
      return 0;
    }
    beep();
  }
}

int emphasis_on() { return put_sequence(EMPHASIS_ON, 4); }

int emphasis_off() { return put_sequence(EMPHASIS_OFF, 4); }

char* banner_line(int sheet) {
  std::memcpy(banner, banner_text, 67);
  std::memcpy(banner + 67, "   page   ", 10);
  banner[77] = '\0';
  format_decimal(banner + BANNER_NUMBER_COLUMN, static_cast<unsigned>(sheet), 3);
  return banner;
}

void print_error() {
  beep();
  std::string reason = platform().printer_message();
  if (!reason.empty()) draw_message(reason);
  draw_text_line(FAULT_TEXT, STATUS_ROW, CODE_COLOR_1);
  draw_text_line(RESUME_TEXT, COMMAND_ROW, CODE_COLOR_1);
  read_key();
}

}  // namespace tutor
