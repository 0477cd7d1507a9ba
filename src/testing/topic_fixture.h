// For tests: topics in markup, loaded from memory directly or through the content files.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "content/compile_text.h"
#include "content/content.h"
#include "content/topic.h"
#include "testing/fake_session.h"

namespace tutor {

// The content files the program reads, held in memory while the object lives.
class ContentDir {
 public:
  // Stores the markup in its stored (scrambled) form as the file `name`.
  void write(const std::string& name, std::string_view markup) {
    files_.stored[name] = encode_text(markup);
  }
  // Stores bytes as they are.
  void write_stored(const std::string& name, std::string stored) {
    files_.stored[name] = std::move(stored);
  }
  void remove(const std::string& name) { files_.stored.erase(name); }

 private:
  FakeContentFiles files_;
};

// Loads the markup as the open topic and makes its first page current.
inline void load_markup(std::string_view markup) {
  compile_topic_text(markup);
  cur_page = &toc[0];
}

// The same through a content file of `dir`, as the topic loop reads it.
inline void load_markup(ContentDir& dir, std::string_view markup) {
  dir.write("TOPIC", markup);
  open_content_file("TOPIC");
  load_topic();
  close_content_file();
  cur_page = &toc[0];
}

// Markup of a topic of `pages` S1 pages titled "Page 1", "Page 2", ..., each
// holding one line "text of page N".
inline std::string numbered_pages(int pages) {
  std::string markup = "Numbered\n";
  for (int n = 1; n <= pages; n++) {
    std::string number = std::to_string(n);
    markup += "~S1 Page ";
    markup += number;
    markup += "\ntext of page ";
    markup += number;
    markup += "\n";
  }
  return markup;
}

// Lines "line FROM" to "line TO", each with its line end.
inline std::string numbered_lines(int from, int to) {
  std::string markup;
  for (int n = from; n <= to; n++) markup += "line " + std::to_string(n) + "\n";
  return markup;
}

// A row of the screen without its trailing blanks.
inline std::string trimmed(const std::string& row) {
  size_t end = row.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : row.substr(0, end + 1);
}

}  // namespace tutor
