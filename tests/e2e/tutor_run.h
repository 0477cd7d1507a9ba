// What the end-to-end tests share: the run fixture, the packed fixtures it copies in, checks.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pty_session.h"
#include "testing/stuck_pipe.h"

// Waits for a text on the screen; a time-out fails with the screen dumped.
#define ASSERT_TEXT(session, text)                                                   \
  ASSERT_TRUE((session).wait_for_text(text)) << "waiting for \"" << (text) << "\"\n" \
                                             << (session).dump()
#define ASSERT_SCREEN(session, condition)                                                        \
  ASSERT_TRUE((session).wait_until([&] { return condition; })) << "waiting for " #condition "\n" \
                                                               << (session).dump()

namespace e2e {

using tutor::StuckPipe;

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

// A packed fixture copied into a run's directory as the file `as`.
struct Fixture {
  std::string name;
  std::string as;
};

// Options that set these environment variables, after TERM and the others a run sets.
inline SessionOptions with_env(std::vector<std::pair<std::string, std::string>> env) {
  SessionOptions options;
  options.env = std::move(env);
  return options;
}

// The topics of the fixture menu: INTRO opens with 1, the fault topic, as ALARMDES, with 3.
inline const std::vector<Fixture> INTRO_TOPIC = {{"INTRO", "INTRO"}};
inline const std::vector<Fixture> FAULT_TOPIC = {{"FAULTS", "ALARMDES"}};

// The tutor started in a fresh directory holding `screens` and `topics`, with
// `options` (whose program and folder are set here).
struct TutorRun {
  TempDir dir;
  std::unique_ptr<PtySession> tutor;

  explicit TutorRun(const std::vector<Fixture>& topics = {}, SessionOptions options = {},
                    const std::vector<std::string>& screens = SCREEN_FILES) {
    add_content(dir, screens);
    for (const Fixture& f : topics)
      dir.write(f.as, read_file(std::string(E2E_CONTENT_DIR) + "/" + f.name));
    options.program = TUTOR_BINARY;
    options.cwd = dir.path();
    tutor = std::make_unique<PtySession>(options);
  }
  PtySession& s() { return *tutor; }

  // From the display question, answered C, through the logo to the menu.
  void to_menu() {
    ASSERT_TEXT(s(), "Press M if a monochrome display is connected, C if color:");
    s().send("c");
    ASSERT_TEXT(s(), "E2E LOGO SCREEN");
    s().send(" ");
    ASSERT_TEXT(s(), "E2E MENU");
  }
  // On to the first page of the topic that `key` opens on the menu, once it shows `text`.
  void open_topic(const std::string& key, const std::string& text) {
    ASSERT_NO_FATAL_FAILURE(to_menu());
    s().send(key);
    ASSERT_TEXT(s(), text);
  }
  // Through the directory to a page; waits for its header.
  void go_to(int page) {
    s().send("g");
    ASSERT_TEXT(s(), "DIRECTORY");
    s().send(std::to_string(page) + "\r");
    ASSERT_SCREEN(s(), s().row(0).ends_with("page " + std::to_string(page)));
  }
};

// Through the question and the logo to page 1 of FAULT_TOPIC, whose 4-second pause has begun.
inline void open_fault_topic(TutorRun& run) {
  ASSERT_NO_FATAL_FAILURE(run.open_topic("3", "Before the pause"));
  ASSERT_TRUE(run.s().row(0).starts_with(" Fault Topic")) << run.s().dump();
}

// P and Y on the page shown; back on the page once the printout is over,
// without a fault.
inline void print_page(PtySession& s, const std::string& keys = "y") {
  s.send("p");
  ASSERT_TEXT(s, "Print page?  (press Y or N)");
  s.send(keys);
  ASSERT_SCREEN(s, !s.contains("Print page?") && !s.contains("Printing current page") &&
                       s.row(24).find("P: print") != std::string::npos);
  EXPECT_FALSE(s.contains("Error in printing")) << s.dump();
}

// P and Y on the page shown: the printer's fault rows where they stand, the
// reason on the row above them (that row exactly, where `reason_row` is
// given), then any key back to the page.
inline void print_with_fault(PtySession& s, const std::string& reason_row = "") {
  s.send("p");
  ASSERT_TEXT(s, "Print page?");
  s.send("y");
  ASSERT_TEXT(s, ">>> Error in printing <<<");
  EXPECT_EQ(s.find(">>> Error in printing <<<"), std::make_pair(23, 27));
  EXPECT_EQ(s.find("Press any key to resume tutorial"), std::make_pair(24, 24));
  if (reason_row.empty())
    EXPECT_TRUE(s.row(22).starts_with(" printer")) << s.dump();
  else
    EXPECT_EQ(s.row(22), reason_row) << s.dump();
  s.send("x");
  ASSERT_SCREEN(
      s, !s.contains("Error in printing") && s.row(24).find("P: print") != std::string::npos);
}

inline bool exited_with(int status, int code) {
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}
inline bool killed_by(int status, int sig) {
  return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig;
}

// Markup packed with tutor-pack into the run's folder as the file `as`.
inline void pack_topic(const TempDir& dir, const std::string& source, const std::string& as) {
  dir.write(as + ".txt", source);
  std::string command = std::string(TUTOR_PACK_BINARY) + " encode '" + dir.file(as + ".txt") +
                        "' '" + dir.file(as) + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The number after the last "page " of the header row, or 0.
inline int page_number(const PtySession& s) {
  std::string header = s.row(0);
  size_t at = header.rfind("page ");
  return at == std::string::npos ? 0 : std::atoi(header.c_str() + at + 5);
}

// The cells that show the terminal's default background, as "row,col " (the
// first few); empty where every cell has a colour of its own.
inline std::string default_backgrounds(const PtySession& s, int rows = 25) {
  std::string out;
  int listed = 0;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < 80; c++)
      if (s.cell(r, c).bg == -1 && listed++ < 8)
        out += std::to_string(r) + "," + std::to_string(c) + " ";
  return out;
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
