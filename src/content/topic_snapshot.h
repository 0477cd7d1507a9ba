// Setting a playing topic aside while another text compiles with the same globals.
#pragma once

#include "console/console.h"
#include "console/globals.h"
#include "content/content.h"
#include "content/topic.h"

namespace tutor {

// Every global of the topic: the loaded topic, where its play stands in the
// drawing, and the compiler's settings.
#define TUTOR_TOPIC_GLOBALS(X) \
  TUTOR_TOC_GLOBALS(X)         \
  TUTOR_DRAWING_GLOBALS(X)     \
  TUTOR_COMPILER_GLOBALS(X)

// The values of the topic's globals at one moment.
struct TopicGlobals {
#define TUTOR_GLOBAL_MEMBER(type, name, start) type name;
  TUTOR_TOPIC_GLOBALS(TUTOR_GLOBAL_MEMBER)
#undef TUTOR_GLOBAL_MEMBER
};

// The topic's globals as they stand, and put back as they were.
TopicGlobals topic_globals_now();
void put_topic_globals(const TopicGlobals& saved);

// The loaded topic, the place its play stands at and the compiler's settings,
// kept while the object lives: tutor-pack checks a saved file with the one
// compiler while the topic before it waits for a key.
class TopicSnapshot {
 public:
  // Saves every global of the topic, then leaves the compiler as at program
  // start. The topic's block is set aside, not released. Taken between
  // compiles: no content file is open.
  TopicSnapshot();
  // Releases whatever was compiled since and puts every saved global back.
  ~TopicSnapshot();
  TopicSnapshot(const TopicSnapshot&) = delete;
  TopicSnapshot& operator=(const TopicSnapshot&) = delete;

 private:
  TopicGlobals saved_;
};

}  // namespace tutor
