// The machine the tutorial runs on: video memory, keyboard, clock, printer, serial port.
//
// Everything above this folder reaches the outside world only through the
// Platform object installed with set_platform(). A Platform holds the
// emulated video memory (video_memory(), alike in every implementation) and
// provides the services: the terminal shows the memory, the fake lets tests
// read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/video_memory.h"

namespace tutor {

// What read_key_byte gives for a special key: KEY_EXTENDED, then its scan
// code. The Up and Down arrows scroll as U and D do.
constexpr uint8_t KEY_EXTENDED = 0x00;
constexpr uint8_t SCAN_F1 = 0x3B;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PGUP = 0x49;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PGDN = 0x51;
constexpr uint8_t SCAN_NONE = 0x7F;  // a special key that means nothing anywhere

// The clock of time_of_day wraps to 0 at midnight, after this many hundredths.
constexpr uint32_t HUNDREDTHS_PER_DAY = 8640000;

// Equipment word bits 4-5: the initial video mode.
constexpr uint16_t EQUIPMENT_VIDEO_MASK = 0x30;
constexpr uint16_t EQUIPMENT_MONOCHROME = 0x30;  // 80 x 25 on a monochrome adapter
constexpr uint16_t EQUIPMENT_COLOR_80 = 0x20;    // 80 x 25 on a colour adapter

// Printer status byte (AH of the printer services).
constexpr uint8_t PRINTER_TIMEOUT = 0x01;
constexpr uint8_t PRINTER_IO_ERROR = 0x08;
constexpr uint8_t PRINTER_SELECTED = 0x10;
constexpr uint8_t PRINTER_OUT_OF_PAPER = 0x20;
constexpr uint8_t PRINTER_NOT_BUSY = 0x80;
// A printer ready for the next byte.
constexpr uint8_t PRINTER_HEALTHY = PRINTER_NOT_BUSY | PRINTER_SELECTED;
// Not a BIOS bit: a key came while the printer held the byte. The byte was
// not sent; the caller reads the key and offers the byte again.
constexpr uint8_t PRINTER_KEY_WAITING = 0x02;

// Serial status word: line status in the high byte, modem status in the low.
constexpr uint16_t SERIAL_TIMEOUT = 0x8000;
constexpr uint16_t SERIAL_THR_EMPTY = 0x2000;
constexpr uint16_t SERIAL_BREAK = 0x1000;
constexpr uint8_t MODEM_DTR = 0x01;
constexpr uint8_t MODEM_RTS = 0x02;
constexpr uint8_t MODEM_CTS = 0x10;
constexpr uint8_t MODEM_DSR = 0x20;

class Platform {
 public:
  Platform() = default;
  virtual ~Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // The screen's cells, its cursor and its display switch.
  VideoMemory& video_memory() { return video_memory_; }
  const VideoMemory& video_memory() const { return video_memory_; }

  // The mode-control register's display-enable bit.
  void set_display(bool on);
  // Teletype output at the cursor: the cell keeps its attribute, text wraps at
  // the end of a row, CR and LF move the cursor, LF on the last row scrolls.
  void teletype(uint8_t ch);

  // --- Services each implementation provides. ---
  // Bits 4-5 tell the adapter: EQUIPMENT_MONOCHROME or EQUIPMENT_COLOR_80.
  virtual uint16_t equipment_word() = 0;
  // A key is waiting (never blocks).
  virtual bool key_available() = 0;
  // The next key byte; blocks until one comes. An extended key arrives as 0
  // and then its second byte.
  virtual uint8_t read_key_byte() = 0;
  // Blocks until a key is available or `hundredths` have passed; used where
  // a loop would poll the keyboard, so that waiting costs no CPU.
  virtual void wait_for_key(uint32_t hundredths) = 0;
  // Hundredths of a second since midnight, 0 .. HUNDREDTHS_PER_DAY - 1.
  virtual uint32_t time_of_day() = 0;
  virtual void bell() = 0;
  // Video memory changed or the program is about to wait: show it if the
  // display is on.
  virtual void present() = 0;
  // Puts the terminal back as it was before the start.
  virtual void restore_terminal() = 0;
  // Standard output of the process (after restore_terminal on a terminal).
  virtual void write_stdout(std::string_view text) = 0;
  // Standard error of the process, likewise.
  virtual void write_stderr(std::string_view text);
  // Ends the program with an exit status, and for an internal error its code;
  // never returns.
  [[noreturn]] void exit_program(int status, int error = 0);
  // The code of the internal error the program ended with, 0 for none.
  int exit_error = 0;

  // LPT1. Status and output give the printer status byte.
  virtual void printer_open() = 0;
  virtual uint8_t printer_status() = 0;
  virtual uint8_t printer_output(uint8_t byte) = 0;
  // The printout is whole: a printer that holds the bytes until then (a
  // print spooler's job) hands them on now. Called only for a whole
  // printout, before printer_close, which drops whatever was not handed on.
  // Gives the printer status; a printer that takes each byte as it comes has
  // nothing left to do.
  // While it hands the printout on, such a printer still watches the
  // keyboard: PRINTER_KEY_WAITING says a key came, and the next call goes on
  // with the hand-off where it stood.
  virtual uint8_t printer_submit() { return PRINTER_HEALTHY; }
  virtual void printer_close() = 0;
  // The printout's name where a printer holds it (a job's title), given
  // before printer_open.
  virtual void printer_title(std::string_view /*title*/) {}
  // Words on the printout last ended, for the screen: after a fault why it
  // failed, after a whole printout where it went ("Sent to PDF as job 12");
  // empty for none. Outside text, not yet made safe to show.
  virtual std::string printer_message() { return {}; }

  // COM1. Set-up with a BIOS parameter byte gives the serial status word.
  virtual uint16_t serial_init(uint8_t params) = 0;
  virtual void serial_send(uint8_t byte) = 0;
  virtual void modem_control(uint8_t lines) = 0;
  virtual uint8_t modem_status() = 0;
  // Waits, bounded, until the bytes handed over have left the port.
  virtual void serial_drain() = 0;

 protected:
  // Ends the process (or, in the fake, throws); exit_program aborts if it returns.
  virtual void end_program(int status) = 0;
  // Called when the display is switched on or off.
  virtual void display_changed() {}

 private:
  VideoMemory video_memory_;
};

// The platform in use. Tests install a fake, the program a terminal.
Platform& platform();
void set_platform(Platform* p);

// Installs a platform while the object lives and puts the one before it (or
// none) back at its end: the tools' checks compile on a quiet platform of
// their own, whatever is in use around them.
class PlatformScope {
 public:
  explicit PlatformScope(Platform& p);
  ~PlatformScope();
  PlatformScope(const PlatformScope&) = delete;
  PlatformScope& operator=(const PlatformScope&) = delete;

 private:
  Platform* previous_;
};

}  // namespace tutor
