// Setting a playing topic aside: every global saved, the compiler cleared, and all put back.
#include "content/topic_snapshot.h"

#include <cstring>

#include "console/console.h"

namespace tutor {

TopicSnapshot::TopicSnapshot()
    : cur_page_(cur_page),
      doc_base_(doc_base),
      text_ptr_(text_ptr),
      cur_attr_(cur_attr),
      resume_pending_(resume_pending),
      resume_offset_(resume_offset),
      resume_column_(resume_column),
      cursor_placed_(cursor_placed),
      key_index_(key_index),
      content_cut_(content_cut),
      compile_color_(compile_color),
      compile_limit_(compile_limit),
      compile_overflow_(compile_overflow),
      compile_hook_(compile_hook) {
  std::memcpy(toc_, toc, sizeof toc);
  std::memcpy(topic_title_, topic_title, sizeof topic_title);
  doc_base = nullptr;  // so that the reset releases nothing of the saved topic
  reset_compiler_state();
}

TopicSnapshot::~TopicSnapshot() {
  reset_compiler_state();  // releases the block compiled aside, if any
  std::memcpy(toc, toc_, sizeof toc);
  std::memcpy(topic_title, topic_title_, sizeof topic_title);
  cur_page = cur_page_;
  doc_base = doc_base_;

  text_ptr = text_ptr_;
  cur_attr = cur_attr_;
  resume_pending = resume_pending_;
  resume_offset = resume_offset_;
  resume_column = resume_column_;
  cursor_placed = cursor_placed_;

  key_index = key_index_;
  content_cut = content_cut_;
  compile_color = compile_color_;
  compile_limit = compile_limit_;
  compile_overflow = compile_overflow_;
  compile_hook = compile_hook_;
}

}  // namespace tutor
