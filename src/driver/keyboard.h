// Key commands and the keyboard readers.
#pragma once

#include <cstdint>

namespace tutor {

enum CommandCode : int {
  CMD_NONE = 0,
  CMD_PAUSE = 1,
  CMD_RESUME = 2,
  CMD_QUIT = 3,
  CMD_RETURN = 4,
  CMD_NEXT_PAGE = 5,
  CMD_BACK_UP = 6,
  CMD_GO_TO_PAGE = 7,
  CMD_PRINT = 8,
  CMD_SCROLL_UP = 9,
  CMD_SCROLL_DOWN = 10,
  CMD_TOPIC_1 = 11,
  CMD_TOPIC_2 = 12,
  CMD_TOPIC_3 = 13,
  CMD_TOPIC_4 = 14,
  CMD_ORDER = 15,
  CMD_ENTER = 16,
};

// Extended-key second bytes. The Up and Down arrows scroll as U and D do.
constexpr uint8_t KEY_EXTENDED = 0x00;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PGUP = 0x49;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PGDN = 0x51;
constexpr uint8_t SCAN_NONE = 0x7F;  // a special key that means nothing anywhere

uint8_t read_key();
CommandCode read_command();
uint8_t read_plain_key();
int to_upper(int c);

}  // namespace tutor
