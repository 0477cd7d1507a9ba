// The real tutor given what terminals send unasked: mouse reports, strings, focus and paste
// markers.
#include <gtest/gtest.h>

#include <string>

#include "tutor_run.h"

namespace e2e {
namespace {

struct Stray {
  const char* what;
  std::string bytes;
};

// Each is one key without meaning at a page: a beep, and the page stays,
// although the letters inside would be Space (next page), R (menu), G, P or B.
TEST(StrayInput, EachSequenceIsOneKeyThatBeeps) {
  const Stray strays[] = {
      {"X10 mouse report", "\x1b[M !!"},
      {"X10 mouse report with letters", "\x1b[M rg"},
      {"SGR mouse press", "\x1b[<0;12;5M"},
      {"SGR mouse release", "\x1b[<0;12;5m"},
      {"DCS", "\x1bP1$r0;1 q\x1b\\"},
      {"OSC ended by BEL", "\x1b]11;rgb:ffff/0000/0000\x07"},
      {"OSC ended by ST", "\x1b]10;rgb:0000/ffff/0000\x1b\\"},
      {"APC", "\x1b_Gi=31;OK\x1b\\"},
      {"PM", "\x1b^bgpr\x1b\\"},
      {"focus in", "\x1b[I"},
      {"focus out", "\x1b[O"},
      {"paste start", "\x1b[200~"},
      {"paste end", "\x1b[201~"},
  };
  TutorRun run(INTRO_TOPIC);
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  PtySession& s = run.s();

  for (const Stray& stray : strays) {
    SCOPED_TRACE(stray.what);
    int bells = s.bells();
    s.send(stray.bytes);
    ASSERT_SCREEN(s, s.bells() > bells);
    s.settle();
    EXPECT_EQ(s.bells(), bells + 1);
    EXPECT_TRUE(s.row(0).ends_with("page 1")) << s.dump();
    EXPECT_TRUE(s.contains("Page one text.")) << s.dump();
  }
  // Keys are keys again at once.
  s.send(" ");
  ASSERT_SCREEN(s, s.row(0).ends_with("page 2"));
  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
  s.send("q");
  EXPECT_TRUE(exited_with(s.wait_exit(), 0)) << s.dump();
  expect_terminal_restored(s);
}

}  // namespace
}  // namespace e2e
