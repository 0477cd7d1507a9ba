// The topic loop: a topic opened and compiled, then each page framed, played and its command done.
#include "console/command_code.h"
#include "console/console.h"
#include "console/errors.h"
#include "content/content.h"
#include "content/topic.h"
#include "devices/printer.h"
#include "frame/frame.h"
#include "frame/help.h"
#include "navigation/navigation.h"
#include "viewer/viewer.h"

namespace tutor {

bool ends_page(int command) {
  switch (command) {
    case CMD_RETURN:
    case CMD_GO_TO_PAGE:
    case CMD_PRINT:
    case CMD_HELP: return true;
    case CMD_NEXT_PAGE: return has_next_page();
    case CMD_BACK_UP: return !on_first_page();
    default: return false;
  }
}

void next_opr(int command) {
  resume_pending = 0;
  hide_cursor();
  // ends_page let Space and B through only where the move is possible.
  switch (command) {
    case CMD_NEXT_PAGE: cur_page++; break;
    case CMD_BACK_UP: cur_page--; break;
    case CMD_GO_TO_PAGE: go_to_page(); break;
    case CMD_PRINT: print_page(); break;
    case CMD_HELP: show_help(HelpPlace::page); break;
    default: internal_error(ERROR_BAD_COMMAND);
  }
}

void run_topic(const char* name) {
  open_content_file(name);
  load_topic();
  close_content_file();
  play_loaded_topic();
  release_topic();
}

void play_loaded_topic(int first) {
  cur_page = &toc[0];
  // A topic without a page header has only the end mark: nothing to show.
  if (cur_page->text == nullptr) {
    beep();
    return;
  }
  for (; first > 0 && has_next_page(); first--) cur_page++;
  view_topic();
}

void view_topic() {
  for (;;) {
    draw_page_frame();
    text_ptr = cur_page->text;
    int command = play_page();
    if (command == CMD_RETURN) return;
    next_opr(command);
  }
}

}  // namespace tutor
