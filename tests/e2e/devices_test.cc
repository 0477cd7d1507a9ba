// The real tutor with its ports on devices the tests make: pseudo-terminals, a stuck printer, its
// own terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tutor_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* BLOCK = "DATA-0123456789";  // the download of the fixture's page 4
constexpr const char* DOWNLOAD_ERROR = "Error -- download not completed.";

// G and Enter alone: the same page again, from its first line.
void again(TutorRun& run) {
  PtySession& s = run.s();
  s.send("g");
  ASSERT_TEXT(s, "DIRECTORY");
  s.send("\r");
  ASSERT_SCREEN(s, !s.contains("DIRECTORY"));
}

void quit(TutorRun& run) {
  PtySession& s = run.s();
  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

// A pseudo-terminal whose slave stands for the serial device; the test reads
// the master.
struct PtyDevice {
  int master = -1;
  int slave = -1;
  std::string path;
  PtyDevice() {
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~PtyDevice() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  // What arrived, waiting until `count` bytes came or a generous time passed.
  std::string received(size_t count) const {
    std::string bytes;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }
};

class DownloadsInOneRun : public testing::TestWithParam<int> {};

// A pseudo-terminal keeps 8 data bits when 7 are asked for, and every set-up
// after the first is refused for it: each block must still go out whole.
TEST_P(DownloadsInOneRun, EachReachesAPseudoTerminal) {
  PtyDevice device;
  ASSERT_FALSE(device.path.empty());
  TutorRun run(FAULT_TOPIC, with_env({{"TUTOR_COM1", device.path}}));
  ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.go_to(4));
  for (int block = 1; block <= GetParam(); block++) {
    SCOPED_TRACE("download " + std::to_string(block));
    if (block > 1) {
      ASSERT_NO_FATAL_FAILURE(again(run));
    }
    ASSERT_SCREEN(s, s.contains("Sent.") || s.contains(DOWNLOAD_ERROR));
    EXPECT_FALSE(s.contains(DOWNLOAD_ERROR)) << s.dump();
    EXPECT_EQ(device.received(std::string(BLOCK).size()), BLOCK);
  }
  termios line;
  ASSERT_EQ(tcgetattr(device.slave, &line), 0);
  EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B2400));
  quit(run);
}

INSTANTIATE_TEST_SUITE_P(Serial, DownloadsInOneRun, testing::Values(2, 5),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "_downloads";
                         });

// The tutor printing page 5 to a printer that takes no byte: it waits in
// the printer's first byte.
struct StuckPrintout {
  TempDir devices;
  StuckPipe printer{devices, "lpt1", 0};
  TutorRun run{FAULT_TOPIC, with_env({{"TUTOR_LPT1", printer.path}})};

  void start() {
    ASSERT_TRUE(printer.ready(0));
    ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
    ASSERT_NO_FATAL_FAILURE(run.go_to(5));
    run.s().send("p");
    ASSERT_TEXT(run.s(), "Print page?");
    run.s().send("y");
    ASSERT_TEXT(run.s(), "Printing current page.");
  }
  // The page again after the printout, with its command line.
  bool page_back() {
    PtySession& s = run.s();
    return !s.contains("Printing current page.") && s.contains("A page to print.") &&
           s.row(24).ends_with("R: return to menu");
  }
};

long long voluntary_switches(pid_t pid) {
  return process_status_count(pid, "voluntary_ctxt_switches");
}

// While the printer holds a byte the tutor sleeps in poll(): no CPU, no
// wake-ups. Q then ends the printout at once, as between lines: no fault
// display for it to fall into, and the page again.
TEST(StuckPrinter, WaitsAsleepAndQStopsThePrintoutAtOnce) {
  StuckPrintout printout;
  ASSERT_NO_FATAL_FAILURE(printout.start());
  PtySession& s = printout.run.s();
  s.settle();
  long long cpu_before = process_cpu_ns(s.pid());
  long long switches_before = voluntary_switches(s.pid());
  s.wait_until([] { return false; }, 2s);
  long long cpu_ms = (process_cpu_ns(s.pid()) - cpu_before) / 1'000'000;
  long long wakeups = voluntary_switches(s.pid()) - switches_before;
  std::printf("stuck printer, 2 s: %lld ms CPU, %lld voluntary context switches\n", cpu_ms,
              wakeups);
  EXPECT_LE(cpu_ms, 20);
  EXPECT_LE(wakeups, 4);

  auto sent = std::chrono::steady_clock::now();
  s.send("q");
  ASSERT_SCREEN(s, printout.page_back());
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
  EXPECT_EQ(s.output().find("Error in printing"), std::string::npos) << s.dump();
  EXPECT_EQ(printout.printer.taken(), "");
  quit(printout.run);
}

