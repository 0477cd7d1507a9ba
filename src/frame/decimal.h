// Page and sheet numbers to and from decimal text.
#pragma once

#include <cstdint>

namespace tutor {

// Writes the value's digits and a NUL in `size` bytes (the last size - 1 digits
// when they do not fit); returns how many digits it wrote.
int format_decimal(char* buffer, unsigned value, int size);
// Reads an optional sign and digits in 16-bit arithmetic; returns how many
// characters it read.
int parse_decimal(const char* text, int16_t* value);

}  // namespace tutor
