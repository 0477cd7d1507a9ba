// The program run: display set-up, logo, menu, ordering screen, quitting.
#pragma once

#include <cstdint>

#include "console/command_code.h"

namespace tutor {

extern uint8_t* menu_image;
// Called each time before the menu is drawn, when set; the tutor sets none
// (tutor-pack's preview of a folder does, to draw a changed menu).
extern void (*menu_hook)();

void setup_display();
void logo_wait();
const char* topic_file_name(CommandCode command);
void menu_loop();
void show_order_screen();
// The whole run; ends through exit_program.
[[noreturn]] void run_program();

void reset_driver_state();

}  // namespace tutor
