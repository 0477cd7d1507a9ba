// The help screens: the keys of the menu, of a page and of the directory, on a screen of their own.
#include "frame/help.h"

#include <cstdint>
#include <cstdlib>

#include "console/keyboard.h"
#include "content/compile_text.h"
#include "frame/frame.h"

namespace tutor {

namespace {

// In the markup of the screen images, compiled when shown.
const char MENU_HELP[] =
    "~C1                               Keys of the menu"
    "                                ~C0\n"
    "\n"
    "  ~C31~C0 to ~C34~C0       open a topic; its first page plays\n"
    "  ~C3H~C0            how to get tutor and its tutorial; any key returns\n"
    "  ~C3Q~C0            quit\n"
    "  ~C3F1~C0 or ~C3?~C0      this screen of keys\n"
    "\n"
    "  Any other key beeps. Letters work in either case.\n"
    "\n"
    "~C2  On a page~C0\n"
    "\n"
    "  ~C3Space~C0        next page\n"
    "  ~C3B~C0            back up one page\n"
    "  ~C3G~C0            go to a page, chosen by its number from the directory\n"
    "  ~C3P~C0            print the page\n"
    "  ~C3R~C0            return to this menu\n"
    "  ~C3F1~C0 or ~C3?~C0      the keys of a page, all of them\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "~C2                      Press any key to return to the menu~C0\n"
    "~C1                                                                               ~C0\n";

// The text must stay at 25 lines of at most 79 shown columns; the colour codes take no column. The
// empty lines near the end are padding that keeps the "Press any key" line and the closing bar on
// the last two rows, so a line added above must replace one of them.
const char PAGE_HELP[] =
    "~C1                                Keys of a page"
    "                                 ~C0\n"
    "\n"
    "  ~C3Space~C0              next page\n"
    "  ~C3B~C0                  back up one page\n"
    "  ~C3G~C0                  the directory: type a page number and Enter;\n"
    "                     Enter alone or ~C3Esc~C0 stays on this page\n"
    "  ~C3P~C0                  print the page: ~C3Y~C0 to confirm, ~C3Q~C0 stops the printout\n"
    "  ~C3R~C0                  return to the menu\n"
    "  ~C3Enter~C0              go on where the page waits for it\n"
    "  ~C3Ctrl-S~C0, ~C3Ctrl-Q~C0     hold a timed pause, let it run on\n"
    "  ~C3F1~C0 or ~C3?~C0            this screen of keys\n"
    "\n"
    "~C2  On a page that scrolls~C0 (the row under its text names U and D)\n"
    "\n"
    "  ~C3U~C0, ~C3PgUp~C0 or ~C3Up~C0      one line back\n"
    "  ~C3D~C0, ~C3PgDn~C0 or ~C3Down~C0    one line on\n"
    "  ~C3Home~C0               back to its first 20 lines\n"
    "  ~C3End~C0                on to its last 20 lines\n"
    "\n"
    "  Other keys beep; letters work in either case. A page can be left at\n"
    "  any moment, also in the middle of a pause.\n"
    "\n"
    "\n"
    "~C2              Press any key: the page plays again from its start~C0\n"
    "~C1                                                                               ~C0\n";

// A colour code is ~C and one digit, and what follows is text: ~C31 shows a 1 in colour 3, and
// ~C30 shows a 0. The nine empty lines before the last two are padding, as on the page screen. The
// text promises that typed digits survive a look at this screen, which show_help leaves to its
// caller.
const char DIRECTORY_HELP[] =
    "~C1                             Keys of the directory"
    "                             ~C0\n"
    "\n"
    "  ~C31~C0 to ~C39~C0        the first digit of a page number\n"
    "  ~C30~C0 to ~C39~C0        its second digit, for pages 10 and on\n"
    "  ~C3Enter~C0         go to the page of the number typed; Enter alone stays\n"
    "                on this page\n"
    "  ~C3Esc~C0           stay on this page, also after a digit\n"
    "  ~C3F1~C0 or ~C3?~C0       this screen of keys; the digits typed are kept\n"
    "\n"
    "  So 7 and Enter go to page 7, 1, 2 and Enter to page 12.\n"
    "\n"
    "  Any other key beeps. After a digit it also clears what was typed, and\n"
    "  the number is typed again from its first digit; so does a number that\n"
    "  has no page. There is no key to take back one digit.\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "~C2                   Press any key to return to the directory~C0\n"
    "~C1                                                                               ~C0\n";

}  // namespace

// Returns a constant string that lasts for the whole run, so the caller must not free it.
const char* help_markup(HelpPlace place) {
  switch (place) {
    case HelpPlace::menu: return MENU_HELP;
    case HelpPlace::page: return PAGE_HELP;
    case HelpPlace::directory: return DIRECTORY_HELP;
  }
  // Reached only by a value outside the three places, which then gets the keys of a page, so the
  // result is never null.
  return PAGE_HELP;
}

// The markup is compiled anew at each call, so no image is kept between calls. On return the help
// is still on the screen.
void show_help(HelpPlace place) {
  uint8_t* image = compile_image_text(help_markup(place));
  // Draws the whole image before it returns, so the block is not needed while the key is awaited.
  show_screen(image);
  // The compiled image belongs to this function and is released here, before the wait, so it is
  // not held while the user reads.
  std::free(image);
  // The key is read and dropped, so it does not act as a command: F1 here closes the screen and
  // does not open it again.
  read_plain_key();
}

}  // namespace tutor
