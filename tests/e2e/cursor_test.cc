// The cursor's shapes: a block where a page waits or pauses, the terminal's own shape back at
// every end, and nothing of the kind where the terminal cannot set the shape.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

#include "tutor_run.h"

namespace e2e {
namespace {

// xterm-256color's Ss with 1 (a blinking block), and its Se.
constexpr const char* BLOCK = "\x1b[1 q";
constexpr const char* OWN_SHAPE = "\x1b[2 q";

struct EndCase {
  const char* name;
  enum { quit, error, signal, suspend } how;
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class CursorEnd : public testing::TestWithParam<EndCase> {};

// The block stands where the page pauses; whichever way the run ends or
// stops, the terminal's own shape is set after the last block.
TEST_P(CursorEnd, GivesTheTerminalItsOwnShapeBack) {
  TutorRun run(GetParam().how == EndCase::error ? std::vector<Fixture>{} : FAULT_TOPIC);
  PtySession& s = run.s();
  if (GetParam().how == EndCase::error) {
    ASSERT_NO_FATAL_FAILURE(run.to_menu());
  } else {
    ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  }
  // At the menu's place for the choice, or at the page's pause.
  ASSERT_SCREEN(s, s.cursor_visible() && s.cursor_shape() == 1);
  EXPECT_NE(s.output().find(BLOCK), std::string::npos);
  size_t before = s.output().size();
  switch (GetParam().how) {
    case EndCase::quit:
      s.send("r");
      ASSERT_TEXT(s, "E2E MENU");
      s.send("q");
      break;
    case EndCase::error: s.send("3"); break;  // the topic is not there
    case EndCase::signal: s.signal(SIGTERM); break;
    case EndCase::suspend: s.send("\x1a"); break;
  }
  if (GetParam().how == EndCase::suspend) {
    ASSERT_SCREEN(s, s.output().find("\x1b[?1049l", before) != std::string::npos);
    std::string given_back = s.output().substr(0, s.output().find("\x1b[?1049l", before));
    EXPECT_GT(given_back.rfind(OWN_SHAPE), given_back.rfind(BLOCK));
    // Back at the pause, with the block again.
    ASSERT_SCREEN(
        s, s.output().find(BLOCK, given_back.size()) != std::string::npos && s.cursor_shape() == 1);
    s.signal(SIGTERM);
  }
  int status = s.wait_exit();
  EXPECT_NE(status, -1);
  std::string out = s.output();
  EXPECT_NE(out.rfind(OWN_SHAPE), std::string::npos) << GetParam().name;
  EXPECT_GT(out.rfind(OWN_SHAPE), out.rfind(BLOCK)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, CursorEnd,
    testing::Values(EndCase{"Quit", EndCase::quit}, EndCase{"InternalError", EndCase::error},
                    EndCase{"Signal", EndCase::signal}, EndCase{"Suspend", EndCase::suspend}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Whether the bytes hold a cursor-shape sequence: ESC [, digits, space, q.
bool has_shape_sequence(const std::string& bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t end = bytes.find_first_not_of("0123456789", at + 2);
    if (end != std::string::npos && bytes.compare(end, 2, " q") == 0) return true;
  }
  return false;
}

// A terminal without Ss is sent no cursor shape at all, from the start to Q.
TEST(CursorShape, NoneSentWhereTheTerminalHasNoWayToSetIt) {
  SessionOptions options;
  options.term = "screen-256color";
  TutorRun run(FAULT_TOPIC, options);
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(open_fault_topic(run));
  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  EXPECT_FALSE(has_shape_sequence(s.output()));
}

}  // namespace
}  // namespace e2e
