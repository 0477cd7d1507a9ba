// The checker of tutor-pack: compiles a topic or image as the tutor does and
// reports, at their places in the markup, what it would stop at or not show.
#include "pack_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/keyboard.h"
#include "content/compile_text.h"
#include "content/content.h"
#include "content/topic.h"
#include "content/topic_snapshot.h"
#include "pack_pages.h"
#include "platform/quiet_platform.h"

namespace tutor {

namespace {

std::string char_name(int c) {
  switch (c) {
    case '\t': return "tab";
    case '\r': return "carriage return";
    case '\n': return "line end";
    case ' ': return "space";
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

// The pairs after a "~" that the compiler takes as a code, in either case.
bool is_code_pair(char first, char second) {
  int a = to_upper(static_cast<uint8_t>(first));
  int b = to_upper(static_cast<uint8_t>(second));
  switch (a) {
    case 'C': return b >= '0' && b <= '3';
    case 'P': return b >= '1' && b <= '4';
    case 'S': return b >= '1' && b <= '3';
    case 'T': return b == 'X';
    case 'W': return b == 'I';
    case 'E': return b == 'T';
    default: return false;
  }
}

class Checker;
// The hook's lambda captures nothing and finds its checker here, so only one run() can be under
// way at a time.
Checker* active_checker = nullptr;

// Compiles a topic or image with the compiler's hook set and gives its
// findings to the sink in the order of their places. A topic is looked at
// page by page as the compiler finishes each, and the findings before the
// next page's header are given then; at most the limit of them, the first
// by place, are kept waiting.
class Checker {
 public:
  Checker(std::string_view markup, const CheckOptions& options, const FindingSink& sink)
      : markup_(markup), options_(options), sink_(sink), source_(TOPIC_BLOCK_SIZE, 0) {}

  // Compiles `stored` but uses the compiler's offsets as places in markup_, so the two must match
  // byte for byte. *show is set only when the compile reaches its end; after a stop it is left as
  // it was.
  CheckTotals run(std::string_view stored, std::string* show) {
    // Outside the try, because the handler reads exit_error from it; before on_quiet, so that it
    // is destroyed after the scope that refers to it.
    QuietPlatform quiet;
    PlatformScope on_quiet(quiet);
    // A topic that plays around the check (tutor-pack play) is kept aside.
    TopicSnapshot aside;
    active_checker = this;
    compile_hook = [](CompileEvent event, int detail) { active_checker->on_event(event, detail); };
    uint8_t* image = nullptr;
    try {
      if (options_.image) {
        image = compile_image_stored(stored);
        // An image that is too long does not stop the compiler: the hook only notes the first
        // refused byte, and the error is made here. A topic stops instead and goes through
        // report_stop().
        if (first_refused_ >= 0)
          error(static_cast<size_t>(first_refused_), "screen image longer than its block of " +
                                                         std::to_string(IMAGE_ROOM) +
                                                         " compiled bytes: the rest is cut");
        // Still null when no byte was written; the view then starts at the empty image.
        if (!base_) base_ = image;
        look_at_image_lines(view(), static_cast<size_t>(text_ptr - image), adder());
        if (show) *show = dump_image(image) + "\n";
      } else {
        compile_topic_stored(stored);
        if (!base_) base_ = doc_base;
        // A page is looked at when the next one begins, so the last is still to do.
        look_at_last_page();
        if (show) *show = show_topic();
      }
      totals_.compiled = true;
    } catch (const CompilerExit&) {
      report_stop(quiet.exit_error);
    }
    // After report_stop(), whose error may stand at a header before findings that already wait.
    give_before(SIZE_MAX);
    std::free(image);
    active_checker = nullptr;
    return totals_;
  }

  void on_event(CompileEvent event, int detail) {
    long next = static_cast<long>(content_offset());
    size_t last = next > 0 ? static_cast<size_t>(next - 1) : 0;
    // A topic's block is there before the first event; an image's is where
    // its first byte goes.
    if (!base_ && !options_.image) base_ = doc_base;
    switch (event) {
      case EVENT_BYTE_WRITTEN: {
        if (!base_) base_ = text_ptr - 1;
        auto at = static_cast<size_t>(text_ptr - 1 - base_);
        if (at < source_.size()) source_[at] = last;
        break;
      }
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
        if (options_.image) {
          warn(last - 2, "page header in a screen image compiles to nothing");
        } else {
          header_offsets_.push_back(last - 2);
          phase_ = AFTER_HEADER;
        }
        break;
      case EVENT_PAGE_TITLE:
        phase_ = IN_PAGE_TITLE;
        title_start_ = last;
        page_begun();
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
        if (phase_ == IN_TOPIC_TITLE) look_at_title(0, TOPIC_TITLE_SIZE - 1, "topic");
        if (phase_ == IN_PAGE_TITLE) look_at_title(title_start_, PAGE_TITLE_SIZE - 1, "page");
        if (phase_ == IN_TOPIC_TITLE && !title_at_eof_) phase_ = AFTER_TOPIC_TITLE;
        if (phase_ == IN_PAGE_TITLE && !title_at_eof_) phase_ = IN_PAGE;
        break;
    }
  }

 private:
  // How far the compiler has come; report_stop() needs it because one error code covers every
  // early end of the file.
  enum Phase { IN_TOPIC_TITLE, AFTER_TOPIC_TITLE, AFTER_HEADER, IN_PAGE_TITLE, IN_PAGE };

  // A finding waiting for its turn; `seq` keeps the order of those at one place.
  struct Waiting {
    Finding finding;
    size_t seq;
    // seq makes the order total, so the unstable sort and the heap still give findings at one
    // place in the order they were added.
    bool operator<(const Waiting& o) const {
      return finding.offset != o.finding.offset ? finding.offset < o.finding.offset : seq < o.seq;
    }
  };

  void warn(size_t offset, std::string message) { add(offset, false, std::move(message)); }
  void error(size_t offset, std::string message) { add(offset, true, std::move(message)); }

  void add(size_t offset, bool is_error, std::string message) {
    (is_error ? totals_.errors : totals_.warnings)++;
    // Warnings that are switched off are counted in the totals but not as left out.
    if (!is_error && !options_.warnings) return;
    Waiting w{{offset, is_error, std::move(message)}, seq_++};
    // Kept: the first `limit` by place of those not given yet; waiting_ is a
    // heap with the last of them on top.
    if (given_ + waiting_.size() < options_.limit) {
      waiting_.push_back(std::move(w));
      std::push_heap(waiting_.begin(), waiting_.end());
      return;
    }
    // With a limit of 2 and findings waiting at 10 and 40, one at 25 takes the place of 40, while
    // one at 50 is itself left out. Once the whole limit has been given, nothing waits and each
    // new finding is only counted.
    if (!waiting_.empty() && w < waiting_.front()) {
      std::pop_heap(waiting_.begin(), waiting_.end());
      // After the swap w holds the finding pushed out, so the count below is right for either of
      // the two.
      std::swap(w, waiting_.back());
      std::push_heap(waiting_.begin(), waiting_.end());
    }
    (w.finding.error ? totals_.errors_left_out : totals_.warnings_left_out)++;
  }

  // Gives the sink the waiting findings placed before `boundary`, in order.
  void give_before(size_t boundary) {
    // Sorting in ascending order breaks the heap that add() needs, so it is built again at the
    // end.
    std::sort(waiting_.begin(), waiting_.end());
    size_t n = 0;
    while (n < waiting_.size() && waiting_[n].finding.offset < boundary)
      sink_(waiting_[n++].finding);
    // Given findings keep using up the limit, which holds for the whole run and not for each page.
    given_ += n;
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<long>(n));
    std::make_heap(waiting_.begin(), waiting_.end());
  }

  AddFinding adder() {
    return [this](size_t offset, bool is_error, std::string message) {
      add(offset, is_error, std::move(message));
    };
  }
  CompiledView view() const { return {markup_, base_, &source_}; }

  PageSpan span(int i, size_t end, bool last) const {
    // The first two compiled bytes of a page are its start code and a colour, not text: a page at
    // 100 has its span from 102. The start and `end` count compiled bytes, the header offset
    // counts markup.
    return {static_cast<size_t>(toc[i].text - base_) + 2, end, toc[i].kind,
            header_offsets_[static_cast<size_t>(i)], last};
  }

  // A new page's entry is made: what stands before it is complete. Nothing
  // found later stands before its header.
  void page_begun() {
    int page = static_cast<int>(cur_page - toc);
    auto start = static_cast<size_t>(cur_page->text - base_);
    // Compiled bytes in front of the first page's start can only come from text before its header.
    if (page == 0 && start > 0)
      warn(view().source_of(0), "text before the first page header belongs to no page");
    if (page > 0) look_at_page(view(), span(page - 1, start, false), adder());
    // The boundary itself is not included, so a finding at the new header waits for those of its
    // own page.
    give_before(header_offsets_[static_cast<size_t>(page)]);
  }

  void look_at_last_page() {
    auto length = static_cast<size_t>(text_ptr - doc_base);
    int pages = 0;
    while (pages < MAX_PAGES && toc[pages].text) pages++;
    if (pages > 0) {
      look_at_page(view(), span(pages - 1, length, true), adder());
      return;
    }
    // The error is placed at the first character after the title line that is not blank, or at the
    // end of the markup if there is none.
    size_t body = place_end_of_first_line();
    while (body < markup_.size() && is_blank(static_cast<uint8_t>(markup_[body]))) body++;
    error(body,
          "no page header (~S1, ~S2 or ~S3): the tutor cannot play this topic, its menu key "
          "only beeps");
  }

  // A title is plain text: a code in the part of it that is kept shows as
  // its three characters.
  void look_at_title(size_t start, size_t size, const char* what) {
    std::string_view title = markup_.substr(std::min(start, markup_.size()), size);
    title = title.substr(0, title.find('\n'));
    for (size_t i = title.find('~'); i != std::string_view::npos && i + 2 < title.size();
         i = title.find('~', i + 1)) {
      if (!is_code_pair(title[i + 1], title[i + 2])) continue;
      warn(start + i, "'" + std::string(title.substr(i, 3)) + "' in a " + what +
                          " title is shown as its three characters, not carried out");
    }
  }

  void unknown_code(size_t tilde, int read) {
    std::string pair(markup_.substr(tilde + 1, static_cast<size_t>(read)));
    // Comes first because the cases below read both characters of the pair, and at the end of the
    // file there may be one or none.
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
  void report_stop(int code) {
    std::string why = " (the tutor stops: \"" + error_text(static_cast<ErrorCode>(code)) + "\")";
    // The latest header, even if its page has no entry in toc yet; 0 when no header was met.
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
      // The place of the first byte that did not fit, or the end of the markup if no refusal was
      // noted.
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

  std::string show_topic() const {
    auto quoted = [](const char* text) {
      const auto* begin = reinterpret_cast<const uint8_t*>(text);
      // Appended in turn: "\"" + string draws a false -Wrestrict from GCC 12 at -O3.
      std::string out = "\"";
      out += dump_compiled(begin, begin + std::strlen(text));
      out += '"';
      return out;
    };
    auto lines = [](std::string text) {
      // Empty text stays empty, so an empty page adds no blank line.
      if (!text.empty() && text.back() != '\n') text += '\n';
      return text;
    };
    size_t length = static_cast<size_t>(text_ptr - doc_base);
    std::string out = "topic " + quoted(topic_title) + "\n";
    // Without a page all the compiled text counts as standing before the first.
    size_t first = toc[0].text ? static_cast<size_t>(toc[0].text - doc_base) : length;
    if (first > 0)
      out += "before the first page, shown nowhere:\n" +
             lines(dump_compiled(doc_base, doc_base + first));
    for (int i = 0; i < MAX_PAGES && toc[i].text; i++) {
      // Also read for i = MAX_PAGES - 1, so toc needs an entry past the last possible page, with a
      // null text when all pages are used.
      const uint8_t* end = toc[i + 1].text ? toc[i + 1].text : doc_base + length;
      // The kind holds two characters, the first in the high byte: 0x5331 is printed as S1.
      out += "page " + std::to_string(i + 1) + " " + static_cast<char>(toc[i].kind >> 8) +
             static_cast<char>(toc[i].kind & 0xFF) + " " + quoted(toc[i].title) + "\n";
      out += lines(dump_compiled(toc[i].text + 2, end));
    }
    if (!toc[0].text) out += "no pages\n";
    return out;
  }

  std::string_view markup_;
  CheckOptions options_;
  const FindingSink& sink_;
  CheckTotals totals_;
  std::vector<Waiting> waiting_;
  size_t given_ = 0;
  size_t seq_ = 0;
  long first_refused_ = -1;
  std::vector<size_t> header_offsets_;
  Phase phase_ = IN_TOPIC_TITLE;
  size_t title_start_ = 0;  // where the page title being read begins
  bool title_at_eof_ = false;
  const uint8_t* base_ = nullptr;  // the block being compiled
  std::vector<size_t> source_;     // the markup offset of each byte of the block
};

}  // namespace

CheckTotals check_stored(std::string_view stored, std::string_view markup,
                         const CheckOptions& options, const FindingSink& sink, std::string* show) {
  // A new Checker for each call, so no counts or offsets carry over; it lives only for this
  // statement, and so its reference to the sink stays valid.
  return Checker(markup, options, sink).run(stored, show);
}

}  // namespace tutor
