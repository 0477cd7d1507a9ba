// LPT1 on Linux, on devices the tests make: a file, /dev/full, a missing path, named pipes.
#include "linux/linux_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/compiled_text.h"
#include "console/console.h"
#include "content/topic.h"
#include "devices/printer.h"
#include "platform/platform.h"
#include "platform/quiet_platform.h"
#include "testing/stuck_pipe.h"
#include "testing/temp_dir.h"
#include "testing/umask_scope.h"

namespace tutor {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr uint8_t FAULTS = PRINTER_TIMEOUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER;

DeviceOnlyWait device_only;

// A writer to a pipe whose reader has gone must see EPIPE, not die.
const bool sigpipe_ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

long elapsed_ms(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

TEST(LinuxPrinter, FileCollectsTheBytesOfEveryPrintout) {
  ASSERT_TRUE(sigpipe_ignored);
  TempDir dir;
  std::string path = dir.file("printout");
  std::ofstream(path).close();
  LinuxPrinter printer(path, device_only);
  for (const char* text : {"one\n", "two\f"}) {
    printer.open();
    EXPECT_EQ(printer.status() & FAULTS, 0);
    for (const char* c = text; *c; c++)
      EXPECT_EQ(printer.output(static_cast<uint8_t>(*c)) & FAULTS, 0);
    printer.close();
  }
  EXPECT_EQ(file_text(path), "one\ntwo\f");
}

TEST(LinuxPrinter, FullDeviceIsOutOfPaper) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  LinuxPrinter printer("/dev/full", device_only);
  printer.open();
  EXPECT_EQ(printer.status() & FAULTS, 0);
  EXPECT_EQ(printer.output('x') & FAULTS, PRINTER_OUT_OF_PAPER);
}

// A missing file is made where its folder exists, and collects every
// printout; a path in a missing folder, or a missing device under /dev, is a
// printer that is not there, and says so.
TEST(LinuxPrinter, MissingFileIsMadeAndMissingDeviceTimesOut) {
  TempDir dir;
  DeviceFaults faults;
  for (mode_t mask : TELLING_UMASKS) {
    SCOPED_TRACE(mask);
    UmaskScope scope(mask);
    std::string made = dir.file("printout" + std::to_string(mask));
    LinuxPrinter printer(made, device_only);
    printer.report_faults_to(&faults);
    for (uint8_t byte : {'1', '2'}) {
      printer.open();
      EXPECT_EQ(printer.output(byte) & FAULTS, 0);
      printer.close();
    }
    EXPECT_EQ(file_text(made), "12");
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask);
  }

  for (const std::string& missing :
       {dir.file("no-such-folder/printer"), std::string("/dev/no-such-lp")}) {
    SCOPED_TRACE(missing);
    LinuxPrinter absent(missing, device_only);
    absent.report_faults_to(&faults);
    absent.open();
    EXPECT_EQ(absent.status() & FAULTS, PRINTER_TIMEOUT);
    EXPECT_EQ(absent.output('x') & FAULTS, PRINTER_TIMEOUT);
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
    if (access(missing.c_str(), F_OK) == 0) unlink(missing.c_str());
  }
  EXPECT_EQ(faults.reasons(),
            (std::vector<std::string>{
                "printer " + dir.file("no-such-folder/printer") + ": No such file or directory",
                "printer /dev/no-such-lp: No such file or directory"}));
}

