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

// Where the platform's printer services go: a device or file, or the print
// spooler. Status and output give the printer status byte.
class PrinterPort : public FaultReporter {
 public:
  virtual ~PrinterPort() = default;
  // Opens the printer for a printout; a failure shows in status().
  virtual void open() = 0;
  virtual uint8_t status() = 0;
  virtual uint8_t output(uint8_t byte) = 0;
  // The printout is whole (see Platform::printer_submit).
  virtual uint8_t submit() = 0;
  virtual void close() = 0;
  // Where the last whole printout went, for a printer that can tell.
  virtual std::string receipt() const { return ""; }
};

class LinuxPrinter : public PrinterPort {
 public:
  // A byte the printer does not take within `byte_timeout` is a time-out;
  // until then it waits with `wait`, which a key ends.
  LinuxPrinter(std::string path, DeviceWait& wait,
               std::chrono::milliseconds byte_timeout = PRINTER_BYTE_BOUND);
  ~LinuxPrinter() override;
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;

  // Opens the device for writing, never blocking; a failure shows in
  // status(). A missing file is made (0644 less the umask) where its folder
  // exists, except under /dev, where a missing path is a missing device.
  void open() override;
  uint8_t status() override;
  // Writes one byte and gives the status after it. When a key comes while
  // the printer holds the byte, the byte is not sent and the status has
  // PRINTER_KEY_WAITING: the next output() goes on with the same bound.
  uint8_t output(uint8_t byte) override;
  // Every byte went out as it came.
  uint8_t submit() override { return status(); }
  void close() override;

 private:
  void fault(const std::string& why) { note_fault("printer " + path_ + ": " + why); }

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
