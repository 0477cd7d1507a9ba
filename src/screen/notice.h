// The words of a notice folded to the terminal's width.
#pragma once

#include <string>
#include <vector>

namespace tutor {

// `text` in lines of at most `width` characters, broken at blanks; a word
// longer than a line is cut across lines. A size ("80 x 24") is one word.
std::vector<std::string> fold_words(const std::string& text, int width);

}  // namespace tutor
