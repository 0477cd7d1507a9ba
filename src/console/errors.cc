// Fatal errors and putting the console back: the two ways the program ends.
#include "console/errors.h"

#include <string>

#include "console/console.h"
#include "platform/platform.h"

namespace tutor {

namespace {

// The message of each ErrorCode, at its index.
const char* const ErrorMessageTable[] = {
    nullptr,
    "insufficient memory. \n",                // ERROR_NO_MEMORY
    "premature end of file encountered. \n",  // ERROR_PREMATURE_END
    "table of contents array exceeded.  \n",  // ERROR_TOC_EXCEEDED
    "required file not found. \n",            // ERROR_FILE_NOT_FOUND
    "error in table of contents. \n",         // ERROR_BAD_PAGE_KIND
    "invalid control char detected. \n",      // ERROR_BAD_CONTROL_CHAR
    "invalid command to next_opr (). \n",     // ERROR_BAD_COMMAND
    "too many lines in u_scroll (). \n",      // ERROR_TOO_MANY_LINES
    "topic file too large. \n",               // ERROR_TOPIC_TOO_LARGE
};
// A code added without its message, or a message without its code, stops the build. The null at
// index 0 counts as an entry, so nine codes need ten.
static_assert(sizeof ErrorMessageTable / sizeof ErrorMessageTable[0] == ERROR_CODE_END);

}  // namespace

void restore_console() {
  erase_screen();
  platform().video_memory().set_cursor_shape(CURSOR_UNDERLINE);
  platform().restore_terminal();
}

std::string error_text(ErrorCode code) {
  // Index 0 holds a null pointer, which must not reach std::string, so codes below 1 as well as
  // those past the table give an empty text.
  std::string text = code >= 1 && code < ERROR_CODE_END ? ErrorMessageTable[code] : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void internal_error(ErrorCode code, std::string_view detail) {
  restore_console();
  video_on();
  std::string text = "  Internal error: ";
  // The table's entry already ends its line. A code outside 1 to 9 is shown as its number: 12
  // gives "  Internal error: 12 \n".
  if (code >= 1 && code < ERROR_CODE_END)
    text += ErrorMessageTable[code];
  else
    text += std::to_string(code) + " \n";
  platform().write_stdout(text);
  if (!detail.empty()) platform().write_stderr("tutor: " + std::string(detail) + "\n");
  // The exit status is 1 whatever the code, which travels as the second argument. This call must
  // not come back, since internal_error is declared noreturn.
  platform().exit_program(1, code);
}

}  // namespace tutor
