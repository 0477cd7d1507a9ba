// Reading keys and turning them into commands.
#include "console/keyboard.h"

#include "platform/platform.h"

namespace tutor {

// Values outside a to z pass through, including the -1 that compile_code hands over at end of
// file.
int to_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Dropping the high bit turns 0xD1 into 0x51, 'Q'; scan codes read through here are reduced the
// same way.
uint8_t read_key() { return platform().read_key_byte() & 0x7F; }

CommandCode read_command() {
  // Folding to upper case first lets one case label serve both forms of a letter; digits and
  // control bytes are unaffected.
  int c = to_upper(read_key());
  switch (c) {
    case 0x13: return CMD_PAUSE;
    case 0x11: return CMD_RESUME;
    case 'Q': return CMD_QUIT;
    case 'R': return CMD_RETURN;
    case ' ': return CMD_NEXT_PAGE;
    case 'B': return CMD_BACK_UP;
    case 'G': return CMD_GO_TO_PAGE;
    case 'P': return CMD_PRINT;
    case 'U': return CMD_SCROLL_UP;
    case 'D': return CMD_SCROLL_DOWN;
    case '1': return CMD_TOPIC_1;
    case '2': return CMD_TOPIC_2;
    case '3': return CMD_TOPIC_3;
    case '4': return CMD_TOPIC_4;
    case 'H': return CMD_ORDER;
    case 0x0D: return CMD_ENTER;
    case '?': return CMD_HELP;
    case KEY_EXTENDED: {
      // The second byte is always consumed, so it never counts as a key.
      uint8_t scan = read_key();
      if (scan == SCAN_PGUP || scan == SCAN_UP) return CMD_SCROLL_UP;
      if (scan == SCAN_PGDN || scan == SCAN_DOWN) return CMD_SCROLL_DOWN;
      if (scan == SCAN_HOME) return CMD_SCROLL_HOME;
      if (scan == SCAN_END) return CMD_SCROLL_END;
      if (scan == SCAN_F1) return CMD_HELP;
      return CMD_NONE;
    }
    default: return CMD_NONE;
  }
}

// Returning 0 is unambiguous, because the lead byte of a special key is itself 0 and is not handed
// out as a plain key.
uint8_t read_plain_key() {
  uint8_t k = read_key();
  if (k != KEY_EXTENDED) return k;
  read_key();
  return 0;
}

}  // namespace tutor
