// What the end-to-end tests share: a working directory of packed fixtures, the tutor's options,
// checks.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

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

}  // namespace e2e

// Waits for a text on the screen; a time-out fails with the screen dumped.
#define ASSERT_TEXT(session, text)                                                   \
  ASSERT_TRUE((session).wait_for_text(text)) << "waiting for \"" << (text) << "\"\n" \
                                             << (session).dump()
#define ASSERT_SCREEN(session, condition)                                                        \
  ASSERT_TRUE((session).wait_until([&] { return condition; })) << "waiting for " #condition "\n" \
                                                               << (session).dump()
