// The checker of tutor-pack: compiles a topic or image as the tutor does and
// reports, at their places in the markup, what it would stop at or not show.
#include "pack_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/screen_layout.h"
#include "content/compile_text.h"
#include "content/content.h"
#include "content/topic.h"
#include "testing/quiet_platform.h"

namespace tutor {

namespace {

size_t line_begin(std::string_view markup, size_t offset) {
  while (offset > 0 && markup[offset - 1] != '\n') offset--;
  return offset;
}

std::string char_name(int c) {
  switch (c) {
    case '\t': return "tab";
    case '\r': return "carriage return";
    case '\n': return "line end";
    case -1: return "end of file";
    default: break;
  }
  char text[40];
  if (c >= 0x21 && c <= 0x7E)
    std::snprintf(text, sizeof text, "'%c'", c);
  else
    std::snprintf(text, sizeof text, "control character 0x%02X", c);
  return text;
}

// The text of internal_error without its lead and line end.
std::string tutor_message(const std::string& written) {
  std::string text = written;
  const char lead[] = "  Internal error: ";
  if (text.rfind(lead, 0) == 0) text.erase(0, sizeof lead - 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return " (the tutor stops: \"" + text + "\")";
}

class Checker;
Checker* active_checker = nullptr;

class Checker {
 public:
  Checker(std::string_view markup, bool image) : markup_(markup), image_(image) {}

  CheckResult run(std::string_view stored, std::string* show) {
    QuietPlatform quiet;
    set_platform(&quiet);
    reset_compiler_state();
    active_checker = this;
    compile_hook = [](CompileEvent event, int detail) { active_checker->on_event(event, detail); };
    uint8_t* image = nullptr;
    try {
      if (image_) {
        image = compile_image_stored(stored);
        if (first_refused_ >= 0)
          error(static_cast<size_t>(first_refused_), "screen image longer than its block of " +
                                                         std::to_string(IMAGE_ROOM) +
                                                         " compiled bytes: the rest is cut");
        look_at_image(image);
        if (show) *show = dump_image(image) + "\n";
      } else {
        compile_topic_stored(stored);
        look_at_topic();
        if (show) *show = show_topic();
      }
      result_.compiled = true;
    } catch (const CompilerExit&) {
      report_stop(quiet.exit_error, quiet.message);
    }
    std::free(image);
    reset_compiler_state();
    set_platform(nullptr);
    active_checker = nullptr;
    std::stable_sort(result_.findings.begin(), result_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    return result_;
  }

  void on_event(CompileEvent event, int detail) {
    long next = static_cast<long>(content_offset());
    size_t last = next > 0 ? static_cast<size_t>(next - 1) : 0;
    switch (event) {
      case EVENT_BYTE_WRITTEN: writes_.push_back({text_ptr - 1, last}); break;
      case EVENT_BYTE_REFUSED:
        if (first_refused_ < 0) first_refused_ = static_cast<long>(last);
        break;
      case EVENT_CHAR_DROPPED:
        if (detail == '\r' && last + 1 < markup_.size() && markup_[last + 1] == '\n')
          warn(last, "carriage return of a CR LF line end dropped");
        else
          warn(last, char_name(detail) + " dropped");
        break;
      case EVENT_UNKNOWN_CODE:
        unknown_code(static_cast<size_t>(next) - 1 - static_cast<size_t>(detail), detail);
        break;
      case EVENT_PAGE_HEADER:
        if (image_) {
          warn(last - 2, "page header in a screen image compiles to nothing");
        } else {
          header_offsets_.push_back(last - 2);
          phase_ = AFTER_HEADER;
        }
        break;
      case EVENT_PAGE_TITLE:
        phase_ = IN_PAGE_TITLE;
        if (!is_visible(detail))
          warn(last, "page title begins with an invisible character (" + char_name(detail) + ")");
        break;
      case EVENT_TITLE_CUT:
        warn(last, detail == TOPIC_TITLE_SIZE
                       ? "topic title longer than " + std::to_string(TOPIC_TITLE_SIZE - 1) +
                             " characters is cut"
                       : "page title longer than " + std::to_string(PAGE_TITLE_SIZE - 1) +
                             " characters is cut");
        break;
      case EVENT_CODES_DROPPED:
        warn(line_begin(markup_, last),
             "a line with no visible character at a page start is dropped with its codes");
        break;
      case EVENT_TITLE_END:
        title_at_eof_ = detail == 0;
        if (phase_ == IN_TOPIC_TITLE && !title_at_eof_) phase_ = AFTER_TOPIC_TITLE;
        if (phase_ == IN_PAGE_TITLE && !title_at_eof_) phase_ = IN_PAGE;
        break;
    }
  }

 private:
  enum Phase { IN_TOPIC_TITLE, AFTER_TOPIC_TITLE, AFTER_HEADER, IN_PAGE_TITLE, IN_PAGE };

  void warn(size_t offset, std::string message) {
    result_.findings.push_back({offset, false, std::move(message)});
  }
  void error(size_t offset, std::string message) {
    result_.findings.push_back({offset, true, std::move(message)});
  }

  void unknown_code(size_t tilde, int read) {
    std::string pair(markup_.substr(tilde + 1, static_cast<size_t>(read)));
    if (read < 2) {
      warn(tilde, "'~' at the end of the file is dropped");
    } else if (pair.find('\n') != std::string::npos) {
      warn(tilde, "'~' takes the line end: no code, and the two lines run together");
    } else if (is_visible(static_cast<uint8_t>(pair[0])) &&
               is_visible(static_cast<uint8_t>(pair[1]))) {
      warn(tilde, "'~" + pair + "' is no code and is dropped");
    } else {
      warn(tilde, "'~' followed by " + char_name(static_cast<uint8_t>(pair[0])) + " and " +
                      char_name(static_cast<uint8_t>(pair[1])) + " is no code and is dropped");
    }
  }

  // Why the tutor stopped, at the place that caused it.
  void report_stop(int code, const std::string& written) {
    std::string why = tutor_message(written);
    size_t header = header_offsets_.empty() ? 0 : header_offsets_.back();
    int page = cur_page ? static_cast<int>(cur_page - toc) + 1 : 0;
    if (code == ERROR_PREMATURE_END) {
      switch (phase_) {
        case IN_TOPIC_TITLE:
          error(place_end_of_first_line(), "end of file in the topic title line" + why);
          break;
        case AFTER_TOPIC_TITLE: error(0, "nothing follows the topic title line" + why); break;
        case AFTER_HEADER:
          error(header, "page header without a title before the end of the file" + why);
          break;
        case IN_PAGE_TITLE: error(header, "end of file in the page title line" + why); break;
        case IN_PAGE:
          error(header, "page " + std::to_string(page) +
                            " has no line with a visible character ended by a line end" + why);
          break;
      }
    } else if (code == ERROR_TOC_EXCEEDED) {
      error(header, "a 25th page header: a topic holds at most " + std::to_string(MAX_PAGES) +
                        " pages" + why);
    } else if (code == ERROR_TOPIC_TOO_LARGE) {
      error(first_refused_ >= 0 ? static_cast<size_t>(first_refused_) : markup_.size(),
            "topic longer than its block of " + std::to_string(TOPIC_BLOCK_SIZE) +
                " compiled bytes" + why);
    } else {
      error(0, "the compiler stopped" + why);
    }
  }

  size_t place_end_of_first_line() const {
    size_t end = markup_.find('\n');
    return end == std::string_view::npos ? markup_.size() : end;
  }

  // The markup offset of each compiled byte of the block at `base`.
  void resolve(const uint8_t* base, size_t length) {
    base_ = base;
    source_.assign(length, 0);
    for (const Write& w : writes_) {
      if (w.at >= base && w.at < base + length)
        source_[static_cast<size_t>(w.at - base)] = w.offset;
    }
  }

  // Where the markup of the compiled byte at index i begins: codes at their "~".
  size_t source_of(size_t i) const {
    size_t offset = source_[i];
    uint8_t b = base_[i];
    if (b >= CODE_COLOR_0 && b <= CODE_TX_END && offset >= 2 && markup_[offset - 2] == '~')
      return offset - 2;
    return offset;
  }

  void look_at_image(const uint8_t* image) {
    size_t length = static_cast<size_t>(text_ptr - image);
    resolve(image, length);
    look_at_lines(0, length, false, false);
  }

  void look_at_topic() {
    size_t length = static_cast<size_t>(text_ptr - doc_base);
    resolve(doc_base, length);
    size_t first = toc[0].text ? static_cast<size_t>(toc[0].text - doc_base) : length;
    if (first > 0) warn(source_of(0), "text before the first page header belongs to no page");
    for (int i = 0; i < MAX_PAGES && toc[i].text; i++) {
      size_t begin = static_cast<size_t>(toc[i].text - doc_base) + 2;
      size_t end = toc[i + 1].text ? static_cast<size_t>(toc[i + 1].text - doc_base) : length;
      uint16_t kind = toc[i].kind;
      Rows rows = look_at_lines(begin, end, kind == KIND_S1);
      look_at_transmits(begin, end, kind == KIND_S3);
      // Drawn with the display off, such a page is first seen after the
      // closing scroll of its live region, which has taken its first line.
      if (kind == KIND_S2 && rows.count <= REGION_ROWS && !rows.display_on)
        warn(header_offsets_[static_cast<size_t>(i)],
             "S2 page of " + std::to_string(REGION_ROWS) +
                 " lines or fewer with no wait or pause: its first line scrolls off before "
                 "the page is shown");
      // Scrolling brings in a line only up to its line end.
      bool ends_line = end - begin >= 2 && base_[end - 2] == CODE_END_LINE;
      if (kind == KIND_S3 && !toc[i + 1].text && rows.count > REGION_ROWS && !ends_line)
        warn(markup_.size(), "S3 page longer than " + std::to_string(REGION_ROWS) +
                                 " lines ends the file without a line end: its last line "
                                 "never scrolls into view");
    }
  }

  struct Rows {
    int count = 0;            // rows the text takes as it plays
    bool display_on = false;  // a wait or pause shows the page before its end
  };

  // Counts and measures the rows a page or image shows. On a page the data of
  // a transmit block that is carried out takes no row, as when it plays.
  Rows look_at_lines(size_t begin, size_t end, bool s1_page, bool page = true) {
    Rows rows;
    bool sending = false;
    for (size_t i = begin; i < end;) {
      if (sending) {
        while (i < end && base_[i] != CODE_TX_END) i++;
        if (i < end) i++;  // the rest of the line after the end is a row
        sending = false;
        if (i >= end) break;
      }
      rows.count++;
      if (s1_page && rows.count == S1_TEXT_ROWS + 1) {
        warn(line_begin(markup_, source_of(i)), "S1 page longer than " +
                                                    std::to_string(S1_TEXT_ROWS) +
                                                    " lines: the rest is not shown");
      }
      int columns = 0;
      uint8_t reported = 0;  // the wait or transmit code the line reports at its end
      for (; i < end && base_[i] != CODE_END_LINE; i++) {
        if (base_[i] == CODE_TX_BEGIN || base_[i] == CODE_WAIT) reported = base_[i];
        if (is_pause_code(base_[i])) {
          reported = 0;  // the line goes on with a fresh result
          rows.display_on = true;
        }
        if (!is_kept(base_[i])) continue;
        if (++columns == SCREEN_COLS + 1)
          warn(source_of(i), "line wider than " + std::to_string(SCREEN_COLS) + " columns");
      }
      if (i < end) {
        i++;  // the line end
        sending = page && reported == CODE_TX_BEGIN;
        if (reported == CODE_WAIT) rows.display_on = true;
      }
    }
    return rows;
  }

  void look_at_transmits(size_t begin, size_t end, bool s3_page) {
    for (size_t i = begin; i < end; i++) {
      if (base_[i] != CODE_TX_BEGIN) continue;
      // Each line of such a page begins with a colour byte, which goes out
      // with the data; and the data lines, skipped when the page is first
      // drawn, come in as text when it is scrolled.
      if (s3_page)
        warn(source_of(i),
             "transmit block on an S3 page: its data lines are sent with the colour byte "
             "that begins each, cut to 0x01 to 0x04 on the 7-bit line, and scrolling shows "
             "them as text");
      size_t line_end = i;
      while (line_end < end && base_[line_end] != CODE_END_LINE) line_end++;
      for (size_t j = i + 1; j < line_end; j++) {
        if (base_[j] == CODE_WAIT || is_pause_code(base_[j])) {
          warn(source_of(j), "a wait or pause after ~TX on its line: the block is never sent");
          break;
        }
      }
      bool ended = false;
      for (size_t j = line_end; j < end && !ended; j++) ended = base_[j] == CODE_TX_END;
      if (!ended)
        warn(source_of(i), "transmit block without its end: no ~ET on a later line of the page");
    }
  }

  std::string show_topic() const {
    auto quoted = [](const char* text) { return std::string("\"") + text + "\""; };
    auto lines = [](std::string text) {
      if (!text.empty() && text.back() != '\n') text += '\n';
      return text;
    };
    size_t length = static_cast<size_t>(text_ptr - doc_base);
    std::string out = "topic " + quoted(topic_title) + "\n";
    size_t first = toc[0].text ? static_cast<size_t>(toc[0].text - doc_base) : length;
    if (first > 0)
      out += "before the first page, shown nowhere:\n" +
             lines(dump_compiled(doc_base, doc_base + first));
    for (int i = 0; i < MAX_PAGES && toc[i].text; i++) {
      const uint8_t* end = toc[i + 1].text ? toc[i + 1].text : doc_base + length;
      out += "page " + std::to_string(i + 1) + " " + static_cast<char>(toc[i].kind >> 8) +
             static_cast<char>(toc[i].kind & 0xFF) + " " + quoted(toc[i].title) + "\n";
      out += lines(dump_compiled(toc[i].text + 2, end));
    }
    if (!toc[0].text) out += "no pages\n";
    return out;
  }

  struct Write {
    const uint8_t* at;
    size_t offset;
  };

  std::string_view markup_;
  bool image_;
  CheckResult result_;
  std::vector<Write> writes_;
  long first_refused_ = -1;
  std::vector<size_t> header_offsets_;
  Phase phase_ = IN_TOPIC_TITLE;
  bool title_at_eof_ = false;
  const uint8_t* base_ = nullptr;
  std::vector<size_t> source_;
};

}  // namespace

bool CheckResult::has_error() const {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

CheckResult check_stored(std::string_view stored, std::string_view markup, bool image,
                         std::string* show) {
  return Checker(markup, image).run(stored, show);
}

}  // namespace tutor
