// The page viewer: topic loop, page play by kind, in-page codes.
#pragma once

#include <cstdint>

#include "console/command_code.h"

namespace tutor {

// Topic loop.
void run_topic(const char* name);
// Plays the loaded topic from the page of index `first` (its last page where
// it has fewer) until R; beeps for a topic without pages.
void play_loaded_topic(int first = 0);
// Frames and plays the loaded topic's pages from cur_page on, until R.
void view_topic();
bool ends_page(int command);
void next_opr(int command);

// Page play.
int play_page();
int draw_rows(int last_row);
int run_live_region();
int scroll_region();
int await_page_command();
uint8_t* next_line(uint8_t* line);
uint8_t* prev_line(uint8_t* line);

// In-page codes.
int handle_page_code(int code);

}  // namespace tutor
