// Go to page through the directory; decimal conversions.
#pragma once

#include <cstdint>

namespace tutor {

void go_to_page();
void draw_directory();
void page_number_error();
uint8_t* page_number_prompt();
int format_decimal(char* buffer, unsigned value, int size);
int parse_decimal(const char* text, int16_t* value);

}  // namespace tutor