// Other keys beep and the wait goes on; a resize and a suspend are served
// while the printer holds the byte, and the printout still waits.
TEST(StuckPrinter, KeysResizeAndSuspendAreServedDuringTheWait) {
  StuckPrintout printout;
  ASSERT_NO_FATAL_FAILURE(printout.start());
  PtySession& s = printout.run.s();

  int bells = s.bells();
  s.send("x");
  ASSERT_SCREEN(s, s.bells() == bells + 1);
  EXPECT_TRUE(s.contains("Printing current page.")) << s.dump();

  s.resize(20, 70);
  ASSERT_TEXT(s, "Please enlarge");
  s.resize(25, 80);
  ASSERT_SCREEN(s, s.contains("Printing current page.") && s.contains("A page to print."));

  // Suspended: the terminal is handed back (the normal screen), then taken
  // again. The harness's process group is orphaned, so the stop itself is
  // not carried out and the tutor goes on at once.
  size_t before = s.output().size();
  s.signal(SIGTSTP);
  ASSERT_TRUE(s.wait_until([&] {
    return s.output().find("\x1b[?1049l", before) != std::string::npos;
  })) << s.dump();
  ASSERT_SCREEN(s, s.alternate_screen() && s.contains("Printing current page."));

  s.send("q");
  ASSERT_SCREEN(s, printout.page_back());
  EXPECT_EQ(s.output().find("Error in printing"), std::string::npos) << s.dump();
  quit(printout.run);
}

struct OwnTerminalCase {
  const char* name;
  const char* variable;  // TUTOR_COM1 or TUTOR_LPT1
  const char* path;
};
void PrintTo(const OwnTerminalCase& c, std::ostream* out) { *out << c.name; }

class OwnTerminal : public testing::TestWithParam<OwnTerminalCase> {};

// The terminal the tutor runs on, named as a port, is a port that is not
// ready: its modes stay the tutor's and no device bytes reach its screen.
TEST_P(OwnTerminal, IsNeverADevice) {
  const OwnTerminalCase& c = GetParam();
  TutorRun run(FAULT_TOPIC, with_env({{c.variable, c.path}}));
  ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  PtySession& s = run.s();
  termios before = s.modes();
  bool serial = std::string(c.variable) == "TUTOR_COM1";
  if (serial) {
    ASSERT_NO_FATAL_FAILURE(run.go_to(4));
    ASSERT_SCREEN(s, s.contains("Sent.") || s.contains(DOWNLOAD_ERROR));
    EXPECT_TRUE(s.contains(DOWNLOAD_ERROR)) << s.dump();
    EXPECT_EQ(s.output().find(BLOCK), std::string::npos);
  } else {
    ASSERT_NO_FATAL_FAILURE(run.go_to(5));
    s.send("p");
    ASSERT_TEXT(s, "Print page?");
    s.send("y");
    ASSERT_SCREEN(s, s.contains(">>> Error in printing <<<") || s.row(24).ends_with("menu"));
    EXPECT_TRUE(s.contains(">>> Error in printing <<<")) << s.dump();
    EXPECT_EQ(s.output().find("an interactive tutorial"), std::string::npos);  // the banner
    s.send("x");
    ASSERT_SCREEN(s, !s.contains("Error in printing") && s.contains("A page to print."));
  }
  termios after = s.modes();
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  quit(run);
}

INSTANTIATE_TEST_SUITE_P(Devices, OwnTerminal,
                         testing::Values(OwnTerminalCase{"com1_dev_tty", "TUTOR_COM1", "/dev/tty"},
                                         OwnTerminalCase{"com1_stdin", "TUTOR_COM1", "/dev/stdin"},
                                         OwnTerminalCase{"lpt1_dev_tty", "TUTOR_LPT1", "/dev/tty"},
                                         OwnTerminalCase{"lpt1_stdout", "TUTOR_LPT1",
                                                         "/dev/stdout"}),
                         [](const testing::TestParamInfo<OwnTerminalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
