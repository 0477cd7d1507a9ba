// The commands a key can give, as read_command returns them.
#pragma once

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
  CMD_HELP = 17,         // F1 or ?: the keys of the place
  CMD_SCROLL_HOME = 18,  // Home: a scrolling page's first lines
  CMD_SCROLL_END = 19,   // End: its last lines
};

}  // namespace tutor
