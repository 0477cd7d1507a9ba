// The program's LPT1 and COM1: which printer a printout goes to, the ports, and why they failed.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "linux/linux_device.h"
#include "linux/linux_printer.h"
#include "linux/linux_serial.h"
#include "linux/linux_spool.h"

namespace tutor {

class DevicePorts {
 public:
  // The ports wait for their devices with `wait`; TUTOR_LPT1 and TUTOR_COM1
  // name them (else /dev/lp0 and /dev/ttyS0).
  explicit DevicePorts(DeviceWait& wait);
  DevicePorts(const DevicePorts&) = delete;
  DevicePorts& operator=(const DevicePorts&) = delete;

  // The printer of a printout, opened with no fault of the last: TUTOR_LPT1
  // when it is set, else /dev/lp0 when that is a character device, else the
  // print spooler.
  PrinterPort& open_printer();
  // The printer of the printout last opened.
  PrinterPort& printer() { return *lpt1_; }
  // The spooler's title for the printouts from here on.
  void set_title(std::string_view title) { spool_.set_title(std::string(title)); }
  // What the printer said of the printout: why it failed, else where it went.
  std::string printer_message() const;
  LinuxSerial& serial() { return serial_; }

  // `changed` is called when exit_text() or print_command() may give
  // another answer: a new fault, the print command started or ended.
  void on_change(std::function<void()> changed) { changed_ = std::move(changed); }
  // The print command's process while it works, else 0.
  pid_t print_command() const { return print_command_; }
  // A print command still at work is ended, and noted as a printout cut
  // short (the run ends).
  void end_print_command();
  // The reasons of the faults of the run, one line each starting with
  // `program`, with a printout the end of the run would cut short.
  std::string exit_text(std::string_view program) const;

 private:
  static constexpr const char* LP0 = "/dev/lp0";
  bool lpt1_named_;  // TUTOR_LPT1 is set
  LinuxPrinter printer_;
  SpoolPrinter spool_;
  PrinterPort* lpt1_ = &printer_;
  LinuxSerial serial_;
  DeviceFaults faults_;
  pid_t print_command_ = 0;
  std::function<void()> changed_;
};

}  // namespace tutor
