// The real tutor and signals: each way out ends the run at once with the terminal put back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "tutor_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* QUESTION = "Press M if a monochrome display is connected, C if color:";

// The system call the process is blocked in, by its number, and its first
// argument; empty while it runs.
std::string blocked_call(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  std::string first;
  if (!(in >> number >> first) || number == "running") return "";
  return number + " " + first;
}

bool blocked_in(pid_t pid, long call, int fd) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "%ld 0x%x", call, fd);
  return blocked_call(pid) == expected;
}

// Sends `sig`, waits for the end (without reading the terminal while its
// output is paused) and gives the time it took; the run must end by the signal.
std::chrono::milliseconds end_by(PtySession& s, int sig) {
  auto sent = Clock::now();
  s.signal(sig);
  int status = s.wait_exit(5s);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
  EXPECT_TRUE(killed_by(status, sig)) << "status " << status << "\n" << s.dump();
  std::printf("signal %d to exit: %lld ms\n", sig, static_cast<long long>(took.count()));
  return took;
}

struct StallCase {
  const char* name;
  int sig;
};
void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class TerminationWhileOutputStalls : public testing::TestWithParam<StallCase> {};

// The terminal stops taking output: the tutor blocks in its write, and a
// termination signal still ends it at once, with the modes put back and the
// alternate screen left although the terminal takes nothing meanwhile.
TEST_P(TerminationWhileOutputStalls, EndsTheRunAtOnce) {
  SessionOptions options;
  options.program = TUTOR_BINARY;
  options.cwd = TUTORIAL_DIR;
  TempDir devices;
  options.env = {{"TUTOR_COM1", devices.file("no-folder/no-serial-port")},
                 {"TUTOR_LPT1", devices.file("no-printer")}};
  PtySession s(options);
  ASSERT_TEXT(s, QUESTION);
  s.send("c");
  ASSERT_TEXT(s, "Press Space");  // the logo, drawn whole at every resize
  s.send("\x13");                 // held there

  s.pause_output(true);
  // Each change of size draws the whole screen again, until the terminal's
  // buffers are full.
  for (int i = 0; i < 2000 && !blocked_in(s.pid(), SYS_write, 1); i++) {
    s.set_window_size(25 + i % 2, 80);
    s.wait_until([] { return false; }, 5ms);
  }
  s.wait_until([&] { return blocked_in(s.pid(), SYS_write, 1); }, 2s);
  ASSERT_TRUE(blocked_in(s.pid(), SYS_write, 1)) << "blocked in " << blocked_call(s.pid());
  EXPECT_LT(end_by(s, GetParam().sig), 3s);
  s.pause_output(false);
  s.settle();
  s.set_window_size(25, 80);
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationWhileOutputStalls,
                         testing::Values(StallCase{"TERM", SIGTERM}, StallCase{"HUP", SIGHUP},
                                         StallCase{"INT", SIGINT}, StallCase{"QUIT", SIGQUIT}),
                         [](const testing::TestParamInfo<StallCase>& info) {
                           return std::string(info.param.name);
                         });

class OtherFatalSignal : public testing::TestWithParam<StallCase> {};

// A signal whose default ends the process still ends it, by that signal,
// after the terminal is put back.
TEST_P(OtherFatalSignal, RestoresTheTerminalBeforeTheEnd) {
  TutorRun run;
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  end_by(s, GetParam().sig);
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, OtherFatalSignal,
                         testing::Values(StallCase{"USR1", SIGUSR1}, StallCase{"USR2", SIGUSR2},
                                         StallCase{"ALRM", SIGALRM}, StallCase{"VTALRM", SIGVTALRM},
                                         StallCase{"PROF", SIGPROF}, StallCase{"XCPU", SIGXCPU},
                                         StallCase{"PWR", SIGPWR}, StallCase{"IO", SIGIO},
                                         StallCase{"RTMIN_1", 35}),
                         [](const testing::TestParamInfo<StallCase>& info) {
                           return std::string(info.param.name);
                         });

// SIGPIPE and SIGXFSZ stay ignored: a closed pipe and a file at its size
// limit are errors of their write, no end.
TEST(Signals, BrokenPipeAndFileSizeLimitAreNoEnd) {
  for (int sig : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(sig);
    TutorRun run;
    PtySession& s = run.s();
    ASSERT_NO_FATAL_FAILURE(run.to_menu());
    s.signal(sig);
    s.send("h");
    ASSERT_TEXT(s, "E2E ORDER SCREEN");
    EXPECT_TRUE(s.running());
  }
}

