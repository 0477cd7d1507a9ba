// Fatal errors: restore the console, report, exit with status 1.
#pragma once

namespace tutor {

[[noreturn]] void internal_error(int code);

}  // namespace tutor
