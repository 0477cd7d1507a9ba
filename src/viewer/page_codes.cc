// In-page codes: waits for Enter, timed pauses with hold and release, transmit blocks.
#include <cstdint>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/keyboard.h"
#include "devices/serial.h"
#include "viewer/viewer.h"

namespace tutor {

namespace {

// Hundredths of a second, by code - CODE_PAUSE_1.
constexpr uint32_t PAUSE_LENGTHS[] = {50, 100, 200, 400};

int wait_for_enter() {
  video_on();
  for (;;) {
    int command = read_command();
    if (command == CMD_ENTER) return CMD_NONE;
    if (ends_page(command)) return command;
    beep();
  }
}

// Ctrl-S during a pause: nothing moves until Ctrl-Q or a page-ending key.
int hold_pause() {
  for (;;) {
    int command = read_command();
    if (command == CMD_RESUME) return CMD_NONE;
    if (ends_page(command)) return command;
    beep();
  }
}

int timed_pause(uint32_t length) {
  video_on();
  // The time held counts towards the pause: the start never moves.
  uint32_t start = read_clock();
  for (;;) {
    if (elapsed_since(start) >= length) return CMD_NONE;
    if (!key_available()) {
      idle_until(start, length);
      continue;
    }
    int command = read_command();
    if (ends_page(command)) return command;
    if (command == CMD_PAUSE) {
      command = hold_pause();
      if (command != CMD_NONE) return command;
    } else {
      beep();
    }
  }
}

}  // namespace

int handle_page_code(int code) {
  if (code == CODE_WAIT) return wait_for_enter();
  if (is_pause_code(code)) return timed_pause(PAUSE_LENGTHS[code - CODE_PAUSE_1]);
  if (code == CODE_TX_BEGIN) {
    // The display stays as it is: a block before any pause goes out unseen.
    transmit_block();
    return CMD_NONE;
  }
  internal_error(ERROR_BAD_CONTROL_CHAR);
}

}  // namespace tutor
