// The real tutor in a pseudo-terminal: start-up, the logo, the menu, quitting, and every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "tutor_run.h"

namespace e2e {
namespace {

constexpr const char* QUESTION = "Press M if a monochrome display is connected, C if color:";
constexpr const char* PG_DN = "\x1b[6~";

TEST(Startup, ColourTerminalFromQuestionToQuit) {
  TutorRun run;
  PtySession& s = *run.tutor;
  ASSERT_TEXT(s, QUESTION);
  EXPECT_EQ(s.find(QUESTION), std::make_pair(12, 0));
  // A screen may come in more than one read: the cursor is placed last.
  ASSERT_SCREEN(s, s.cursor() == std::make_pair(12, 58) && s.cursor_visible());
  EXPECT_TRUE(s.alternate_screen());

  s.send("c");
  ASSERT_TEXT(s, "E2E LOGO SCREEN");
  // The whole logo: its last row, and the cursor hidden after it.
  ASSERT_SCREEN(s, s.contains("yellow line") && !s.cursor_visible());
  // The colour set: 0x0F bright white, 0x30 black on cyan, 0x0E yellow.
  auto [title_row, title_col] = s.find("E2E LOGO SCREEN");
  EXPECT_EQ(s.cell(title_row, title_col).fg, 15);
  auto [logo_row, logo_col] = s.find("fixture logo");
  EXPECT_EQ(s.cell(logo_row, logo_col).fg, 0);
  EXPECT_EQ(s.cell(logo_row, logo_col).bg, 6);
  auto [yellow_row, yellow_col] = s.find("yellow line");
  EXPECT_EQ(s.cell(yellow_row, yellow_col).fg, 11);
  // STX and ETX show as the PC's glyphs.
  EXPECT_TRUE(s.contains("glyphs: ☻♥ end")) << s.dump();

  s.send(" ");
  ASSERT_TEXT(s, "E2E MENU");
  ASSERT_SCREEN(s, s.cursor() == std::make_pair(4, 10) && s.cursor_visible());

  s.send("h");
  ASSERT_TEXT(s, "E2E ORDER SCREEN");
  s.send("x");
  ASSERT_TEXT(s, "E2E MENU");
  EXPECT_FALSE(s.contains("please wait")) << "the menu is drawn anew\n" << s.dump();

  s.send("q");
  int status = s.wait_exit();
  EXPECT_TRUE(exited_with(status, 0)) << "status " << status << "\n" << s.dump();
  expect_terminal_restored(s);
}

TEST(Startup, MonochromeAnswerGivesTheGreySet) {
  TutorRun run;
  PtySession& s = *run.tutor;
  ASSERT_TEXT(s, QUESTION);
  s.send("m");
  ASSERT_TEXT(s, "E2E LOGO SCREEN");
  auto [logo_row, logo_col] = s.find("fixture logo");
  EXPECT_EQ(s.cell(logo_row, logo_col).fg, 0);
  EXPECT_EQ(s.cell(logo_row, logo_col).bg, 7);
  auto [yellow_row, yellow_col] = s.find("yellow line");
  EXPECT_EQ(s.cell(yellow_row, yellow_col).fg, 7);
}

struct NoColourCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  const char* glyphs;
  bool alternate_screen;  // vt100 has none: the tutor clears the screen it leaves
};

class NoColour : public testing::TestWithParam<NoColourCase> {};

// No question: the logo comes at once, in normal, reverse and bold.
TEST_P(NoColour, NoQuestionAndMonochromeRenditions) {
  TutorRun run({}, with_env(GetParam().env));
  PtySession& s = *run.tutor;
  ASSERT_TEXT(s, "E2E LOGO SCREEN");
  EXPECT_EQ(s.output().find("Press M"), std::string::npos);
  auto [title_row, title_col] = s.find("E2E LOGO SCREEN");
  EXPECT_TRUE(s.cell(title_row, title_col).bold);
  EXPECT_FALSE(s.cell(title_row, title_col).reverse);
  auto [logo_row, logo_col] = s.find("fixture logo");
  EXPECT_TRUE(s.cell(logo_row, logo_col).reverse);
  auto [yellow_row, yellow_col] = s.find("yellow line");
  EXPECT_FALSE(s.cell(yellow_row, yellow_col).bold);
  EXPECT_FALSE(s.cell(yellow_row, yellow_col).reverse);
  EXPECT_EQ(s.cell(yellow_row, yellow_col).fg, -1);
  EXPECT_TRUE(s.contains(GetParam().glyphs)) << s.dump();

  s.send(" ");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("Q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  if (GetParam().alternate_screen) {
    expect_terminal_restored(s);
  } else {
    EXPECT_TRUE(same_modes(s.modes(), s.modes_before()));
    EXPECT_EQ(s.screen_text(), std::string(25, '\n')) << s.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, NoColour,
    testing::Values(NoColourCase{"vt100", {{"TERM", "vt100"}}, "glyphs: ☻♥ end", false},
                    NoColourCase{"NO_COLOR", {{"NO_COLOR", "1"}}, "glyphs: ☻♥ end", true},
                    NoColourCase{"ascii_locale",
                                 {{"NO_COLOR", "1"}, {"LC_ALL", "C"}, {"LANG", "C"}},
                                 "glyphs: Ov end",
                                 true}),
    [](const testing::TestParamInfo<NoColourCase>& info) { return info.param.name; });

TEST(Startup, MissingMenuFileIsAnInternalError) {
  TutorRun run({}, {}, {"LOGO.SCR", "ORDER"});
  PtySession& s = *run.tutor;
  ASSERT_TEXT(s, QUESTION);
  s.send("c");
  ASSERT_TEXT(s, "E2E LOGO SCREEN");
  s.send(" ");
  int status = s.wait_exit();
  EXPECT_TRUE(exited_with(status, 1)) << "status " << status << "\n" << s.dump();
  // Written to standard output after the terminal is back to normal.
  EXPECT_EQ(s.row(1), "  Internal error: required file not found.") << s.dump();
  // The terminal's own output processing makes the newline CR LF again.
  EXPECT_NE(s.output().find("  Internal error: required file not found. \r\n"), std::string::npos);
  expect_terminal_restored(s);
}

TEST(Startup, PgDnAtTheQuestionDoesNotQuit) {
  TutorRun run;
  PtySession& s = *run.tutor;
  ASSERT_TEXT(s, QUESTION);
  s.send(PG_DN);  // 0x00 0x51: the second byte is a Q
  ASSERT_TEXT(s, "E2E MENU");
  s.settle();
  EXPECT_TRUE(s.running()) << s.dump();
  EXPECT_EQ(s.wait_exit(std::chrono::milliseconds(300)), -1) << s.dump();
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

class TerminationSignal : public testing::TestWithParam<int> {};

// Ended by the signal's own status, with the terminal put back first.
TEST_P(TerminationSignal, OnTheMenuRestoresTheTerminal) {
  TutorRun run;
  PtySession& s = *run.tutor;
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  s.signal(GetParam());
  int status = s.wait_exit();
  EXPECT_TRUE(killed_by(status, GetParam())) << "status " << status << "\n" << s.dump();
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal,
                         testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// The terminal going away ends the run, never a spin on the closed input: as
// SIGHUP ends it, also where the closed input is read before the kernel's
// SIGHUP comes or where none comes (no controlling terminal); with status 1
// where SIGHUP is ignored (as under nohup).
TEST(Startup, TerminalClosingEndsTheRun) {
  struct Case {
    const char* name;
    bool ignore_hangup;
    bool controlling_terminal;
  };
  for (const Case& c : {Case{"hang-up", false, true}, Case{"nohup", true, true},
                        Case{"no controlling terminal", false, false},
                        Case{"nohup, no controlling terminal", true, false}}) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.ignore_hangup = c.ignore_hangup;
    options.controlling_terminal = c.controlling_terminal;
    TutorRun run({}, options);
    PtySession& s = run.s();
    ASSERT_NO_FATAL_FAILURE(run.to_menu());
    s.hang_up();
    int status = s.wait_exit();
    if (c.ignore_hangup)
      EXPECT_TRUE(exited_with(status, 1)) << "status " << status;
    else
      EXPECT_TRUE(killed_by(status, SIGHUP)) << "status " << status;
  }
}

// A crash puts the modes back and leaves the alternate screen from the handler.
// (SIGABRT, because sanitizer builds take SIGSEGV, SIGBUS and SIGFPE for their reports.)
TEST(Startup, CrashRestoresTheTerminal) {
  TutorRun run;
  PtySession& s = *run.tutor;
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  s.signal(SIGABRT);
  int status = s.wait_exit();
  EXPECT_TRUE(killed_by(status, SIGABRT)) << "status " << status;
  expect_terminal_restored(s);
}

// Raw input without flow control: Ctrl-S and Ctrl-Q are keys, and the menu beeps at them.
TEST(Keys, ControlKeysArriveAsKeys) {
  TutorRun run;
  PtySession& s = *run.tutor;
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  int bells = 0;
  for (const char* key : {"\x13", "\x11", "\x13", "\x11"}) {
    s.send(key);
    bells++;
    ASSERT_SCREEN(s, s.bells() == bells);
  }
  EXPECT_TRUE(s.running());
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

// One keypress is one key: no part of a special key, an Alt key or a
// non-ASCII character may read as a command (1 would open a topic this
// directory does not hold, Q would quit).
TEST(Keys, EachSpecialKeyIsOneKeyWithoutMeaning) {
  TutorRun run;
  PtySession& s = *run.tutor;
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  int bells = 0;
  for (const char* key : {"\x1b[A", "\x1bOQ", "\x1b[1;5A", "\x1b[15~", "\x1b\x31", "\x1bq", "\x1b",
                          "ä", "€", "\x1b[5~"}) {
    s.send(key);
    bells++;
    ASSERT_SCREEN(s, s.bells() == bells)
        << "after key " << testing::PrintToString(std::string(key));
  }
  s.settle();
  EXPECT_EQ(s.bells(), bells);
  EXPECT_TRUE(s.running()) << s.dump();
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
}

TEST(Screen, CentredInALargerTerminal) {
  SessionOptions options;
  options.rows = 31;
  options.cols = 100;
  TutorRun run({}, options);
  PtySession& s = *run.tutor;
  ASSERT_TEXT(s, QUESTION);
  EXPECT_EQ(s.find(QUESTION), std::make_pair(15, 10));
  ASSERT_SCREEN(s, s.cursor() == std::make_pair(15, 68) && s.cursor_visible());
}

TEST(Screen, SmallTerminalAsksToEnlargeAndGoesOnWhenItFits) {
  SessionOptions options;
  options.rows = 20;
  options.cols = 70;
  TutorRun run({}, options);
  PtySession& s = *run.tutor;
  ASSERT_TEXT(s, "Please enlarge");
  EXPECT_FALSE(s.contains(QUESTION));
  s.send("c");  // taken in meanwhile, answered once the question shows
  s.resize(25, 80);
  ASSERT_TEXT(s, "E2E LOGO SCREEN");
  EXPECT_FALSE(s.contains("Please enlarge")) << s.dump();
  // A resize redraws the screen from the emulated video memory.
  s.resize(30, 90);
  ASSERT_SCREEN(s, s.find("E2E LOGO SCREEN") == std::make_pair(2, 5));
  EXPECT_EQ(s.row(0), "");
}

TEST(CommandLine, UnknownTerminalTypeIsNamed) {
  SessionOptions options;
  options.term = "no-such-terminal";
  TutorRun run({}, options);
  PtySession& s = run.s();
  EXPECT_TRUE(exited_with(s.wait_exit(), 1));
  EXPECT_NE(s.output().find("tutor: no terminfo entry was found for the terminal type "
                            "\"no-such-terminal\""),
            std::string::npos)
      << s.output();
  EXPECT_TRUE(same_modes(s.modes(), s.modes_before()));
}

// Without a terminal on standard input the tutor refuses to start.
TEST(CommandLine, StandardInputNotATerminal) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execl(TUTOR_BINARY, TUTOR_BINARY, nullptr);
    _exit(127);
  }
  close(err[1]);
  std::string message;
  char buffer[256];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(exited_with(status, 1));
  EXPECT_EQ(message, "tutor: standard input and output must be a terminal\n");
}

}  // namespace
}  // namespace e2e
