// Page and sheet numbers to and from decimal text.
#include "frame/decimal.h"

#include <cstdint>

namespace tutor {

int format_decimal(char* buffer, unsigned value, int size) {
  buffer[0] = '\0';
  if (size < 2) return 0;
  // Digits of the 16-bit value, least significant first.
  char digits[5];
  int count = 0;
  unsigned v = value & 0xFFFFu;
  do {
    digits[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  // Without room for all of them, the last size - 1 digits are kept.
  int kept = count < size - 1 ? count : size - 1;
  for (int i = 0; i < kept; i++) buffer[i] = digits[kept - 1 - i];
  buffer[kept] = '\0';
  return kept;
}

int parse_decimal(const char* text, int16_t* value) {
  int i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  } else if (text[0] == '+') {
    i = 1;
  }
  // 16-bit arithmetic: a number too large wraps.
  uint16_t n = 0;
  while (text[i] >= '0' && text[i] <= '9') {
    n = static_cast<uint16_t>(n * 10 + (text[i] - '0'));
    i++;
  }
  if (negative) n = static_cast<uint16_t>(-n);
  *value = static_cast<int16_t>(n);
  return i;
}

}  // namespace tutor
