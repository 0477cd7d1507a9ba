// The keyboard readers: a key byte, a command, a plain key.
#pragma once

#include <cstdint>

#include "console/command_code.h"

namespace tutor {

// The next key byte, 7 bits.
uint8_t read_key();
// The next key as a command; a special key's second byte is read with it.
CommandCode read_command();
// The next key; a special key reads as 0, its second byte taken with it.
uint8_t read_plain_key();
// a to z as A to Z; any other value as it is.
int to_upper(int c);

}  // namespace tutor
