// LPT1 on Linux: a printer device, a named pipe or a file that collects the printer's bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "linux/linux_device.h"

namespace tutor {

// The printer status byte (PRINTER_* bits) for a status read from the kernel's
// parallel-port or USB printer driver. Its error line is active low.
uint8_t printer_status_from_lp(int lp_status);

// How long a printer may hold one byte before it counts as timed out.
constexpr std::chrono::milliseconds PRINTER_BYTE_BOUND = std::chrono::seconds(30);

class LinuxPrinter {
 public:
  // A byte the printer does not take within `byte_timeout` is a time-out;
  // until then it waits with `wait`, which a key ends.
  LinuxPrinter(std::string path, DeviceWait& wait,
               std::chrono::milliseconds byte_timeout = PRINTER_BYTE_BOUND);
  ~LinuxPrinter();
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;

  // Opens the device for writing, never blocking; a failure shows in status().
  void open();
  uint8_t status();
  // Writes one byte and gives the status after it. When a key comes while
  // the printer holds the byte, the byte is not sent and the status has
  // PRINTER_KEY_WAITING: the next output() goes on with the same bound.
  uint8_t output(uint8_t byte);
  void close();

 private:
  std::string path_;
  DeviceWait& wait_;
  std::chrono::milliseconds byte_timeout_;
  DeviceClock::time_point byte_deadline_{};
  bool key_came_ = false;  // the last byte's wait was ended by a key
  int fd_ = -1;
  uint8_t open_fault_ = 0;  // the fault of a failed open
  bool timed_out_ = false;  // a byte timed out since open()
};

}  // namespace tutor
