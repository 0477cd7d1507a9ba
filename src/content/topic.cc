// The topic compiler: title line, page headers, table of contents, document block.
#include "content/topic.h"

#include <cstdlib>

#include "console/console.h"
#include "console/errors.h"
#include "content/content.h"

namespace tutor {

// All start as zero, as reset_topic_state leaves them.
TUTOR_TOC_GLOBALS(TUTOR_DEFINE_GLOBAL)

namespace {

// While a page start looks for the first visible line of its page: where that
// line starts. A header met in that line finds the earlier page's search here.
uint8_t* search_line_start;

// A visible character in the compiled bytes from `begin`, up to the line end
// or `end`.
bool has_visible(const uint8_t* begin, const uint8_t* end) {
  for (const uint8_t* p = begin; p < end && *p != CODE_END_LINE; p++) {
    if (is_visible(*p)) return true;
  }
  return false;
}

// A code other than a colour in the compiled bytes from `begin` to `end`.
bool holds_codes(const uint8_t* begin, const uint8_t* end) {
  for (const uint8_t* p = begin; p < end; p++) {
    if (*p >= CODE_TX_BEGIN && *p <= CODE_TX_END) return true;
  }
  return false;
}

// The compiled text and its end byte must fit the block (the limit keeps the
// last byte for CODE_END_TEXT), and the file must end within the bytes the
// reader takes. An end of file met after the reader stopped is this error.
void stop_if_too_large() {
  if (compile_overflow || content_cut) content_error(ERROR_TOPIC_TOO_LARGE);
}

}  // namespace

void load_topic() {
  release_topic();
  uint8_t* block = alloc_or_die(TOPIC_BLOCK_SIZE);
  key_index = 0;
  doc_base = text_ptr = block;
  compile_limit = block + TOPIC_BLOCK_SIZE - 1;
  compile_overflow = false;
  search_line_start = nullptr;

  read_title(topic_title, TOPIC_TITLE_SIZE);
  cur_page = nullptr;
  compile_color = CODE_COLOR_0;
  compile_char(skip_blanks());
  stop_if_too_large();
  while (compile_line()) stop_if_too_large();
  stop_if_too_large();

  compile_limit = nullptr;
  *text_ptr = CODE_END_TEXT;
  toc[cur_page ? cur_page - toc + 1 : 0].text = nullptr;
}

void start_page(uint16_t kind) {
  // A header in the line the earlier page is searching: when nothing visible
  // stands before it, that page stays empty and its search ends here.
  if (search_line_start && !has_visible(search_line_start, text_ptr)) {
    text_ptr = search_line_start;
  }
  search_line_start = nullptr;

  new_toc_entry(kind);
  TocEntry* page = cur_page;
  emit_byte(CODE_END_PAGE);
  emit_byte(CODE_COLOR_0);
  compile_color = CODE_COLOR_0;
  uint8_t* line_start = text_ptr;

  for (;;) {
    text_ptr = line_start;
    uint8_t color_before = compile_color;
    search_line_start = line_start;
    bool ended = compile_line();
    search_line_start = nullptr;
    stop_if_too_large();
    // A later header started the next page in this line: it has carried on
    // compiling, and this page is complete.
    if (cur_page != page) return;
    if (!ended) {
      stop_if_too_large();
      content_error(ERROR_PREMATURE_END);
    }
    if (has_visible(line_start, text_ptr)) return;
    // Dropped: the next pass writes over the line, its codes and colour byte.
    // A colour code is lost with it where it leaves the colour changed.
    if (compile_hook && (holds_codes(line_start, text_ptr) || compile_color != color_before))
      compile_hook(EVENT_CODES_DROPPED, 0);
    compile_color = color_before;
  }
}

void new_toc_entry(uint16_t kind) {
  cur_page = cur_page ? cur_page + 1 : toc;
  if (cur_page - toc > MAX_PAGES - 1) content_error(ERROR_TOC_EXCEEDED);
  cur_page->kind = kind;
  cur_page->text = text_ptr;
  cur_page->title[0] = static_cast<char>(skip_blanks());
  if (compile_hook) compile_hook(EVENT_PAGE_TITLE, static_cast<uint8_t>(cur_page->title[0]));
  read_title(cur_page->title + 1, PAGE_TITLE_SIZE - 1);
}

void read_title(char* dest, int size) {
  int count = 0;  // characters read, kept or not
  while (count < size - 1) {
    int c = read_content_char();
    if (c == -1) {
      *dest = '\0';
      if (compile_hook) compile_hook(EVENT_TITLE_END, 0);
      return;
    }
    if (c == '\n') {
      for (; count < size - 1; count++) *dest++ = ' ';
      *dest = '\0';
      if (compile_hook) compile_hook(EVENT_TITLE_END, 1);
      return;
    }
    count++;
    if (is_kept(c)) {
      *dest++ = static_cast<char>(c);
    } else if (compile_hook) {
      compile_hook(EVENT_CHAR_DROPPED, c);
    }
  }
  *dest = '\0';
  bool cut_seen = false;
  for (;;) {
    int c = read_content_char();
    if (c == -1 || c == '\n') {
      if (compile_hook) compile_hook(EVENT_TITLE_END, c == '\n' ? 1 : 0);
      return;
    }
    if (is_visible(c) && !cut_seen) {
      cut_seen = true;
      if (compile_hook) compile_hook(EVENT_TITLE_CUT, size);
    }
  }
}

int skip_blanks() {
  for (;;) {
    int c = read_content_char();
    if (c == -1) {
      stop_if_too_large();
      content_error(ERROR_PREMATURE_END);
    }
    if (!is_blank(c)) return c;
  }
}

TocEntry* find_page(int n) {
  if (n < 0) return nullptr;
  for (int i = 0; i < TOC_SIZE && toc[i].text; i++) {
    if (i == n) return &toc[i];
  }
  return nullptr;
}

void release_topic() {
  std::free(doc_base);
  doc_base = nullptr;
}

void reset_topic_state() {
  release_topic();
  TUTOR_TOC_GLOBALS(TUTOR_START_GLOBAL)
  search_line_start = nullptr;
}

void reset_compiler_state() {
  reset_content_state();
  reset_topic_state();
}

}  // namespace tutor
