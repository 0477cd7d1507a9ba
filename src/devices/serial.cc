// Transmit blocks: the data lines of a page sent byte by byte over COM1.
#include "devices/serial.h"

#include "console/compiled_text.h"
#include "console/console.h"
#include "platform/platform.h"

namespace tutor {

namespace {

// 2400 baud (bits 7-5 = 101), no parity (00), 2 stop bits (1), 7 data bits (10).
constexpr uint8_t SERIAL_PARAMS = 0xA6;
// Back-to-back reads of the modem lines before the device counts as absent.
constexpr int HANDSHAKE_READS = 100;
constexpr uint8_t HANDSHAKE_LINES = MODEM_CTS | MODEM_DSR;

}  // namespace

void transmit_block() {
  if (serial_ready()) {
    hide_cursor();
    // A block that lacks its CODE_TX_END stops at the page's end byte, which
    // the drawing loop then meets as the end of the page.
    while (*text_ptr != CODE_TX_END && !is_end_code(*text_ptr)) {
      serial_send(*text_ptr);
      text_ptr++;
    }
    if (*text_ptr == CODE_TX_END) text_ptr++;
    // The next block's readiness check must find the transmitter empty.
    platform().serial_drain();
    return;
  }
  write_console_text("Error -- download not completed. \n");
  hide_cursor();
  while (!is_end_code(*text_ptr)) text_ptr++;
}

int serial_ready() {
  uint16_t status = platform().serial_init(SERIAL_PARAMS);
  if (status & (SERIAL_TIMEOUT | SERIAL_BREAK)) return 0;
  if (!(status & SERIAL_THR_EMPTY)) return 0;
  return modem_handshake();
}

int modem_handshake() {
  platform().modem_control(MODEM_DTR | MODEM_RTS);
  for (int i = 0; i < HANDSHAKE_READS; i++) {
    if ((platform().modem_status() & HANDSHAKE_LINES) == HANDSHAKE_LINES) return HANDSHAKE_LINES;
  }
  return 0;
}

// A byte the port fails to send is lost; the block goes on regardless.
void serial_send(uint8_t byte) { platform().serial_send(byte); }

}  // namespace tutor
