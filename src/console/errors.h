// The two ways the program ends: the console put back, and a fatal error.
#pragma once

#include <string>
#include <string_view>

namespace tutor {

// The codes of internal_error. Each has its message at its index of
// ErrorMessageTable (errors.cc), given here after the name.
enum ErrorCode : int {
  ERROR_NO_MEMORY = 1,         // "insufficient memory."
  ERROR_PREMATURE_END = 2,     // "premature end of file encountered."
  ERROR_TOC_EXCEEDED = 3,      // "table of contents array exceeded."
  ERROR_FILE_NOT_FOUND = 4,    // "required file not found."
  ERROR_BAD_PAGE_KIND = 5,     // "error in table of contents."
  ERROR_BAD_CONTROL_CHAR = 6,  // "invalid control char detected."
  ERROR_BAD_COMMAND = 7,       // "invalid command to next_opr ()."
  ERROR_TOO_MANY_LINES = 8,    // "too many lines in u_scroll ()."
  ERROR_TOPIC_TOO_LARGE = 9,   // "topic file too large."
};
// One past the last code with a message.
constexpr int ERROR_CODE_END = 10;

// Writes the code's message to standard output once the console is restored;
// a `detail` (which file, and why) follows on standard error as "tutor: detail".
// The program's exit carries the code (Platform::exit_error).
// Clears the screen, gives the cursor its normal shape and puts the terminal back.
void restore_console();

[[noreturn]] void internal_error(ErrorCode code, std::string_view detail = {});

// The code's message as a sentence: "premature end of file encountered.".
std::string error_text(ErrorCode code);

}  // namespace tutor
