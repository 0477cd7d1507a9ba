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
  if (video_memory_.display_enabled == on) return;
  video_memory_.display_enabled = on;
  display_changed();
}

void Platform::teletype(uint8_t ch) {
  VideoMemory& m = video_memory_;
  switch (ch) {
    case '\r': m.cursor_col = 0; return;
    case '\n': break;
    case 0x07: bell(); return;
    case 0x08:
      if (m.cursor_col > 0) m.cursor_col--;
      return;
    default: {
      int offset = m.cursor_row * ROW_BYTES + m.cursor_col * 2;
      if (offset >= 0 && offset + 1 < VIDEO_MEMORY_BYTES) m.video[offset] = ch;
      if (++m.cursor_col < SCREEN_COLS) return;
      m.cursor_col = 0;
      break;
    }
  }
  // Line feed, or a wrap at the end of a row.
  if (m.cursor_row < SCREEN_ROWS - 1) {
    m.cursor_row++;
  } else {
    m.scroll_window(true, 1, 0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1, m.attr_at(SCREEN_ROWS - 1, 0));
  }
}

}  // namespace tutor
