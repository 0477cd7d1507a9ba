// The platform of the web page: the page's terminal emulator, its keys and clock, the browser's
// print dialog and serial port.
//
// The video memory is shown as on a terminal: at every present() the drawing
// of the screen layer works out the bytes that take the emulator from what
// it shows to the memory, and the page writes them. Waits suspend the
// program (the page's event loop runs meanwhile) until a key comes or the
// time is up; nothing runs while the program waits for a key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/day_clock.h"
#include "platform/plain_text.h"
#include "platform/platform.h"
#include "screen/bell_gate.h"
#include "screen/draw.h"
#include "screen/held_keys.h"
#include "screen/keys.h"
#include "web/xterm_caps.h"

namespace tutor {

class WebPlatform : public Platform {
 public:
  WebPlatform();

  // Takes the page's terminal over: the alternate screen, the keypad's keys.
  void start();

  uint16_t equipment_word() override { return EQUIPMENT_COLOR_80; }
  bool key_available() override;
  uint8_t read_key_byte() override;
  void wait_for_key(uint32_t hundredths) override;
  uint32_t time_of_day() override;
  void bell() override;
  void present() override;
  void restore_terminal() override;
  // Written on the terminal, where a terminal program's output would stand.
  void write_stdout(std::string_view text) override;
  // Told on the page, above the terminal.
  void write_stderr(std::string_view text) override;

  // LPT1: the printout goes to the browser's print dialog once it is whole.
  void printer_open() override;
  uint8_t printer_status() override { return PRINTER_HEALTHY; }
  uint8_t printer_output(uint8_t byte) override;
  uint8_t printer_submit() override;
  void printer_close() override { printout_.clear(); }

  // COM1: the serial port the learner chose on the page, if any.
  uint16_t serial_init(uint8_t params) override;
  void serial_send(uint8_t byte) override { serial_out_.push_back(byte); }
  void modem_control(uint8_t lines) override;
  uint8_t modem_status() override;
  void serial_drain() override;

 protected:
  void end_program(int status) override;

 private:
  // Takes in the bytes the page has for the program and decodes them, as
  // many keys as are held (the rest wait in the decoder); the start of a
  // longer key waits a moment for the rest.
  void take_in_keys();
  int64_t clock_ns() const;
  // Waits until the page has input or `timeout_ms` has passed (-1: no end).
  bool wait_input(double timeout_ms);
  void flush_output();

  bool active_ = false;
  TerminalCaps caps_;
  XtermParams params_;
  DrawCaps draw_caps_;
  TermState term_;
  Frame frame_;
  FrameMaker frames_;
  std::string out_;  // bytes for the next write
  HeldKeys keys_;
  TerminalKeys key_bytes_;
  BellGate bell_gate_;               // which bells sound, as the keys came
  DayClock day_clock_;               // the local time at the start carried on by the page's clock
  PlainText printout_;               // the printout as the page prints it
  std::vector<uint8_t> serial_out_;  // handed over since the last drain
  long serial_bits_per_byte_ = 10;
  long serial_baud_ = 2400;
};

}  // namespace tutor
