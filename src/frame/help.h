// The help screens: the keys of the menu, of a page and of the directory, on a screen of their own.
#pragma once

namespace tutor {

enum class HelpPlace { menu, page, directory };

// The screen of `place` in the markup of the screen images.
const char* help_markup(HelpPlace place);
// Shows the keys of `place` until any key is pressed; the caller draws its
// own screen again after.
void show_help(HelpPlace place);

}  // namespace tutor
