// The program's platform: a real terminal through terminfo, and the Linux printer and serial port.
//
// The emulated video memory of Platform is the one picture of the screen. This
// class shows it on the terminal: at every present() it sends what changed
// since the last one, in one write, and it turns the terminal's key sequences
// into the PC's key bytes. terminal.cc wires the parts; only terminfo.cc
// includes the terminfo header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "linux/device_ports.h"
#include "linux/terminal_io.h"
#include "linux/terminfo.h"
#include "platform/day_clock.h"
#include "platform/platform.h"
#include "screen/bell_gate.h"
#include "screen/draw.h"
#include "screen/glyphs.h"
#include "screen/held_keys.h"
#include "screen/keys.h"

namespace tutor {

class TerminalPlatform : public Platform, private DeviceWait {
 public:
  TerminalPlatform();
  ~TerminalPlatform() override;

  // Takes the terminal over: signal handlers, raw input, the alternate
  // screen. On failure the terminal is left as it was and *problem says why
  // (without the program's name).
  bool start(std::string* problem);

  uint16_t equipment_word() override { return equipment_; }
  bool key_available() override;
  uint8_t read_key_byte() override;
  void wait_for_key(uint32_t hundredths) override;
  uint32_t time_of_day() override;
  void bell() override;
  void present() override;
  void restore_terminal() override;
  void write_stdout(std::string_view text) override;

  // A descriptor polled with the keyboard in every wait but a device's:
  // when it is readable, `ready` is called from inside the wait, which then
  // goes on (or ends, if `ready` throws). While a printer or serial byte is
  // waited on it is left for the next wait, so that `ready` never cuts a
  // printout or a download short. The tutor sets none.
  void set_wait_descriptor(int fd, std::function<void()> ready) {
    wait_fd_ = fd;
    wait_ready_ = std::move(ready);
  }

  // What was drawn before a device is used shows while the device may hold
  // the program ("Printing current page.", the rows before a download).
  // The printer is TUTOR_LPT1 when it is set, else /dev/lp0 when that is a
  // character device, else the print spooler.
  void printer_open() override {
    present();
    ports_.open_printer();
  }
  uint8_t printer_status() override { return ports_.printer().status(); }
  uint8_t printer_output(uint8_t byte) override { return ports_.printer().output(byte); }
  uint8_t printer_submit() override { return ports_.printer().submit(); }
  void printer_close() override { ports_.printer().close(); }
  void printer_title(std::string_view title) override { ports_.set_title(title); }
  std::string printer_message() override { return ports_.printer_message(); }

  uint16_t serial_init(uint8_t params) override {
    present();
    return ports_.serial().init(params);
  }
  void serial_send(uint8_t byte) override { ports_.serial().send(byte); }
  void modem_control(uint8_t lines) override { ports_.serial().modem_control(lines); }
  uint8_t modem_status() override { return ports_.serial().modem_status(); }
  void serial_drain() override { ports_.serial().drain(); }

  // The name the program's messages start with ("tutor" unless told).
  void set_program_name(std::string name) { program_ = std::move(name); }
  // Writes the reasons of the device faults of the run to standard error
  // (each once; at the end of the run, or when a signal ends it).
  void tell_device_faults();

 protected:
  void end_program(int status) override;

 private:
  // --- The steps of start(). ---
  // Each that can fail says why in *problem.
  bool load_description(std::string* problem);
  bool prepare_signals(std::string* problem);
  void choose_colors();
  void start_clock();

  // --- Input. ---
  // Reads the key bytes that have come (`ready`: a poll has just seen them)
  // and decodes them into keys_, as many as there is room for; gives
  // whether any came.
  bool take_in_keys(bool ready = false);
  // Blocks in poll() until input, a signal or the timeout (-1: none), or
  // until `device_fd` shows one of `device_events`; gives whether it did.
  bool wait_event(int timeout_ms, int device_fd = -1, short device_events = 0);
  // The wait of the printer and the serial port (terminal_device_wait.cc).
  Wake wait(int fd, short events, DeviceClock::time_point deadline, bool keys_end_it) override;
  [[noreturn]] void end_on_closed_input();
  // What a signal that ends the run writes: the reasons so far, and that a
  // printout was still being handed on.
  void prepare_exit_text();
  // Acts on the signals the handlers noted: resize, stop, continue.
  void service_signals();
  void suspend();
  // Raw input and the keypad's own sequences, and with `enter_screen` the
  // alternate screen: from the start, and again after a stop.
  void take_terminal(bool enter_screen);
  // The terminal's size as its window (or else its description) gives it.
  std::pair<int, int> measure_terminal() const;
  void read_terminal_size();

  // --- Output (terminal_present.cc). ---
  // What the terminal shows after someone else had it: nothing known.
  void terminal_unknown();
  void terminal_resized();
  // Appends the bytes that set the default rendition and the whole terminal
  // as the scrolling region.
  void put_back_defaults();
  void show_notice();
  // The bytes that undo take_terminal() and the scrolling region, for every
  // way the terminal is put back.
  void prepare_restore_bytes();

  bool active_ = false;
  TerminalIo io_;  // the terminal's modes, size, key bytes in and bytes out
  std::string restore_bytes_;
  uint16_t equipment_ = EQUIPMENT_COLOR_80;
  ColorMode color_mode_ = ColorMode::monochrome;
  bool utf8_ = false;

  TerminalCaps caps_;  // null where the terminal has none

  // What the terminal shows.
  int term_rows_ = 0;
  int term_cols_ = 0;
  int origin_row_ = 0;  // where the 80 x 25 screen stands in the terminal
  int origin_col_ = 0;
  bool too_small_ = false;  // under 80 x 24
  bool notice_shown_ = false;
  bool must_clear_ = true;  // the terminal's contents are not known
  TerminfoParams params_{caps_};
  DrawCaps draw_caps_;
  TermState term_;
  Frame frame_;  // the last shown, kept so that no frame is made from nothing
  FrameMaker frames_;

  // Keys decoded and not yet read. The rest wait in the kernel, where the
  // writer waits for room, so that a flood of keys takes no memory.
  HeldKeys keys_;
  TerminalKeys key_bytes_;
  int empty_reads_ = 0;   // input looked readable and gave nothing
  int64_t shown_ns_ = 0;  // when key_available last showed the screen
  int wait_fd_ = -1;
  std::function<void()> wait_ready_;
  bool device_waiting_ = false;  // inside wait(): wait_fd_ is not polled

  BellGate bell_gate_;  // which bells sound, as the keys came

  DayClock day_clock_;  // the local time at start-up carried on by the monotonic clock

  DevicePorts ports_;  // LPT1 and COM1, and why they failed, told after the run
  std::string program_ = "tutor";
};

}  // namespace tutor
