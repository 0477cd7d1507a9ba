// The help screens: the keys of the menu and of a page, on a screen of their own.
#pragma once

namespace tutor {

enum class HelpPlace { menu, page };

// The screen of `place` in the markup of the screen images.
const char* help_markup(HelpPlace place);
// Shows the keys of `place` until any key is pressed; the caller draws its
// own screen again after.
void show_help(HelpPlace place);

}  // namespace tutor
