// The checker of tutor-pack: what the tutor would stop at in a topic or
// image, or not show as meant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tutor {

// What check finds in one markup text; also used by show and the fuzz targets.
struct Finding {
  size_t offset;  // into the markup; its size for the end of the file
  bool error;
  std::string message;
};
// Takes the findings one at a time, in the order of their place in the
// markup, as soon as the checker knows no finding before them can follow.
using FindingSink = std::function<void(const Finding&)>;

struct CheckOptions {
  bool image = false;
  size_t limit = SIZE_MAX;  // findings given to the sink; the rest are counted
  bool warnings = true;     // false: warnings are counted and never given to the sink
};
struct CheckTotals {
  bool compiled = false;  // the compiler ran to the end
  size_t errors = 0;      // found, given to the sink or not
  size_t warnings = 0;
  size_t errors_left_out = 0;  // found and not given to the sink
  size_t warnings_left_out = 0;
};

// Compiles the stored form as a topic or a screen image, with `markup` its
// decoded text, and reports what the tutor would stop at or not show as
// meant. With `show` set, the compiled topic or image is written to it.
CheckTotals check_stored(std::string_view stored, std::string_view markup,
                         const CheckOptions& options, const FindingSink& sink,
                         std::string* show = nullptr);

}  // namespace tutor
