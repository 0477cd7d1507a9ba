// The page frame: the header line, the command lines and the status lines around a page's text.
#pragma once

#include <cstdint>

namespace tutor {

// The line buffer of the header line and the directory lines.
extern char work_line[83];

// The current page is the topic's first, or has one after it.
bool on_first_page();
bool has_next_page();

// Topic title, page title and page number, in work_line.
char* make_header_line();
// The command line of the first page, of a page in the middle, of the last page.
const uint8_t* cmd_line_first();
const uint8_t* cmd_line_full();
const uint8_t* cmd_line_last();
// Clears the screen and draws the current page's header and command lines.
void draw_page_frame();

// Draws a ScreenImage on a cleared screen while the display is off, then
// switches the display on: the logo, the menu and the other full screens.
void show_screen(uint8_t* image);

// The status lines of S2 and S3 pages, and their drawing on the status row.
const uint8_t* s2_status_line();
const uint8_t* s3_status_line();
void draw_status_line(const uint8_t* line);

}  // namespace tutor
