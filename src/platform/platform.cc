// The platform in use, and what every platform does alike: teletype output, the display switch,
// standard error, the program's end.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace tutor {

namespace {
Platform* current_platform = nullptr;
}

Platform& platform() { return *current_platform; }
void set_platform(Platform* p) { current_platform = p; }

PlatformScope::PlatformScope(Platform& p) : previous_(current_platform) { current_platform = &p; }
PlatformScope::~PlatformScope() { current_platform = previous_; }

void Platform::write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void Platform::exit_program(int status, int error) {
  exit_error = error;
  end_program(status);
  std::abort();
}

void Platform::set_display(bool on) {
  if (display_enabled == on) return;
  display_enabled = on;
  display_changed();
}

void Platform::teletype(uint8_t ch) {
  switch (ch) {
    case '\r': cursor_col = 0; return;
    case '\n': break;
    case 0x07: bell(); return;
    case 0x08:
      if (cursor_col > 0) cursor_col--;
      return;
    default: {
      int offset = cursor_row * ROW_BYTES + cursor_col * 2;
      if (offset >= 0 && offset + 1 < VIDEO_MEMORY_BYTES) video[offset] = ch;
      if (++cursor_col < SCREEN_COLS) return;
      cursor_col = 0;
      break;
    }
  }
  // Line feed, or a wrap at the end of a row.
  if (cursor_row < SCREEN_ROWS - 1) {
    cursor_row++;
  } else {
    scroll_window(true, 1, 0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1, attr_at(SCREEN_ROWS - 1, 0));
  }
}

}  // namespace tutor
