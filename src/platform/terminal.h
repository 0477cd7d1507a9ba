// The program's platform: a real terminal through terminfo, and the Linux printer and serial port.
//
// The emulated video memory of Platform is the one picture of the screen. This
// class shows it on the terminal: at every present() it sends what changed
// since the last one, in one write, and it turns the terminal's key sequences
// into the PC's key bytes. terminal.cc wires the parts; only it and
// terminal_caps.cc include the terminfo header.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux_printer.h"
#include "platform/linux_serial.h"
#include "platform/platform.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_glyphs.h"
#include "platform/terminal_keys.h"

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
  void printer_open() override {
    present();
    printer_.open();
  }
  uint8_t printer_status() override { return printer_.status(); }
  uint8_t printer_output(uint8_t byte) override { return printer_.output(byte); }
  void printer_close() override { printer_.close(); }

  uint16_t serial_init(uint8_t params) override {
    present();
    return serial_.init(params);
  }
  void serial_send(uint8_t byte) override { serial_.send(byte); }
  void modem_control(uint8_t lines) override { serial_.modem_control(lines); }
  uint8_t modem_status() override { return serial_.modem_status(); }
  void serial_drain() override { serial_.drain(); }

 protected:
  void end_program(int status) override;

 private:
  // A cell as shown on the terminal: character | attribute << 8, or UNKNOWN.
  static constexpr uint32_t UNKNOWN = 0x10000;

  // --- Input. ---
  // Reads the key bytes that have come (`ready`: a poll has just seen them)
  // and decodes them into keys_; gives whether any came.
  bool take_in_keys(bool ready = false);
  bool read_key_bytes(bool ready);
  // Blocks in poll() until input, a signal or the timeout (-1: none), or
  // until `device_fd` shows one of `device_events`; gives whether it did.
  bool wait_event(int timeout_ms, int device_fd = -1, short device_events = 0);
  // The wait of the printer and the serial port (terminal_device_wait.cc).
  Wake wait(int fd, short events, DeviceClock::time_point deadline, bool keys_end_it) override;
  [[noreturn]] void end_on_closed_input();
  // Acts on the signals the handlers noted: resize, stop, continue.
  void service_signals();
  void suspend();
  // Raw input and the keypad's own sequences, and with `enter_screen` the
  // alternate screen: from the start, and again after a stop.
  void take_terminal(bool enter_screen);
  void read_terminal_size();

  // --- Output. ---
  // What this class knows of the terminal besides its cells, and with them:
  // kept while present() tries more than one way of drawing a change.
  struct TermState {
    bool rendition_known;
    Rendition rendition;
    bool cursor_known;
    int cur_row;
    int cur_col;
    int region_top;
    int region_bottom;
  };
  struct Snapshot {
    std::array<uint32_t, SCREEN_ROWS * SCREEN_COLS> shown;
    TermState term;
  };
  TermState save_term() const;
  void load_term(const TermState& s);
  // The cells the terminal showed after the last present(), which are those
  // of presented_video_.
  void load_presented_cells();
  TermState before_{};
  Snapshot best_{};
  std::string best_out_;

  Rendition rendition_of(uint8_t attr) const;
  bool erase_keeps(const Rendition& r) const;
  bool looks_same(uint32_t a, uint32_t b) const;
  bool fits_rendition(uint32_t cell) const;
  void append_cap(const char* cap);
  void set_rendition(const Rendition& r);
  void set_rendition_for(uint32_t cell);
  const std::string& cup_bytes(int term_row, int term_col) const;
  const std::string& cuf_bytes(int distance) const;
  const std::string& color_bytes(bool foreground, int color) const;
  size_t wire_size(const std::string& bytes, size_t from = 0) const;
  std::string motion(int row, int col) const;
  bool along_row(int row, int from_col, int to_col, std::string* bytes) const;
  bool may_descend(int from_row, int to_row) const;
  void move_to(int row, int col);
  void put_glyph(uint8_t ch);
  // A scroll of the rows top..bottom of the screen by `lines`.
  struct Scroll {
    bool up;
    int top;
    int bottom;
    int lines;
  };
  struct Scrolls {
    Scroll way[2];
    int count = 0;
  };
  Scrolls scroll_candidates() const;
  void scroll_band(bool up, int top, int bottom, int lines);
  void reset_region(bool always);
  void clear_whole(const Rendition& r);
  void draw_cleared(bool in_blank, uint8_t blank_attr);
  void draw_row(int row);
  void show_cursor_state();
  void remember_presented();
  void show_notice();
  void flush_output();
  // The bytes that undo take_terminal() and the scrolling region, for every
  // way the terminal is put back.
  void prepare_restore_bytes();

  bool active_ = false;
  termios raw_modes_{};
  std::string restore_bytes_;
  uint16_t equipment_ = EQUIPMENT_COLOR_80;
  ColorMode color_mode_ = ColorMode::monochrome;
  bool utf8_ = false;
  bool has_alternate_screen_ = false;

  TerminalCaps caps_;        // null where the terminal has none
  bool lf_returns_ = false;  // the tty sends a line feed as CR LF (ONLCR)

  // What the terminal shows.
  int term_rows_ = 0;
  int term_cols_ = 0;
  int origin_row_ = 0;  // where the 80 x 25 screen stands in the terminal
  int origin_col_ = 0;
  bool too_small_ = false;
  bool notice_shown_ = false;
  bool must_clear_ = true;  // the terminal's contents are not known
  std::array<uint32_t, SCREEN_ROWS * SCREEN_COLS> shown_{};
  bool rendition_known_ = false;
  Rendition rendition_;
  bool cursor_known_ = false;  // the terminal cursor's position
  int cur_row_ = 0;            // in terminal coordinates
  int cur_col_ = 0;
  // The terminal's scrolling region, kept set between scrolls; -1 where it
  // is not known (at the start, after a resize).
  int region_top_ = -1;
  int region_bottom_ = -1;
  bool cursor_shown_ = true;  // the terminal cursor is visible
  std::string out_;           // bytes for the next write

  // What is worked out for every cell, made once: the renditions of the
  // attributes, the background a blank of each shows, and the parameterised
  // strings of cursor moves (by terminal cell, by distance).
  mutable bool renditions_ready_ = false;
  mutable std::array<Rendition, 256> renditions_{};
  mutable std::array<int, 256> blank_looks_{};
  mutable std::vector<std::string> cup_cache_;
  mutable std::vector<std::string> cuf_cache_;
  mutable std::string cap_scratch_;
  mutable std::string color_cache_[2][16];
  // The cells of the video memory as present() found them, and its bytes
  // as the terminal last showed them (unless must_clear_).
  std::array<uint32_t, SCREEN_ROWS * SCREEN_COLS> now_{};
  std::array<uint8_t, SCREEN_ROWS * ROW_BYTES> presented_video_{};
  std::array<uint64_t, SCREEN_ROWS> presented_keys_{};
  std::array<bool, SCREEN_ROWS> row_changed_{};  // bytes not as presented
  bool presented_ = false;

  // Keys decoded and not yet read.
  std::deque<uint8_t> keys_;
  TerminalKeys key_bytes_;
  int empty_reads_ = 0;  // input looked readable and gave nothing
  int wait_fd_ = -1;
  std::function<void()> wait_ready_;
  bool device_waiting_ = false;  // inside wait(): wait_fd_ is not polled

  // time_of_day: the local time at start-up carried on by the monotonic clock.
  int64_t start_local_ns_ = 0;  // since local midnight
  int64_t start_mono_ns_ = 0;

  LinuxPrinter printer_;
  LinuxSerial serial_;
  int trace_fd_ = -1;
};

}  // namespace tutor
