// LPT1 on Linux, on devices the tests make: a file, /dev/full, a missing path, named pipes.
#include "platform/linux_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/lp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "platform/temp_dir.h"

namespace tutor {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The ready bits, PRINTER_NOT_BUSY and PRINTER_SELECTED, are left out, so a masked status of 0
// means no fault whether or not the device reports itself ready.
constexpr uint8_t FAULTS = PRINTER_TIMEOUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER;

// A writer to a pipe whose reader has gone must see EPIPE, not die.
const bool sigpipe_ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();

// Gives an empty string when the file cannot be opened, so a missing printout fails the comparison
// instead of throwing.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The cast drops the fraction, so 199.9 ms counts as 199 and a lower bound of 200 needs the full
// time to have passed.
long elapsed_ms(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

TEST(LinuxPrinter, FileCollectsTheBytesOfEveryPrintout) {
  ASSERT_TRUE(sigpipe_ignored);
  TempDir dir;
  std::string path = dir / "printout";
  std::ofstream(path).close();
  LinuxPrinter printer(path);
  // The second round reopens a file that already holds "one\n"; an open that truncated it would
  // leave only "two\f".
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
  LinuxPrinter printer("/dev/full");
  printer.open();
  // Opening /dev/full succeeds; only a write fails, with ENOSPC, so the fault may not show before
  // the first byte.
  EXPECT_EQ(printer.status() & FAULTS, 0);
  EXPECT_EQ(printer.output('x') & FAULTS, PRINTER_OUT_OF_PAPER);
}

TEST(LinuxPrinter, MissingDeviceTimesOut) {
  TempDir dir;
  LinuxPrinter printer(dir / "no-such-printer");
  printer.open();
  EXPECT_EQ(printer.status() & FAULTS, PRINTER_TIMEOUT);
  EXPECT_EQ(printer.output('x') & FAULTS, PRINTER_TIMEOUT);
}

TEST(LinuxPrinter, PipeWithoutReaderTimesOutAtOnce) {
  TempDir dir;
  std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  LinuxPrinter printer(path);
  // A blocking open of a pipe for writing would wait for a reader that never comes, so the time is
  // taken around open() as well.
  auto start = Clock::now();
  printer.open();
  EXPECT_EQ(printer.status() & FAULTS, PRINTER_TIMEOUT);
  EXPECT_LT(elapsed_ms(start), 1000);
}

TEST(LinuxPrinter, ReaderThatStopsReadingGivesATimeOutWithinTheBound) {
  TempDir dir;
  std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // The reading end must exist before printer.open(), and O_NONBLOCK lets it open with no writer
  // yet.
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);  // fill it quickly
  LinuxPrinter printer(path, milliseconds(200));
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
  // The pipe is still full, so an answer in under 100 ms shows that the 200 ms wait was not
  // repeated.
  EXPECT_EQ(printer.output('x') & FAULTS, PRINTER_TIMEOUT);
  EXPECT_LT(elapsed_ms(start), 100);

  char sink[8192];
  // The printer still holds the writing end, so the emptied pipe gives EAGAIN and read returns -1,
  // which ends the loop.
  while (read(reader, sink, sizeof sink) > 0) {
  }
  printer.close();
  printer.open();
  EXPECT_EQ(printer.output('y') & FAULTS, 0);
  close(reader);
}

TEST(LinuxPrinter, ReaderGoneIsAnIoError) {
  ASSERT_TRUE(sigpipe_ignored);
  TempDir dir;
  std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LinuxPrinter printer(path);
  printer.open();
  // Closed only after the open, which needs a reader to succeed; the write then meets a broken
  // pipe.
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
    // The whole byte is compared, not just FAULTS, so the ready bits are checked too.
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
  // The environment belongs to the whole process, so the variable is removed for the tests that
  // follow.
  unsetenv("TUTOR_TEST_PORT");
}

}  // namespace
}  // namespace tutor