TEST(LinuxPrinter, PipeWithoutReaderTimesOutAtOnce) {
  TempDir dir;
  std::string path = dir.file("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  LinuxPrinter printer(path, device_only);
  auto start = Clock::now();
  printer.open();
  EXPECT_EQ(printer.status() & FAULTS, PRINTER_TIMEOUT);
  EXPECT_LT(elapsed_ms(start), 1000);
}

TEST(LinuxPrinter, ReaderThatStopsReadingGivesATimeOutWithinTheBound) {
  TempDir dir;
  std::string path = dir.file("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);  // fill it quickly
  LinuxPrinter printer(path, device_only, milliseconds(200));
  printer.open();
  ASSERT_EQ(printer.status() & FAULTS, 0);

  int taken = 0;
  uint8_t status = 0;
  auto start = Clock::now();
  while (taken < (1 << 20) && ((status = printer.output('x')) & FAULTS) == 0) taken++;
  long waited = elapsed_ms(start);
  EXPECT_EQ(status & FAULTS, PRINTER_TIMEOUT);
  EXPECT_GE(taken, 4096);
  EXPECT_GE(waited, 200);
  EXPECT_LT(waited, 3000);

  // The printer is not waited for again until it is opened anew.
  start = Clock::now();
  EXPECT_EQ(printer.output('x') & FAULTS, PRINTER_TIMEOUT);
  EXPECT_LT(elapsed_ms(start), 100);

  char sink[8192];
  while (read(reader, sink, sizeof sink) > 0) {
  }
  printer.close();
  printer.open();
  EXPECT_EQ(printer.output('y') & FAULTS, 0);
  close(reader);
}

// A wait that answers from a script and then waits on the device alone,
// and keeps the deadlines it was given.
struct ScriptedWait : DeviceWait {
  std::deque<Wake> answers;
  std::vector<DeviceClock::time_point> deadlines;
  Wake wait(int fd, short events, DeviceClock::time_point deadline, bool keys_end_it) override {
    deadlines.push_back(deadline);
    if (answers.empty()) return device_only.wait(fd, events, deadline, keys_end_it);
    Wake answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// A key during the wait for a byte: the byte is not sent, and offered again
// it waits out the rest of the same bound.
TEST(LinuxPrinter, KeyEndsTheWaitAndTheByteKeepsItsBound) {
  TempDir dir;
  StuckPipe pipe(dir, "fifo", 0);
  ASSERT_TRUE(pipe.ready(0));

  ScriptedWait wait;
  wait.answers = {DeviceWait::Wake::key};
  LinuxPrinter printer(pipe.path, wait, milliseconds(200));
  printer.open();
  uint8_t status = printer.output('x');
  EXPECT_EQ(status & (FAULTS | PRINTER_KEY_WAITING | PRINTER_NOT_BUSY), PRINTER_KEY_WAITING);
  EXPECT_EQ(printer.output('x') & (FAULTS | PRINTER_KEY_WAITING), PRINTER_TIMEOUT);
  ASSERT_EQ(wait.deadlines.size(), 2u);
  EXPECT_EQ(wait.deadlines[0], wait.deadlines[1]);

  EXPECT_EQ(pipe.taken(), "");  // the filling, nothing of ours
}

// The tutor's printout on a real port: keys from a script, the printer a
// LinuxPrinter with a short bound, everything else a no-op.
class PortPlatform : public QuietPlatform {
 public:
  PortPlatform(const std::string& printer, milliseconds bound) : printer_(printer, wait_, bound) {}
  std::deque<uint8_t> keys;
  int bells = 0;

  bool key_available() override { return !keys.empty(); }
  uint8_t read_key_byte() override {
    if (keys.empty())
      throw std::runtime_error("the printout waits for a key the test does not give");
    uint8_t key = keys.front();
    keys.pop_front();
    return key;
  }
  void bell() override { bells++; }
  void printer_open() override { printer_.open(); }
  uint8_t printer_status() override { return printer_.status(); }
  uint8_t printer_output(uint8_t byte) override { return printer_.output(byte); }
  void printer_close() override { printer_.close(); }

 private:
  DeviceOnlyWait wait_;
  LinuxPrinter printer_;
};

// A reader that stops reading holds a byte for the printer's whole bound,
// then the printout ends as a printing error with the bytes that fitted
// taken, and any key goes back to the page.
TEST(Printout, ReaderThatStopsReadingIsATimeOut) {
  constexpr size_t ROOM = 100;
  TempDir dir;
  StuckPipe pipe(dir, "fifo", ROOM);
  ASSERT_TRUE(pipe.ready(ROOM));

  PortPlatform port(pipe.path, milliseconds(200));
  set_platform(&port);
  reset_console_state();
  reset_topic_state();
  uint8_t text[] = {CODE_END_PAGE, CODE_COLOR_0, 'A', ' ',           'p',
                    'a',           'g',          'e', CODE_END_LINE, CODE_END_TEXT};
  toc[0] = TocEntry{KIND_S1, text, "Print page"};
  std::strcpy(topic_title, "Faults");
  cur_page = &toc[0];
  port.keys = {'y', 'x'};

  auto start = Clock::now();
  print_page();
  long waited = elapsed_ms(start);
  EXPECT_GE(waited, 200);
  EXPECT_LT(waited, 5000);
  char row[SCREEN_COLS];
  EXPECT_NE(port.video_memory().row_text(23, row).find(">>> Error in printing <<<"),
            std::string_view::npos);
  EXPECT_NE(port.video_memory().row_text(24, row).find("Press any key to resume tutorial"),
            std::string_view::npos);
  EXPECT_EQ(port.bells, 1);
  EXPECT_TRUE(port.keys.empty());  // the key of the error display

  std::string taken = pipe.taken();
  ASSERT_EQ(taken.size(), ROOM);
  EXPECT_TRUE(taken.starts_with(std::string(banner_text) + "   page 1\n")) << taken;

  reset_topic_state();
  set_platform(nullptr);
}

TEST(LinuxPrinter, ReaderGoneIsAnIoError) {
  ASSERT_TRUE(sigpipe_ignored);
  TempDir dir;
  std::string path = dir.file("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LinuxPrinter printer(path, device_only);
  printer.open();
  close(reader);
  EXPECT_EQ(printer.output('x') & FAULTS, PRINTER_IO_ERROR);
}

TEST(LinuxPrinter, KernelStatusPolarity) {
  struct Case {
    int lp;
    uint8_t status;
  };
  for (Case c : {
           // Ready: not busy, selected, error line high (inactive).
           Case{LP_PBUSY | LP_PSELECD | LP_PERRORP, PRINTER_NOT_BUSY | PRINTER_SELECTED},
           Case{LP_PSELECD | LP_PERRORP, PRINTER_SELECTED},  // busy is no fault
           Case{LP_PBUSY | LP_PSELECD, PRINTER_NOT_BUSY | PRINTER_SELECTED | PRINTER_IO_ERROR},
           Case{LP_PBUSY | LP_POUTPA | LP_PSELECD | LP_PERRORP,
                PRINTER_NOT_BUSY | PRINTER_SELECTED | PRINTER_OUT_OF_PAPER},
       }) {
    SCOPED_TRACE(c.lp);
    EXPECT_EQ(printer_status_from_lp(c.lp), c.status);
  }
}

TEST(DevicePath, EnvironmentNamesTheDevice) {
  unsetenv("TUTOR_TEST_PORT");
  EXPECT_EQ(device_path("TUTOR_TEST_PORT", "/dev/lp0"), "/dev/lp0");
  setenv("TUTOR_TEST_PORT", "", 1);
  EXPECT_EQ(device_path("TUTOR_TEST_PORT", "/dev/lp0"), "/dev/lp0");
  setenv("TUTOR_TEST_PORT", "/tmp/printout", 1);
  EXPECT_EQ(device_path("TUTOR_TEST_PORT", "/dev/lp0"), "/tmp/printout");
  unsetenv("TUTOR_TEST_PORT");
}

}  // namespace
}  // namespace tutor
