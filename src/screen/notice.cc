// The notice of a terminal that cannot show the screen, its words folded to the terminal's width.
#include "screen/notice.h"

#include <cstddef>
#include <cstdio>
#include <utility>

namespace tutor {

// Composes the notice as plain lines, keeping no state between calls. size_notice writes three
// sentences and folds each on its own through fold_words, so every sentence starts a new line. If
// the lines outnumber the rows, it folds one shorter sentence instead. key_name supplies the
// wording for interrupt_key, where an empty string selects the sentence for no key.
std::vector<std::string> fold_words(const std::string& text, int width) {
  // A width of zero or less counts as 1, since the cutting loop below would never end at 0.
  size_t w = width > 0 ? static_cast<size_t>(width) : 1;
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    // The "x" of a size joins the figures either side.
    if (!words.empty() && words.back().ends_with(" x")) {
      // "80 x" takes "24" and no longer ends in " x", so the word after it stands alone.
      words.back() += " " + word;
    } else if (word == "x" && !words.empty() && at < text.size()) {
      words.back() += " x";
    } else {
      words.push_back(word);
    }
  }
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : words) {
    if (line.empty())
      line = word;
    else if (line.size() + 1 + word.size() <= w)
      line += " " + word;
    else {
      lines.push_back(line);
      line = word;
    }
    // What is left of a cut word stays open for the next: at width 4, "abcdefghij" leaves "ij",
    // and "b" still fits after it.
    while (line.size() > w) {
      lines.push_back(line.substr(0, w));
      line.erase(0, w);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string key_name(int key) {
  if (key < 0) return "";
  // Control bytes lie 0x40 below their letter: 0x03 gives 0x43, "C".
  if (key < 0x20) return std::string("Ctrl-") + static_cast<char>(key + 0x40);
  if (key == 0x7F) return "Delete";
  if (key < 0x7F) return std::string(1, static_cast<char>(key));
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", key & 0xFF);
  return std::string("the key that sends ") + hex;
}

std::vector<std::string> size_notice(int rows, int cols, bool too_small,
                                     const std::string& interrupt_key) {
  // Columns come first, the reverse of the parameters.
  std::string size = std::to_string(cols) + " x " + std::to_string(rows);
  std::vector<std::string> texts = {
      too_small ? "The tutorial needs a terminal of at least 80 x 24 characters."
                : "This screen needs a terminal of 80 x 25 characters.",
      "Please enlarge this one (it has " + size + ") or press Q to quit.",
      interrupt_key.empty() ? "This terminal has no interrupt key."
                            : "The interrupt key, " + interrupt_key + ", quits too."};
  int width = cols > 1 ? cols - 1 : 1;
  auto fold = [width](const std::vector<std::string>& paragraphs) {
    std::vector<std::string> lines;
    for (const std::string& p : paragraphs)
      for (std::string& line : fold_words(p, width)) lines.push_back(std::move(line));
    return lines;
  };
  std::vector<std::string> lines = fold(texts);
  // Compared as int, so a negative row count is not turned into a huge unsigned one.
  if (static_cast<int>(lines.size()) > rows)
    lines = fold({"Needs 80 x 24, has " + size + ": enlarge it, or press Q to quit."});
  return lines;
}

}  // namespace tutor
