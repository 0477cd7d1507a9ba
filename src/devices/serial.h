// Transmit blocks over COM1.
#pragma once

#include <cstdint>

namespace tutor {

void transmit_block();
int serial_ready();
int modem_handshake();
void serial_send(uint8_t byte);

}  // namespace tutor
