// LPT1 on a machine without a parallel printer: the printout handed to the system's print command.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "linux/linux_printer.h"
#include "platform/plain_text.h"

namespace tutor {

// The printout as the spooler gets it: up to its last form feed. The line
// feed after it would start one more, empty, sheet in the spooler's text
// filter. A text without a form feed is whole.
std::string_view spooled_text(std::string_view printout);

// What lp said of a job it handed on ("request id is PDF-12 (1 file(s))")
// told plainly: "Sent to PDF as job 12"; "Sent to the print spooler" where
// it said nothing of the kind.
std::string receipt_from(std::string_view output);

// The print spooler's address as CUPS_SERVER gives it, with the port where it
// is left out; empty when it is not set.
std::string spooler_address();

// How long the print command may take over one printout.
constexpr std::chrono::milliseconds SPOOLER_BOUND = std::chrono::seconds(15);

// The printout is collected in memory and, once it is whole, handed to the
// system's print command `lp` (found on PATH) as one plain-text job on the
// user's default destination, as lp chooses it (LPDEST, PRINTER, lpoptions,
// CUPS_SERVER). lp runs in a session of its own with no terminal, its input
// /dev/null, the printout a private file it reads by name; what it writes is
// kept for the reason. Nothing it runs can take the terminal over: a queue
// that wants a password refuses the job. The wait for it watches the keys,
// and it is ended at the bound, at Q, and when the printer is closed.
class SpoolPrinter : public PrinterPort {
 public:
  explicit SpoolPrinter(DeviceWait& wait, std::chrono::milliseconds bound = SPOOLER_BOUND);
  ~SpoolPrinter() override { close(); }
  SpoolPrinter(const SpoolPrinter&) = delete;
  SpoolPrinter& operator=(const SpoolPrinter&) = delete;

  // The job's title for the next printout.
  void set_title(std::string title) { title_ = std::move(title); }
  // Told the print command's process id when it starts, and 0 when it is
  // gone, so that every end of the program can end it.
  void on_child(std::function<void(pid_t)> changed) { child_changed_ = std::move(changed); }

  // Looks for lp.
  void open() override;
  uint8_t status() override;
  uint8_t output(uint8_t byte) override;
  // Starts lp on the whole printout, then waits for it. A key ends the wait
  // with PRINTER_KEY_WAITING; the next call waits on, within the same bound.
  uint8_t submit() override;
  // A printout not handed on is dropped; an lp still running is ended (a job
  // the spooler has taken by then stays).
  void close() override;
  // Where the last whole printout went; empty for none.
  std::string receipt() const override { return receipt_; }
  // lp is running.
  bool busy() const { return pid_ > 0; }

 private:
  bool start();
  // Waits for lp to end, for a key, or for the bound.
  uint8_t await();
  uint8_t finish(int wait_status);
  // Reads what lp wrote; false at its end.
  bool read_output();
  void end_child();
  uint8_t refused(const std::string& why);

  DeviceWait& wait_;
  std::chrono::milliseconds bound_;
  std::string title_;
  std::function<void(pid_t)> child_changed_;
  std::string command_;  // lp's path; empty: none found
  PlainText job_;
  pid_t pid_ = 0;
  int output_fd_ = -1;  // lp's standard output and error
  std::string output_;
  DeviceClock::time_point deadline_{};
  std::string receipt_;
  uint8_t ended_ = 0;  // the status the hand-off ended with; 0 while it has not
};

}  // namespace tutor
