// A complete platform for tests: scripted keys on a virtual clock, recorded devices.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/content_files.h"
#include "platform/platform.h"

namespace tutor {

// Thrown by exit_program: the program ended with this status, and the code of
// its internal error (0 for none).
struct ProgramExit {
  int status;
  int error = 0;
};

// Thrown when the program waits for a key and the script has none left, so
// that a test never hangs.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the program waits for a key the script does not give") {}
};

class FakePlatform : public Platform {
 public:
  FakePlatform();

  // --- Script and observation. ---
  uint16_t equipment = EQUIPMENT_COLOR_80;
  uint32_t clock = 0;  // virtual time of day, hundredths
  int bells = 0;
  int presents = 0;       // present() calls while the display was on
  bool restored = false;  // restore_terminal() was called
  std::string stdout_text;
  std::string stderr_text;

  // Keys due at a virtual time. Key bytes as read_key_byte gives them.
  void add_keys(std::string_view bytes, uint32_t due = 0);
  void add_key(uint8_t byte, uint32_t due = 0);
  // An extended key: 0 then the second byte.
  void add_extended(uint8_t second, uint32_t due = 0);
  size_t keys_left() const { return keys_.size(); }
  // Visible text of a row (80 characters) and of the whole screen.
  std::string row(int r) const;
  std::string screen() const;

  // Printer: a record of the bytes taken. A fault can be set to come at the
  // status test or at the n-th byte (counted from 1).
  std::string printed;
  bool printer_is_open = false;
  int printer_opens = 0;
  uint8_t printer_fault_status = 0;  // status test gives this when non-zero
  int printer_fault_at_byte = 0;     // this byte fails with PRINTER_IO_ERROR
  // From this byte on the printer takes nothing: a key waiting ends the wait
  // for the byte (PRINTER_KEY_WAITING), else the bound passes (a time-out).
  int printer_stuck_at_byte = 0;
  int printer_submits = 0;
  uint8_t printer_submit_status = 0;  // printer_submit gives this when non-zero
  // printer_submit takes time and waits with the keyboard, as a spooler's
  // hand-off does: each call advances the clock a hundredth, and a key
  // waiting then gives PRINTER_KEY_WAITING.
  bool printer_submit_waits = false;
  std::string printer_title_text;    // the last printer_title
  std::string printer_message_text;  // what printer_message gives
  // Serial port.
  std::string sent;
  std::vector<uint8_t> serial_params;  // every set-up's parameter byte
  uint16_t serial_status = SERIAL_THR_EMPTY;
  uint8_t modem_lines_in = MODEM_CTS | MODEM_DSR;
  uint8_t modem_lines_out = 0;
  int modem_status_reads = 0;
  int serial_drains = 0;

  // --- Platform. ---
  uint16_t equipment_word() override { return equipment; }
  bool key_available() override;
  uint8_t read_key_byte() override;
  void wait_for_key(uint32_t hundredths) override;
  uint32_t time_of_day() override { return clock; }
  void bell() override { bells++; }
  void present() override;
  void restore_terminal() override { restored = true; }
  void write_stdout(std::string_view text) override { stdout_text.append(text); }
  void write_stderr(std::string_view text) override { stderr_text.append(text); }

  void printer_open() override;
  uint8_t printer_status() override;
  uint8_t printer_output(uint8_t byte) override;
  uint8_t printer_submit() override;
  void printer_close() override { printer_is_open = false; }
  void printer_title(std::string_view title) override { printer_title_text = title; }
  std::string printer_message() override { return printer_message_text; }

  uint16_t serial_init(uint8_t params) override;
  void serial_send(uint8_t byte) override { sent.push_back(static_cast<char>(byte)); }
  void modem_control(uint8_t lines) override { modem_lines_out = lines; }
  uint8_t modem_status() override;
  void serial_drain() override { serial_drains++; }

  // Advances the virtual clock, wrapping at midnight.
  void advance(uint32_t hundredths);

 protected:
  void end_program(int status) override { throw ProgramExit{status, exit_error}; }

 private:
  struct Key {
    uint8_t byte;
    uint32_t due;  // absolute virtual time (not wrapped)
  };
  std::deque<Key> keys_;
  uint64_t elapsed_ = 0;  // virtual time since the fake was made, unwrapped
};

// Content files in memory, installed as the program's content files while the
// object lives.
class FakeContentFiles : public ContentFiles {
 public:
  FakeContentFiles();
  ~FakeContentFiles() override;
  FakeContentFiles(const FakeContentFiles&) = delete;
  FakeContentFiles& operator=(const FakeContentFiles&) = delete;

  // The stored bytes of each file by name.
  std::map<std::string, std::string> stored;
  // Files that exist but cannot be read, with the reason open gives.
  std::map<std::string, std::string> refused;
  int opens = 0;
  bool is_open() const { return open_ != nullptr; }
  // Stored bytes handed out by read, over every file.
  size_t bytes_given() const { return given_; }

  bool open(const char* name, std::string* why) override;
  size_t read(uint8_t* buffer, size_t size) override;
  void close() override { open_ = nullptr; }

 private:
  const std::string* open_ = nullptr;
  size_t at_ = 0;
  size_t given_ = 0;
};

}  // namespace tutor