struct KeyCase {
  const char* name;
  const char* key;
  int sig;
  int rows;  // 23: the notice that asks for a larger terminal
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class SignalKey : public testing::TestWithParam<KeyCase> {};

// Ctrl-C and Ctrl-\ end the run as their signals do, at the menu and at the
// notice of a terminal too small, which says so.
TEST_P(SignalKey, EndsTheRunLikeItsSignal) {
  SessionOptions options;
  options.rows = GetParam().rows;
  TutorRun run({}, options);
  PtySession& s = run.s();
  if (GetParam().rows < 25) {
    ASSERT_TEXT(s, "Please enlarge this one (it has 80 x 23) or press Q to quit.");
  } else {
    ASSERT_NO_FATAL_FAILURE(run.to_menu());
  }
  s.send(GetParam().key);
  int status = s.wait_exit(5s);
  EXPECT_TRUE(killed_by(status, GetParam().sig)) << "status " << status << "\n" << s.dump();
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Keys, SignalKey,
                         testing::Values(KeyCase{"CtrlC_at_menu", "\x03", SIGINT, 25},
                                         KeyCase{"CtrlBackslash_at_menu", "\x1c", SIGQUIT, 25},
                                         KeyCase{"CtrlC_at_notice", "\x03", SIGINT, 23},
                                         KeyCase{"CtrlBackslash_at_notice", "\x1c", SIGQUIT, 23}),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                           return std::string(info.param.name);
                         });

struct NoticeCase {
  const char* name;
  int interrupt_key;  // 0: none
  const char* says;
  const char* key;
  int sig;  // the end the key brings; 0: status 0
};
void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }

class NoticeKeys : public testing::TestWithParam<NoticeCase> {};

