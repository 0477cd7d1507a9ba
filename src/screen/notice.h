// The notice of a terminal that cannot show the screen, its words folded to the terminal's width.
#pragma once

#include <string>
#include <vector>

namespace tutor {

// `text` in lines of at most `width` characters, broken at blanks; a word
// longer than a line is cut across lines. A size ("80 x 24") is one word.
std::vector<std::string> fold_words(const std::string& text, int width);

// How a person types the key that sends the byte `key` (a terminal's
// interrupt character): "Ctrl-C", "Delete", "x"; empty for a key below 0 (none).
std::string key_name(int key);

// The notice of a terminal of `rows` x `cols` that cannot show the screen:
// `too_small`, under 80 x 24, else 80 x 24 with no blank row to leave out;
// `interrupt_key`, as key_name gives it. Folded to the width (the last column
// is left alone), and in fewer words where that does not fit the rows.
std::vector<std::string> size_notice(int rows, int cols, bool too_small,
                                     const std::string& interrupt_key);

}  // namespace tutor
