// What the end-to-end tests share: a working directory of packed fixtures, the tutor's options,
// checks.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pty_session.h"

namespace e2e {

// The three screen images every run needs.
inline const std::vector<std::string> SCREEN_FILES = {"LOGO.SCR", "MENU.SCR", "ORDER"};

// Copies packed fixtures into a working directory.
inline void add_content(const TempDir& dir, const std::vector<std::string>& names) {
  for (const auto& name : names) dir.copy_in(std::string(E2E_CONTENT_DIR) + "/" + name);
}

inline SessionOptions tutor_in(const TempDir& dir) {
  SessionOptions options;
  options.program = TUTOR_BINARY;
  options.cwd = dir.path();
  return options;
}

inline bool exited_with(int status, int code) {
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}
inline bool killed_by(int status, int sig) {
  return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig;
}

// The terminal as it was before the start: modes, cursor, the normal screen.
inline void expect_terminal_restored(const PtySession& s) {
  EXPECT_TRUE(same_modes(s.modes(), s.modes_before()))
      << "before: " << describe_modes(s.modes_before())
      << "\nafter:  " << describe_modes(s.modes());
  EXPECT_FALSE(s.alternate_screen()) << s.dump();
  EXPECT_TRUE(s.cursor_visible()) << s.dump();
  EXPECT_EQ(s.row(0), "$ tutor") << s.dump();
}

// A named pipe for a port whose reader has stopped reading: its buffer, one
// page, is full but for `room` bytes, after which every write would block.
struct StuckPipe {
  std::string path;
  int reader = -1;
  int filler = -1;
  int filled = 0;

  StuckPipe(const TempDir& dir, const char* name, int room) : path(dir.file(name)) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    filler = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0 || filler < 0) return;
    int capacity = fcntl(filler, F_SETPIPE_SZ, 4096);
    if (capacity < room) return;
    std::string bytes(static_cast<size_t>(capacity - room), '#');
    ssize_t n = write(filler, bytes.data(), bytes.size());
    filled = n > 0 ? static_cast<int>(n) : 0;
  }
  ~StuckPipe() {
    if (reader >= 0) close(reader);
    if (filler >= 0) close(filler);
  }
  bool ready(int room) const { return reader >= 0 && filler >= 0 && filled + room == 4096; }
  // What the port took after the filling.
  std::string taken() const {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, static_cast<size_t>(n));
    return bytes.substr(std::min(bytes.size(), static_cast<size_t>(filled)));
  }
};

}  // namespace e2e

// Waits for a text on the screen; a time-out fails with the screen dumped.
#define ASSERT_TEXT(session, text)                                                   \
  ASSERT_TRUE((session).wait_for_text(text)) << "waiting for \"" << (text) << "\"\n" \
                                             << (session).dump()
#define ASSERT_SCREEN(session, condition)                                                        \
  ASSERT_TRUE((session).wait_until([&] { return condition; })) << "waiting for " #condition "\n" \
                                                               << (session).dump()
