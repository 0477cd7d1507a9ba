// Printing a page on LPT1.
#pragma once

#include <cstdint>

namespace tutor {

// 67 characters that name this program on every printed sheet.
extern const char banner_text[68];

void print_page();
int print_line();
int printer_ready();
int printer_put(uint8_t byte);
int emphasis_on();
int emphasis_off();
char* banner_line(int sheet);
void print_error();

}  // namespace tutor
