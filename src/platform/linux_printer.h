// LPT1 on Linux: a printer device, a named pipe or a file that collects the printer's bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/linux_device.h"

namespace tutor {

// The printer status byte (PRINTER_* bits) for a status read from the kernel's
// parallel-port or USB printer driver. Its error line is active low.
uint8_t printer_status_from_lp(int lp_status);

class LinuxPrinter {
 public:
  // A byte the printer does not take within `byte_timeout` is a time-out.
  explicit LinuxPrinter(std::string path,
                        std::chrono::milliseconds byte_timeout = std::chrono::seconds(30));
  ~LinuxPrinter();
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;

  // Opens the device for writing, never blocking; a failure shows in status().
  void open();
  uint8_t status();
  // Writes one byte and gives the status after it.
  uint8_t output(uint8_t byte);
  void close();

 private:
  std::string path_;
  std::chrono::milliseconds byte_timeout_;
  int fd_ = -1;
  uint8_t open_fault_ = 0;  // the fault of a failed open
  bool timed_out_ = false;  // a byte timed out since open()
};

}  // namespace tutor
