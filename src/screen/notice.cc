// The words of a notice folded to the terminal's width.
#include "screen/notice.h"

#include <cstddef>

namespace tutor {

std::vector<std::string> fold_words(const std::string& text, int width) {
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
    while (line.size() > w) {
      lines.push_back(line.substr(0, w));
      line.erase(0, w);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace tutor
