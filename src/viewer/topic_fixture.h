// For tests: topics in markup, loaded from memory or from the content files of a temporary folder.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/console.h"
#include "content/compile_text.h"
#include "content/content.h"
#include "content/topic.h"
#include "platform/fake_session.h"
#include "platform/temp_dir.h"
#include "viewer/viewer.h"

namespace tutor {

// A temporary directory made the current one for as long as the object lives,
// so that content files are found by their plain names.
class ContentDir {
 public:
  ContentDir() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  ~ContentDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  ContentDir(const ContentDir&) = delete;
  ContentDir& operator=(const ContentDir&) = delete;

  // Writes the markup in its stored (scrambled) form as the file `name`.
  void write(const std::string& name, std::string_view markup) const {
    std::FILE* f = std::fopen((dir_ / name).c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + name);
    for (size_t j = 0; j < markup.size(); j++)
      std::fputc(encode_byte(static_cast<uint8_t>(markup[j]), static_cast<int>(j)), f);
    std::fclose(f);
  }

 private:
  std::filesystem::path previous_;  // restored after the directory is left
  TempDir dir_;
};

// Loads the markup as the open topic and makes its first page current.
inline void load_markup(std::string_view markup) {
  compile_topic_text(markup);
  cur_page = &toc[0];
}

// The same through a content file of `dir`, as the topic loop reads it.
inline void load_markup(const ContentDir& dir, std::string_view markup) {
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

// One page played as the topic loop plays it, on a fresh fake.
struct PagePlayer {
  FakeSession s;
  uint32_t due = 0;

  // Each key comes 10 hundredths after the one before: typed once the page
  // is showing, so it is not discarded as type-ahead.
  void type(std::string_view keys) {
    for (char k : keys) s.fake.add_key(static_cast<uint8_t>(k), due += 10);
  }
  // Loads the topic, frames page `index` and plays it; gives the command that ended it.
  int play(std::string_view markup, int index = 0) {
    load_markup(markup);
    cur_page = &toc[index];
    draw_page_frame();
    text_ptr = cur_page->text;
    return play_page();
  }
  std::string text(int row) const { return trimmed(s.fake.row(row)); }
};

}  // namespace tutor
