// The program run: display question, logo, main menu, ordering screen and quitting.
#include "driver/driver.h"

#include <cstdlib>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/keyboard.h"
#include "content/content.h"
#include "content/topic.h"
#include "frame/frame.h"
#include "frame/help.h"
#include "platform/platform.h"
#include "viewer/viewer.h"

namespace tutor {

uint8_t* menu_image;  // starts null, as reset_driver_state leaves it
void (*menu_hook)() = nullptr;

namespace {

constexpr uint32_t LOGO_TIME = 500;  // hundredths

// The display question, with the cursor placed where the answer goes.
const char display_prompt[] = "Press M if a monochrome display is connected, C if color: \x86";

const char please_wait[] = "please wait ...";

void release_image(uint8_t*& image) {
  std::free(image);
  image = nullptr;
}

}  // namespace

void setup_display() {
  if ((platform().equipment_word() & EQUIPMENT_VIDEO_MASK) == EQUIPMENT_MONOCHROME) {
    color_adapter = 0;
  } else {
    color_adapter = 1;
    // The question stands in plain grey whatever the answer will be.
    uint8_t saved = color_attributes[0];
    color_attributes[0] = 0x07;
    clear_screen();
    draw_text_line(display_prompt, 12, CODE_COLOR_0);
    video_on();
    if (to_upper(read_key()) == 'M') {
      color_attributes[1] = 0x70;
      color_attributes[2] = 0x07;
      color_attributes[3] = 0x0F;
    } else {
      color_attributes[0] = saved;
    }
    write_text(please_wait);
  }
  hide_cursor();
}

void logo_wait() {
  uint32_t start = read_clock();
  for (;;) {
    if (elapsed_since(start) >= LOGO_TIME) return;
    if (!key_available()) {
      idle_until(start, LOGO_TIME);
      continue;
    }
    CommandCode command = read_command();
    if (command == CMD_NEXT_PAGE) return;
    if (command == CMD_PAUSE) {
      // Held until Ctrl-Q; the time held still counts towards the five seconds.
      while (read_command() != CMD_RESUME) {
      }
    }
  }
}

const char* topic_file_name(CommandCode command) {
  switch (command) {
    case CMD_TOPIC_1: return "INTRO";
    case CMD_TOPIC_2: return "LOGICDES";
    case CMD_TOPIC_3: return "ALARMDES";
    case CMD_TOPIC_4: return "GLOSSARY";
    case CMD_ORDER: return "ORDER";
    default: return nullptr;
  }
}

void show_order_screen() {
  doc_base = load_screen_image("ORDER");
  show_screen(doc_base);
  release_image(doc_base);
  read_key();
}

void menu_loop() {
  for (;;) {
    if (menu_hook) menu_hook();
    show_screen(menu_image);
    for (;;) {
      while (key_available()) read_key();
      CommandCode command = read_command();
      if (command == CMD_QUIT) {
        restore_console();
        platform().exit_program(0);
      }
      if (command == CMD_HELP) {
        show_help(HelpPlace::menu);
        break;
      }
      const char* name = topic_file_name(command);
      if (!name) {
        beep();
        continue;
      }
      write_text(please_wait);
      hide_cursor();
      if (command == CMD_ORDER)
        show_order_screen();
      else
        run_topic(name);
      break;
    }
  }
}

void run_program() {
  setup_display();
  doc_base = load_screen_image("LOGO.SCR");
  show_screen(doc_base);
  release_image(doc_base);
  logo_wait();
  menu_image = load_screen_image("MENU.SCR");
  menu_loop();
  // The menu loop ends only through exit_program.
  platform().exit_program(0);
}

void reset_driver_state() {
  release_image(menu_image);
  menu_hook = nullptr;
}

}  // namespace tutor
