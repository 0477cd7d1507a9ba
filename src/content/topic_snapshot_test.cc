// Tests of setting a playing topic aside while another text compiles.
#include "content/topic_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "content/compile_text.h"
#include "testing/fake_session.h"

namespace tutor {
namespace {

// Every global a snapshot keeps, as one value.
struct Globals {
  TocEntry toc[TOC_SIZE];
  char topic_title[TOPIC_TITLE_SIZE];
  TocEntry* cur_page;
  uint8_t* doc_base;
  uint8_t* text_ptr;
  uint8_t cur_attr;
  uint16_t resume_pending;
  uint16_t resume_offset;
  uint8_t resume_column;
  uint8_t cursor_placed;
  int key_index;
  bool content_cut;
  uint8_t compile_color;
  uint8_t* compile_limit;
  bool compile_overflow;
  void (*compile_hook)(CompileEvent, int);
};

Globals globals_now() {
  Globals g{};
  std::memcpy(g.toc, toc, sizeof toc);
  std::memcpy(g.topic_title, topic_title, sizeof topic_title);
  g.cur_page = cur_page;
  g.doc_base = doc_base;
  g.text_ptr = text_ptr;
  g.cur_attr = cur_attr;
  g.resume_pending = resume_pending;
  g.resume_offset = resume_offset;
  g.resume_column = resume_column;
  g.cursor_placed = cursor_placed;
  g.key_index = key_index;
  g.content_cut = content_cut;
  g.compile_color = compile_color;
  g.compile_limit = compile_limit;
  g.compile_overflow = compile_overflow;
  g.compile_hook = compile_hook;
  return g;
}

bool same_toc(const TocEntry* a, const TocEntry* b) {
  for (int i = 0; i < TOC_SIZE; i++) {
    if (a[i].kind != b[i].kind || a[i].text != b[i].text ||
        std::memcmp(a[i].title, b[i].title, sizeof a[i].title) != 0)
      return false;
  }
  return true;
}

// The globals that differ between two moments, by name.
std::string differences(const Globals& a, const Globals& b) {
  std::string names;
  auto check = [&names](bool same, const char* name) {
    if (!same) names += std::string(names.empty() ? "" : ", ") + name;
  };
  check(same_toc(a.toc, b.toc), "toc");
  check(std::memcmp(a.topic_title, b.topic_title, sizeof a.topic_title) == 0, "topic_title");
  check(a.cur_page == b.cur_page, "cur_page");
  check(a.doc_base == b.doc_base, "doc_base");
  check(a.text_ptr == b.text_ptr, "text_ptr");
  check(a.cur_attr == b.cur_attr, "cur_attr");
  check(a.resume_pending == b.resume_pending, "resume_pending");
  check(a.resume_offset == b.resume_offset, "resume_offset");
  check(a.resume_column == b.resume_column, "resume_column");
  check(a.cursor_placed == b.cursor_placed, "cursor_placed");
  check(a.key_index == b.key_index, "key_index");
  check(a.content_cut == b.content_cut, "content_cut");
  check(a.compile_color == b.compile_color, "compile_color");
  check(a.compile_limit == b.compile_limit, "compile_limit");
  check(a.compile_overflow == b.compile_overflow, "compile_overflow");
  check(a.compile_hook == b.compile_hook, "compile_hook");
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
    const Globals before = globals_now();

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
    EXPECT_EQ(differences(before, globals_now()), "");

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
