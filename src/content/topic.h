// Topics: the title line, page headers, the table of contents and the document block.
#pragma once

#include <cstdint>

#include "console/compiled_text.h"
#include "console/globals.h"

namespace tutor {

struct TocEntry {
  uint16_t kind;
  uint8_t* text;  // the page's CODE_END_PAGE byte; null in the end mark
  char title[PAGE_TITLE_SIZE];
  bool operator==(const TocEntry&) const = default;
};
using TocTable = TocEntry[TOC_SIZE];
using TopicTitle = char[TOPIC_TITLE_SIZE];

// The loaded topic: its table of contents, its title, the page at hand (null:
// no entry, before entry 0) and its document block (the reset releases it).
#define TUTOR_TOC_GLOBALS(X)      \
  X(TocTable, toc, {})            \
  X(TopicTitle, topic_title, {})  \
  X(TocEntry*, cur_page, nullptr) \
  X(uint8_t*, doc_base, nullptr)
TUTOR_TOC_GLOBALS(TUTOR_DECLARE_GLOBAL)

// Compiles the topic open as content_file into doc_base, toc and topic_title.
void load_topic();
void start_page(uint16_t kind);
void new_toc_entry(uint16_t kind);
void read_title(char* dest, int size);
int skip_blanks();
// The entry of the page with index n, or null.
TocEntry* find_page(int n);
// Releases doc_base (if held) and forgets the topic.
void release_topic();
void reset_topic_state();
// The content and topic compilers' state back to program start; the screen's is left
// alone, so a check can compile aside while a topic plays.
void reset_compiler_state();

}  // namespace tutor
