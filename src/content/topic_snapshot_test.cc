// Tests of setting a playing topic aside while another text compiles.
#include "content/topic_snapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "content/compile_text.h"
#include "testing/fake_session.h"

namespace tutor {
namespace {

// The globals that differ between two moments, by name.
std::string differences(const TopicGlobals& a, const TopicGlobals& b) {
  std::string names;
#define TUTOR_NAME_IF_CHANGED(type, name, start) \
  if (!same_global<type>(a.name, b.name)) names += std::string(names.empty() ? "" : ", ") + #name;
  TUTOR_TOPIC_GLOBALS(TUTOR_NAME_IF_CHANGED)
#undef TUTOR_NAME_IF_CHANGED
  return names;
}

int events_seen = 0;
void count_event(CompileEvent, int) { events_seen++; }
void outer_event(CompileEvent, int) {}

constexpr int PLAY_ROW = 5;

// Draws the first page's text from its start until render_line stops at a
// code, as a page's play does: a pause stops mid-line, a wait at the line's end.
uint8_t play_to_first_code() {
  text_ptr = toc[0].text + 1;
  for (int row = PLAY_ROW;; row++) {
    uint8_t code = render_line(row);
    if (code != 0) return code;
  }
}

TEST(TopicSnapshot, APlayStoppedAtAPauseOrWaitGoesOnAfterAnotherTextIsCheckedAside) {
  struct Case {
    const char* name;
    const char* playing;
    uint8_t stops_at;
    const char* other;  // checked aside, and if it compiles its first line drawn
  } cases[] = {
      {"pause, the other compiles", "Playing\n~S1 P\n~C2ab~P1cd\n", CODE_PAUSE_1,
       "Other topic\n~S1 Q\n~C3w~P2xyz\n~S1 R\nmore\n"},
      {"wait, the other compiles", "Playing\n~S1 P\n~C2ab~WI\ncd\n", CODE_WAIT,
       "Other topic\n~S1 Q\n~C3wxy~P3z\n"},
      {"pause, the other stops the compiler", "Playing\n~S1 P\n~C2ab~P1cd\n", CODE_PAUSE_1,
       "Only a title\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSession s;
    color_adapter = 1;
    compile_topic_text(c.playing);
    cur_page = &toc[0];
    ASSERT_EQ(play_to_first_code(), c.stops_at);
    ASSERT_EQ(cur_attr, CODE_COLOR_2);
    // A play leaves the compiler's settings as at start, which the aside's
    // reset would restore by itself: each is given another value here, so
    // that its own restore is seen.
    compile_hook = outer_event;
    compile_limit = doc_base + 1;
    compile_overflow = true;
    content_cut = true;
    const TopicGlobals before = topic_globals_now();

    try {
      TopicSnapshot kept;
      // What a check aside does with the same globals: its own hook, its own
      // compile, and here the drawing of what it compiled as well.
      compile_hook = count_event;
      compile_topic_text(c.other);
      text_ptr = toc[0].text + 1;
      resume_pending = 0;
      while (is_pause_code(render_line(PLAY_ROW + 10))) {
      }
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(differences(before, topic_globals_now()), "");

    // The play goes on: "cd" where the pause stopped, or on the next row
    // after the wait, in colour 2.
    bool paused = is_pause_code(c.stops_at);
    int row = paused ? PLAY_ROW : PLAY_ROW + 1;
    int column = paused ? 2 : 0;
    EXPECT_EQ(render_line(row), 0);
    EXPECT_EQ(s.fake.row(row).substr(static_cast<size_t>(column), 3), "cd ");
    EXPECT_EQ(s.fake.video_memory().attr_at(row, column), 0x0E);
    EXPECT_EQ(s.fake.video_memory().attr_at(row, column + 1), 0x0E);
  }
}

}  // namespace
}  // namespace tutor
