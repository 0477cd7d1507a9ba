// Fatal errors: restore the console, report, exit with status 1.
#pragma once

#include <string_view>

namespace tutor {

// Writes the code's message to standard output once the console is restored;
// a `detail` (which file, and why) follows on standard error as "tutor: detail".
[[noreturn]] void internal_error(int code, std::string_view detail = {});

}  // namespace tutor
