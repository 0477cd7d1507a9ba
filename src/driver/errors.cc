// Fatal errors and putting the console back: the two ways the program ends.
#include "driver/errors.h"

#include <string>

#include "console/console.h"
#include "driver/driver.h"
#include "platform/platform.h"

namespace tutor {

namespace {

// Indexed by error code, so the order must match the codes; entry 0 is null because codes with a
// message start at 1.
const char* const ErrorMessageTable[] = {
    nullptr,
    "insufficient memory. \n",
    "premature end of file encountered. \n",
    "table of contents array exceeded.  \n",
    "required file not found. \n",
    "error in table of contents. \n",
    "invalid control char detected. \n",
    "invalid command to next_opr (). \n",
    "too many lines in u_scroll (). \n",
    "topic file too large. \n",
};
constexpr int ERROR_CODES = sizeof ErrorMessageTable / sizeof ErrorMessageTable[0];

}  // namespace

void restore_console() {
  erase_screen();
  platform().set_cursor_shape(0x0B, 0x0D);
  platform().restore_terminal();
}

void internal_error(int code, std::string_view detail) {
  // The console is put back first, so the erase in restore_console cannot wipe the message.
  restore_console();
  video_on();
  std::string text = "  Internal error: ";
  // Code 0 must not reach the table, whose null entry cannot be appended to a string; 0, 42 and -3
  // are printed as numbers.
  if (code >= 1 && code < ERROR_CODES)
    text += ErrorMessageTable[code];
  else
    text += std::to_string(code) + " \n";
  platform().write_stdout(text);
  if (!detail.empty()) platform().write_stderr("tutor: " + std::string(detail) + "\n");
  platform().exit_program(1);
}

}  // namespace tutor
