// Go to page through the directory.
#pragma once

#include <cstdint>

namespace tutor {

void go_to_page();
void draw_directory();
void page_number_error();
const uint8_t* page_number_prompt();

}  // namespace tutor
