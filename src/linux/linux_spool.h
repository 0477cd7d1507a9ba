// LPT1 on a machine without a parallel printer: one job on the print spooler's default destination.
#pragma once

#include <cups/http.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "linux/linux_printer.h"

namespace tutor {

// The printer's bytes without its control codes: every ESC is dropped with
// the byte after it (the printout's only codes are ESC E, ESC G, ESC F and
// ESC H), since a queue may feed any printer. Keeps its place between calls.
class PlainText {
 public:
  void clear();
  void add(uint8_t byte);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool after_escape_ = false;
};

// The printout as the spooler gets it: up to its last form feed. The line
// feed after it would start one more, empty, sheet in the spooler's text
// filter. A text without a form feed is whole.
std::string_view spooled_text(std::string_view printout);

// The printout is collected in memory and handed to the spooler (CUPS) as
// one text/plain job when it is whole. The destination is the user's default,
// as lp finds it (LPDEST, PRINTER, lpoptions, the server's default;
// CUPS_SERVER names the server). No destination, a spooler that cannot be
// reached or a refused job is a printer fault.
class SpoolPrinter : public PrinterPort {
 public:
  SpoolPrinter() = default;
  ~SpoolPrinter() override { close(); }
  SpoolPrinter(const SpoolPrinter&) = delete;
  SpoolPrinter& operator=(const SpoolPrinter&) = delete;

  // Looks the default destination up.
  void open() override;
  uint8_t status() override;
  uint8_t output(uint8_t byte) override;
  // Submits the job.
  uint8_t submit() override;
  // A printout not submitted is dropped.
  void close() override;

 private:
  http_t* http_ = nullptr;   // the connection to the spooler during a printout
  std::string destination_;  // empty: none found
  PlainText job_;
};

}  // namespace tutor
