// Outside text (a file name, an environment value, a server's words) made safe to show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tutor {

// The longest outside text a message shows, in bytes, before it is cut.
constexpr size_t SHOWN_TEXT_MAX = 200;

// `text` with every control byte written visibly (ESC as <0x1b>, a newline as
// <0x0a>, DEL as <0x7f>), and so every C1 control in UTF-8 and every byte
// that is not part of a whole UTF-8 character, so that nothing in it can act
// on a terminal or split a message. Cut at `max_bytes` of the result, at a
// character's start, with "…" after it.
std::string shown_text(std::string_view text, size_t max_bytes = SHOWN_TEXT_MAX);

}  // namespace tutor
