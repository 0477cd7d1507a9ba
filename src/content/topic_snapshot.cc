// Setting a playing topic aside: every global saved, the compiler cleared, and all put back.
#include "content/topic_snapshot.h"

namespace tutor {

TopicGlobals topic_globals_now() {
  TopicGlobals now;
#define TUTOR_SAVE_GLOBAL(type, name, start) set_global<type>(now.name, name);
  TUTOR_TOPIC_GLOBALS(TUTOR_SAVE_GLOBAL)
#undef TUTOR_SAVE_GLOBAL
  return now;
}

void put_topic_globals(const TopicGlobals& saved) {
#define TUTOR_PUT_GLOBAL(type, name, start) set_global<type>(name, saved.name);
  TUTOR_TOPIC_GLOBALS(TUTOR_PUT_GLOBAL)
#undef TUTOR_PUT_GLOBAL
}

TopicSnapshot::TopicSnapshot() : saved_(topic_globals_now()) {
  doc_base = nullptr;  // so that the reset releases nothing of the saved topic
  reset_compiler_state();
}

TopicSnapshot::~TopicSnapshot() {
  reset_compiler_state();  // releases the block compiled aside, if any
  put_topic_globals(saved_);
}

}  // namespace tutor
