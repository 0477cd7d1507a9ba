// The real tutor under faults: resizes in mid-play, signals at its waits, a terminal that goes
// away, a printer that stops taking bytes, a serial device that vanishes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "tutor_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* FIRST_COMMANDS =
    "   Space: next page       G: go to page      P: print      R: return to menu";
constexpr const char* MIDDLE_COMMANDS =
    " Space: next page    B: back up   G: go to page   P: print   R: return to menu";

// The CPU time, user and system, the process has used so far.
std::chrono::milliseconds cpu_time(pid_t pid) {
  return std::chrono::milliseconds(process_cpu_ns(pid) / 1'000'000);
}

// Over `span` of waiting the tutor uses at most a tenth of it: it blocks, it
// does not spin.
void expect_idle(PtySession& s, std::chrono::milliseconds span) {
  auto before = cpu_time(s.pid());
  s.wait_until([] { return false; }, span);  // reads its output meanwhile
  auto used = cpu_time(s.pid()) - before;
  EXPECT_LE(used, span / 10) << "CPU used in " << span.count() << " ms of waiting";
}

std::string scroll_row(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "row %02d", n);
  return text;
}

TEST(Resize, InATimedPauseTheScreenComesBackAndThePlayGoesOn) {
  TutorRun run(FAULT_TOPIC);
  ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  PtySession& s = run.s();
  EXPECT_EQ(s.row(2), "Before the pause") << s.dump();

  s.resize(20, 70);
  ASSERT_TEXT(s, "Please enlarge");
  expect_idle(s, 500ms);
  s.resize(25, 80);
  // Whole again: frame and text, then the rest of the line after the pause.
  ASSERT_SCREEN(s, s.row(0).starts_with(" Fault Topic") && s.row(0).ends_with("page 1") &&
                       s.row(24) == FIRST_COMMANDS && s.row(2).starts_with("Before the pause"));
  EXPECT_FALSE(s.contains("Please enlarge")) << s.dump();
  ASSERT_TEXT(s, "Before the pause after the pause.");

  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

TEST(Resize, InAScrollTheRegionComesBackWhole) {
  TutorRun run(FAULT_TOPIC);
  ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  PtySession& s = run.s();
  s.send(" ");
  ASSERT_SCREEN(s, s.row(21) == scroll_row(20));
  s.send("ddd");
  ASSERT_SCREEN(s, s.row(21) == scroll_row(23));

  // Keys before, during and after the shrink: each one scrolls, none is lost.
  s.send("d");
  s.resize(24, 79);
  s.send("d");
  ASSERT_TEXT(s, "Please enlarge");
  s.send("d");
  s.settle();
  s.resize(25, 80);
  ASSERT_SCREEN(s, s.row(2) == scroll_row(7) && s.row(21) == scroll_row(26));
  EXPECT_TRUE(s.row(0).starts_with(" Fault Topic")) << s.dump();
  EXPECT_TRUE(s.row(0).ends_with("page 2")) << s.dump();
  EXPECT_EQ(s.row(1), "");
  for (int r = 2; r <= 21; r++) EXPECT_EQ(s.row(r), scroll_row(r + 5)) << s.dump();
  EXPECT_EQ(s.row(22), "");
  EXPECT_NE(s.row(23).find("U or PgUp: scroll up"), std::string::npos) << s.dump();
  EXPECT_EQ(s.row(24), MIDDLE_COMMANDS);
  EXPECT_FALSE(s.contains("Please enlarge")) << s.dump();

  s.send("u");
  ASSERT_SCREEN(s, s.row(2) == scroll_row(6) && s.row(21) == scroll_row(25));
  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

enum class Place { pause, directory, printout };

struct SignalCase {
  const char* name;
  Place place;
  int sig;
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalAtAWait : public testing::TestWithParam<SignalCase> {};

// Ended by the signal's own status at once, with the terminal put back first,
// also while a printer holds the program in its write.
TEST_P(SignalAtAWait, EndsTheRunAtOnceAndRestoresTheTerminal) {
  TempDir devices;
  StuckPipe printer(devices, "lpt1", 0);
  ASSERT_TRUE(printer.ready(0));
  TutorRun run(FAULT_TOPIC, with_env({{"TUTOR_LPT1", printer.path}}));
  ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  PtySession& s = run.s();
  switch (GetParam().place) {
    case Place::pause: break;
    case Place::directory:
      s.send("g");
      ASSERT_TEXT(s, "DIRECTORY");
      s.send("4");
      break;
    case Place::printout:
      s.send("p");
      ASSERT_TEXT(s, "Print page?");
      s.send("y");
      // Shown while the printer holds the program.
      ASSERT_TEXT(s, "Printing current page.");
      break;
  }
  expect_idle(s, 500ms);
  auto sent = Clock::now();
  s.signal(GetParam().sig);
  int status = s.wait_exit(5s);
  EXPECT_TRUE(killed_by(status, GetParam().sig)) << "status " << status << "\n" << s.dump();
  EXPECT_LT(Clock::now() - sent, 2s);
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtAWait,
                         testing::Values(SignalCase{"TERM_in_pause", Place::pause, SIGTERM},
                                         SignalCase{"HUP_in_pause", Place::pause, SIGHUP},
                                         SignalCase{"INT_in_pause", Place::pause, SIGINT},
                                         SignalCase{"TERM_in_directory", Place::directory, SIGTERM},
                                         SignalCase{"HUP_in_directory", Place::directory, SIGHUP},
                                         SignalCase{"INT_in_directory", Place::directory, SIGINT},
                                         SignalCase{"TERM_in_printout", Place::printout, SIGTERM},
                                         SignalCase{"HUP_in_printout", Place::printout, SIGHUP},
                                         SignalCase{"INT_in_printout", Place::printout, SIGINT}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

struct HangUpCase {
  const char* name;
  bool in_pause;  // else at a wait for Enter
  bool ignore_hangup;
};
void PrintTo(const HangUpCase& c, std::ostream* out) { *out << c.name; }

class HangUp : public testing::TestWithParam<HangUpCase> {};

// The terminal closing while a page waits ends the run: by SIGHUP, or with
// status 1 where SIGHUP is ignored; never a spin on the closed input.
TEST_P(HangUp, WhileAPageWaitsEndsTheRun) {
  SessionOptions options;
  options.ignore_hangup = GetParam().ignore_hangup;
  TutorRun run(FAULT_TOPIC, options);
  ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  PtySession& s = run.s();
  if (!GetParam().in_pause) {
    ASSERT_NO_FATAL_FAILURE(run.go_to(3));
    ASSERT_TEXT(s, "Waiting here:");
  }
  s.hang_up();
  int status = s.wait_exit(5s);
  if (GetParam().ignore_hangup)
    EXPECT_TRUE(exited_with(status, 1)) << "status " << status;
  else
    EXPECT_TRUE(killed_by(status, SIGHUP)) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, HangUp,
    testing::Values(HangUpCase{"in_pause", true, false}, HangUpCase{"in_pause_nohup", true, true},
                    HangUpCase{"at_wait", false, false}, HangUpCase{"at_wait_nohup", false, true}),
    [](const testing::TestParamInfo<HangUpCase>& info) { return std::string(info.param.name); });

// A key that means nothing during a printout beeps after the line printed
// next; the bell sounds then, while the printer still holds the rest of the
// page (room for the banner, the header and a few lines).
TEST(Printer, BellDuringAPrintoutSoundsWhenItIsRung) {
  constexpr int ROOM = 300;
  TempDir devices;
  StuckPipe printer(devices, "lpt1", ROOM);
  ASSERT_TRUE(printer.ready(ROOM));
  TutorRun run(FAULT_TOPIC, with_env({{"TUTOR_LPT1", printer.path}}));
  ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  PtySession& s = run.s();
  s.send(" ");  // the scroll page: 30 lines to print
  ASSERT_SCREEN(s, s.row(21) == scroll_row(20));
  s.send("p");
  ASSERT_TEXT(s, "Print page?");
  s.send("yx");
  ASSERT_TRUE(s.wait_until([&] { return s.bells() > 0; }, 5s)) << s.dump();
  EXPECT_TRUE(s.contains("Printing current page.")) << s.dump();
  EXPECT_TRUE(s.running());
}

// A device that holds the first byte of a block: the rows drawn before the
// block show while the download waits, and the page goes on after the
// port's bound (one second) without the rest of the block.
TEST(Serial, StuckDeviceShowsTheRowsBeforeTheBlockWhileItWaits) {
  TempDir devices;
  StuckPipe device(devices, "com1", 0);
  ASSERT_TRUE(device.ready(0));
  TutorRun run(FAULT_TOPIC, with_env({{"TUTOR_COM1", device.path}}));
  ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.go_to(4));
  ASSERT_SCREEN(s, s.contains("Sending:") && !s.contains("Sent."));
  auto cpu_before = cpu_time(s.pid());
  ASSERT_TEXT(s, "Sent.");
  EXPECT_LE(cpu_time(s.pid()) - cpu_before, 200ms);
  EXPECT_EQ(device.taken(), "");
  EXPECT_FALSE(s.contains("Error")) << s.dump();
  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
}

// COM1 stands for a device that goes away between two downloads.
struct VanishingDevice {
  int master = -1;
  int slave = -1;
  std::string path;
  bool is_pty;

  VanishingDevice(const TempDir& dir, bool pty) : is_pty(pty) {
    if (pty) {
      char name[256];
      if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    } else {
      path = dir.file("com1");
      dir.write("com1", "");
    }
  }
  ~VanishingDevice() { vanish(); }
  std::string received() const {
    if (!is_pty) return read_file(path);
    std::string bytes;
    char buffer[256];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 300) > 0) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
  }
  // A terminal whose other side is closed is hung up; a file is deleted.
  void vanish() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    master = slave = -1;
    if (!is_pty && !path.empty()) std::remove(path.c_str());
  }
};

class SerialDeviceVanishes : public testing::TestWithParam<bool> {};

// The next download after the device went: a hung-up terminal cannot be set
// up (the download error); a deleted file still takes the bytes. Either way
// the page goes on, without a hang.
TEST_P(SerialDeviceVanishes, NextDownloadNeitherHangsNorEndsTheRun) {
  TempDir devices;
  VanishingDevice device(devices, GetParam());
  ASSERT_FALSE(device.path.empty());
  TutorRun run(FAULT_TOPIC, with_env({{"TUTOR_COM1", device.path}}));
  ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(run.go_to(4));
  ASSERT_TEXT(s, "Sent.");
  EXPECT_EQ(device.received(), "DATA-0123456789");

  device.vanish();
  s.send("g");
  ASSERT_TEXT(s, "DIRECTORY");
  s.send("\r");  // the same page again, and its download
  const char* expected = GetParam() ? "Error -- download not completed." : "Sent.";
  ASSERT_TEXT(s, expected);
  EXPECT_TRUE(s.row(0).ends_with("page 4")) << s.dump();
  expect_idle(s, 500ms);

  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Devices, SerialDeviceVanishes, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "pty_hung_up" : "file_deleted");
                         });

}  // namespace
}  // namespace e2e
