// libFuzzer target: the topic compiler and tutor-pack check on any markup.
#include <cstring>

#include "content/compile_text.h"
#include "fuzz_support.h"

using namespace tutor;

namespace {

// What every loaded topic must hold to.
void check_topic() {
  FUZZ_REQUIRE(doc_base != nullptr);
  FUZZ_REQUIRE(text_ptr >= doc_base && text_ptr < doc_base + TOPIC_BLOCK_SIZE);
  FUZZ_REQUIRE(*text_ptr == CODE_END_TEXT);
  FUZZ_REQUIRE(std::strlen(topic_title) <= TOPIC_TITLE_SIZE - 1);

  int pages = 0;
  while (pages < TOC_SIZE && toc[pages].text) pages++;
  FUZZ_REQUIRE(pages <= MAX_PAGES);
  FUZZ_REQUIRE(pages == 0 ? cur_page == nullptr : cur_page == &toc[pages - 1]);

  int page_starts = 0;
  for (const uint8_t* p = doc_base; p < text_ptr; p++) {
    FUZZ_REQUIRE(is_compiled_byte(*p));
    page_starts += *p == CODE_END_PAGE;
  }
  FUZZ_REQUIRE(page_starts == pages);

  for (int i = 0; i < pages; i++) {
    const uint8_t* begin = toc[i].text;
    const uint8_t* end = i + 1 < pages ? toc[i + 1].text : text_ptr;
    FUZZ_REQUIRE(begin >= doc_base && begin + 2 <= end);
    FUZZ_REQUIRE(begin[0] == CODE_END_PAGE && begin[1] == CODE_COLOR_0);
    FUZZ_REQUIRE(std::strlen(toc[i].title) <= PAGE_TITLE_SIZE - 1);
    FUZZ_REQUIRE(toc[i].kind == KIND_S1 || toc[i].kind == KIND_S2 || toc[i].kind == KIND_S3);
    // A page is empty or its first line shows something.
    bool visible = begin + 2 == end;
    for (const uint8_t* p = begin + 2; p < end && *p != CODE_END_LINE && !visible; p++)
      visible = is_visible(*p);
    FUZZ_REQUIRE(visible);
    // On an S3 page every line end is followed by a colour byte of the page.
    if (toc[i].kind == KIND_S3) {
      for (const uint8_t* p = begin + 2; p < end; p++) {
        if (*p == CODE_END_LINE) FUZZ_REQUIRE(p + 1 < end && is_color_code(p[1]));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string stored = encode_text(as_text(data, size));
  fuzz_platform();
  try {
    compile_topic_stored(stored);
    check_topic();
    dump_topic();
  } catch (const CompilerExit& e) {
    FUZZ_REQUIRE(e.status == 1);
  }
  fuzz_cleanup();

  fuzz_check(stored, decode_text(stored), false);
  return 0;
}
