// The checker of tutor-pack: what the tutor would stop at in a topic or
// image, or not show as meant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tutor {

// What check finds in one markup text; also used by show and the fuzz targets.
struct Finding {
  size_t offset;  // into the markup; its size for the end of the file
  bool error;
  std::string message;
};
struct CheckResult {
  std::vector<Finding> findings;  // in the order of their place in the markup
  bool compiled = false;          // the compiler ran to the end
  bool has_error() const;
};
// Compiles the stored form as a topic or a screen image, with `markup` its
// decoded text, and reports what the tutor would stop at or not show as
// meant. With `show` set, the compiled topic or image is written to it.
CheckResult check_stored(std::string_view stored, std::string_view markup, bool image,
                         std::string* show = nullptr);

}  // namespace tutor