// The notice of a terminal too small names the terminal's own interrupt key,
// or says there is none; that key and Q both end the run from there.
TEST_P(NoticeKeys, NameTheInterruptKeyAndQQuits) {
  const NoticeCase& c = GetParam();
  SessionOptions options;
  options.rows = 20;
  options.interrupt_key = c.interrupt_key;
  TutorRun run({}, options);
  PtySession& s = run.s();
  ASSERT_TEXT(s, "Please enlarge this one (it has 80 x 20) or press Q to quit.");
  ASSERT_TEXT(s, c.says);
  s.send(c.key);
  int status = s.wait_exit(5s);
  if (c.sig == 0)
    EXPECT_TRUE(exited_with(status, 0)) << "status " << status << "\n" << s.dump();
  else
    EXPECT_TRUE(killed_by(status, c.sig)) << "status " << status << "\n" << s.dump();
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NoticeKeys,
    testing::Values(
        NoticeCase{"CtrlX_Q", 0x18, "The interrupt key, Ctrl-X, quits too.", "q", 0},
        NoticeCase{"CtrlX_itself", 0x18, "The interrupt key, Ctrl-X, quits too.", "\x18", SIGINT},
        NoticeCase{"Delete_itself", 0x7F, "The interrupt key, Delete, quits too.", "\x7f", SIGINT},
        NoticeCase{"none_Q", 0, "This terminal has no interrupt key.", "Q", 0}),
    [](const testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// Ctrl-Z hands the terminal back and takes it again. (The harness's session
// has no job control: the stop itself is dropped by the kernel, as for every
// orphaned process group, and the tutor goes on at once.)
TEST(Keys, CtrlZHandsTheTerminalBackAndTakesItAgain) {
  TutorRun run;
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  termios raw = s.modes();
  EXPECT_TRUE(raw.c_lflag & ISIG);
  EXPECT_FALSE(raw.c_iflag & IXON);  // Ctrl-S and Ctrl-Q are the tutorial's keys
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));

  size_t before = s.output().size();
  s.send("\x1a");
  // Out of the alternate screen, and back into it with the menu drawn anew.
  ASSERT_SCREEN(s, s.output().find("\x1b[?1049l", before) != std::string::npos &&
                       s.output().find("E2E MENU", before) != std::string::npos);
  s.settle();
  EXPECT_TRUE(s.alternate_screen());
  EXPECT_TRUE(same_modes(s.modes(), raw)) << describe_modes(s.modes());
  s.send("h");
  ASSERT_TEXT(s, "E2E ORDER SCREEN");
  s.send("x");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

// How often `what` stands in `text`.
int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Ctrl-Z under a shell with job control stops the tutor (SIGTSTP), and fg
// continues it (SIGCONT): the terminal is taken again once, the keypad mode
// and the cursor's shape sent once each.
TEST(Keys, CtrlZAndFgTakeTheTerminalAgainOnce) {
  TempDir dir;
  add_content(dir, SCREEN_FILES);
  SessionOptions options = tutor_in(dir);
  options.program = "/bin/bash";
  options.args = {"-c", "set -m; \"$0\"; echo waiting; read -r line; fg", TUTOR_BINARY};
  PtySession s(options);
  ASSERT_TEXT(s, QUESTION);
  s.send("c ");
  ASSERT_TEXT(s, "E2E MENU");
  s.settle();
  size_t before = s.output().size();
  s.send("\x1a");
  ASSERT_SCREEN(s, !s.alternate_screen() && s.contains("waiting"));
  size_t stopped = s.output().size();
  s.send("\r");
  ASSERT_SCREEN(s, s.alternate_screen() && s.contains("E2E MENU"));
  s.settle();
  std::string resumed = s.output().substr(stopped);
  EXPECT_EQ(occurrences(resumed, "\x1b[?1h\x1b="), 1) << testing::PrintToString(resumed);
  EXPECT_EQ(occurrences(resumed, "\x1b[1 q"), 1) << testing::PrintToString(resumed);
  // Given back once on the way to the stop.
  EXPECT_EQ(occurrences(s.output().substr(before, stopped - before), "\x1b[?1l\x1b>"), 1);
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

// A SIGWINCH that leaves the size as it was draws nothing; a change of size
// still draws the screen anew.
TEST(Window, ASignalWithoutAChangeOfSizeDrawsNothing) {
  TutorRun run(INTRO_TOPIC);
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  s.settle();
  size_t before = s.output().size();
  for (int i = 0; i < 200; i++) s.signal(SIGWINCH);
  s.settle(300ms);
  EXPECT_EQ(testing::PrintToString(s.output().substr(before)), testing::PrintToString(""));
  s.set_window_size(30, 90);
  ASSERT_SCREEN(s, s.output().size() > before && s.find("Page one text.").first >= 0);
  s.send(" ");
  ASSERT_TEXT(s, "line 20");
}

// A terminal whose description puts the screen back with long strings (an
// rmcup of 2,008 bytes) gets all of them, at Q and from a signal's handler.
class LongRestore : public testing::TestWithParam<int> {};

TEST_P(LongRestore, ReachesTheTerminalWhole) {
  TempDir terminfo;
  std::string rmcup;
  for (int i = 0; i < 500; i++) rmcup += "\\E[0m";
  terminfo.write("long.src",
                 "xterm-longrestore|xterm with a long way back from its alternate screen,\n"
                 "\trmcup=" +
                     rmcup + "\\E[?1049l,\n\tuse=xterm-256color,\n");
  // tic warns of a string this long, and takes it.
  std::string tic = "tic -x -o " + terminfo.file("db") + " " + terminfo.file("long.src") + " 2>" +
                    terminfo.file("tic.err");
  ASSERT_EQ(std::system(tic.c_str()), 0) << read_file(terminfo.file("tic.err"));
  SessionOptions options;
  options.term = "xterm-longrestore";
  options.env = {{"TERMINFO", terminfo.file("db")}};
  TutorRun run({}, options);
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  ASSERT_TRUE(s.alternate_screen());
  size_t before = s.output().size();
  int status = 0;
  if (GetParam() == 0) {
    s.send("q");
    status = s.wait_exit();
    EXPECT_TRUE(exited_with(status, 0)) << "status " << status << "\n" << s.dump();
  } else {
    s.signal(GetParam());
    status = s.wait_exit();
    EXPECT_TRUE(killed_by(status, GetParam())) << "status " << status << "\n" << s.dump();
  }
  std::string whole;
  for (int i = 0; i < 500; i++) whole += "\x1b[0m";
  whole += "\x1b[?1049l";
  std::string sent = s.output().substr(before);
  EXPECT_NE(sent.find(whole), std::string::npos)
      << sent.size() << " bytes, ending " << testing::PrintToString(sent.substr(sent.size() - 40));
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Ends, LongRestore, testing::Values(0, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0         ? "Q"
                                              : info.param == SIGTERM ? "TERM"
                                                                      : "HUP");
                         });

class HugeWindow : public testing::TestWithParam<bool> {};

// A window of 65535 x 65535 costs no memory by its size, and the run goes on
// (the screen stands centred in it, far beyond what the emulator shows).
TEST_P(HugeWindow, CostsNoMemoryAndTheRunGoesOn) {
  const bool at_page = GetParam();
  TutorRun run(INTRO_TOPIC);
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.to_menu());
  if (at_page) {
    s.send("1");
    ASSERT_TEXT(s, "Page one text.");
  }
  s.settle();
  long long before_kb = process_status_count(s.pid(), "VmHWM");
  s.set_window_size(65535, 65535);
  s.settle(500ms);
  ASSERT_EQ(s.wait_exit(200ms), -1) << "the run ended\n" << s.dump();
  long long peak_kb = process_status_count(s.pid(), "VmHWM");
  std::printf("peak RSS at 80 x 25: %lld kB; after 65535 x 65535: %lld kB\n", before_kb, peak_kb);
  EXPECT_LT(peak_kb - before_kb, 2048);

  s.set_window_size(25, 80);
  if (at_page) {
    ASSERT_TEXT(s, "Page one text.");
    s.send("r");
  }
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Window, HugeWindow, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "at_page" : "at_menu");
                         });

}  // namespace
}  // namespace e2e
