// The content files of the web page: copied out of the page's fetched files by name.
#include "web/web_content.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

#include "platform/shown_text.h"

namespace tutor {

namespace {

// The page's side, in JavaScript, as it is written there.
// clang-format off
// NOLINTBEGIN
// The file's length, or -1 where the page has no such file.
EM_JS(int, page_file_length, (const char* name), {
  const file = Module.tutorPage.file(UTF8ToString(name));
  return file.data ? file.data.length : -1;
});
EM_JS(void, page_file_copy, (const char* name, uint8_t* into),
      { HEAPU8.set(Module.tutorPage.file(UTF8ToString(name)).data, into); });
// Why the page has no such file, into `into` of `size` bytes.
EM_JS(void, page_file_problem, (const char* name, char* into, int size), {
  stringToUTF8(Module.tutorPage.file(UTF8ToString(name)).problem || "not fetched", into, size);
});
// NOLINTEND
// clang-format on

}  // namespace

bool WebContentFiles::open(const char* name, std::string* why) {
  close();
  int length = page_file_length(name);
  if (length < 0) {
    char problem[256];
    page_file_problem(name, problem, sizeof problem);
    if (why != nullptr) *why = shown_text(name) + ": " + shown_text(problem);
    return false;
  }
  data_.assign(static_cast<size_t>(length), '\0');
  if (length > 0) page_file_copy(name, reinterpret_cast<uint8_t*>(data_.data()));
  return true;
}

size_t WebContentFiles::read(uint8_t* buffer, size_t size) {
  size_t n = std::min(size, data_.size() - at_);
  std::memcpy(buffer, data_.data() + at_, n);
  at_ += n;
  return n;
}

void WebContentFiles::close() {
  data_.clear();
  at_ = 0;
}

}  // namespace tutor
