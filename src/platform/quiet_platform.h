// A platform with no screen and no devices, for running the compiler outside the tutor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tutor {

// A platform for running the compiler outside the tutor: no screen, no
// devices; the text of internal_error is kept and exit_program throws
// CompilerExit.
struct CompilerExit {
  int status;
};
class QuietPlatform : public Platform {
 public:
  std::string message;  // what internal_error wrote

  uint16_t equipment_word() override { return EQUIPMENT_COLOR_80; }
  bool key_available() override { return false; }
  uint8_t read_key_byte() override { throw CompilerExit{1}; }
  void wait_for_key(uint32_t) override {}
  uint32_t time_of_day() override { return 0; }
  void bell() override {}
  void present() override {}
  void restore_terminal() override {}
  void write_stdout(std::string_view text) override { message.append(text); }
  void printer_open() override {}
  uint8_t printer_status() override { return PRINTER_TIMEOUT; }
  uint8_t printer_output(uint8_t) override { return PRINTER_TIMEOUT; }
  void printer_close() override {}
  uint16_t serial_init(uint8_t) override { return SERIAL_TIMEOUT; }
  void serial_send(uint8_t) override {}
  void modem_control(uint8_t) override {}
  uint8_t modem_status() override { return 0; }
  void serial_drain() override {}

 protected:
  void end_program(int status) override { throw CompilerExit{status}; }
};

}  // namespace tutor
