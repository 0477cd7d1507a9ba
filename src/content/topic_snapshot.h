// Setting a playing topic aside while another text compiles with the same globals.
#pragma once

#include <cstdint>

#include "console/compiled_text.h"
#include "content/content.h"
#include "content/topic.h"

namespace tutor {

// The loaded topic, the place its play stands at and the compiler's settings,
// kept while the object lives: tutor-pack checks a saved file with the one
// compiler while the topic before it waits for a key.
class TopicSnapshot {
 public:
  // Saves every global of the topic (toc, topic_title, cur_page, doc_base),
  // of its drawing (text_ptr, cur_attr, the pause's resume, the cursor's
  // placing) and of the compiler, then leaves the compiler as at program
  // start. The topic's block is set aside, not released. Taken between
  // compiles: no content file is open.
  TopicSnapshot();
  // Releases whatever was compiled since and puts every saved global back.
  ~TopicSnapshot();
  TopicSnapshot(const TopicSnapshot&) = delete;
  TopicSnapshot& operator=(const TopicSnapshot&) = delete;

 private:
  TocEntry toc_[TOC_SIZE];
  char topic_title_[TOPIC_TITLE_SIZE];
  TocEntry* cur_page_;
  uint8_t* doc_base_;

  uint8_t* text_ptr_;
  uint8_t cur_attr_;
  uint16_t resume_pending_;
  uint16_t resume_offset_;
  uint8_t resume_column_;
  uint8_t cursor_placed_;

  int key_index_;
  bool content_cut_;
  uint8_t compile_color_;
  uint8_t* compile_limit_;
  bool compile_overflow_;
  void (*compile_hook_)(CompileEvent event, int detail);
};

}  // namespace tutor
