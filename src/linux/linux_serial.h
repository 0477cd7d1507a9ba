// COM1 on Linux: a serial device, a pseudo-terminal, a named pipe or a file.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "linux/linux_device.h"

namespace tutor {

// Puts into `t` the line of a BIOS serial parameter byte (speed in bits 7-5,
// parity in 4-3, stop bits in 2, data bits in 1-0), raw, CLOCAL, without
// hardware or software flow control and without hang-up on close.
void serial_line_settings(termios& t, uint8_t params);

// How long a serial device may hold one byte before the rest of the block is
// lost.
constexpr std::chrono::milliseconds SERIAL_BYTE_BOUND = std::chrono::seconds(1);

class LinuxSerial : public FaultReporter {
 public:
  // A byte the device does not take within `byte_timeout` is lost. Its
  // waits go through `wait`; keys do not end them.
  LinuxSerial(std::string path, DeviceWait& wait,
              std::chrono::milliseconds byte_timeout = SERIAL_BYTE_BOUND);
  ~LinuxSerial();
  LinuxSerial(const LinuxSerial&) = delete;
  LinuxSerial& operator=(const LinuxSerial&) = delete;

  // Opens the port if it is not open yet (it then stays open, so that DTR and
  // RTS stay raised), sets a terminal up by the BIOS parameter byte and gives
  // the serial status word: SERIAL_TIMEOUT when the port cannot be opened or
  // set up, SERIAL_BREAK when a break came since the last set-up,
  // SERIAL_THR_EMPTY when nothing waits to go out; modem lines in the low byte.
  // A missing file is made (0644 less the umask) where its folder exists,
  // except under /dev, where a missing path is a missing device. A file that
  // has reached the process's file size limit cannot be set up.
  uint16_t init(uint8_t params);
  // After a byte that was not taken or failed, the rest of the block is lost.
  void send(uint8_t byte);
  // Raises the MODEM_DTR and MODEM_RTS lines that are given, lowers the others.
  void modem_control(uint8_t lines);
  // MODEM_CTS and MODEM_DSR as the device reports them; both up for a device
  // without modem lines.
  uint8_t modem_status();
  // Waits until the bytes sent since the last drain have left, for at most
  // their time on the line and a margin.
  void drain();

 private:
  bool set_up_line(uint8_t params);
  void fault(const std::string& why) { note_fault("COM1 " + path_ + ": " + why); }
  // Closes the port after a fault; the next block opens it afresh.
  uint16_t broken(const std::string& why);
  int break_count();
  bool transmitter_empty();
  // How long `bytes` take on the line at its speed and frame.
  std::chrono::milliseconds line_time(long bytes) const;

  std::string path_;
  DeviceWait& wait_;
  std::chrono::milliseconds byte_timeout_;
  int fd_ = -1;
  bool is_tty_ = false;
  int breaks_seen_ = 0;     // the kernel's break count at the last set-up
  int bits_per_byte_ = 10;  // start, data, parity and stop bits
  int baud_ = 2400;
  long bytes_pending_ = 0;  // sent since the last drain
  bool timed_out_ = false;  // a byte was not taken or failed since the last set-up
};

}  // namespace tutor
