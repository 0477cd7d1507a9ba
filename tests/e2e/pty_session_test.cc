// The harness itself: every byte a program writes reaches the emulated screen, however it is read.
#include "pty_session.h"

#include <gtest/gtest.h>

#include <string>

namespace e2e {
namespace {

// `cat` in raw mode: what is sent comes back as it is.
SessionOptions echo_options() {
  SessionOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", "stty raw -echo && echo ready && exec cat"};
  return o;
}

// Text that ends a read with a byte that could begin a direct colour's
// sequence is shown at once, not held for a rest that never comes.
TEST(PtySession, TextEndingAsAColourSequenceMightBeginIsShownAtOnce) {
  const char* texts[] = {"goes to page 7;", "a bracket [", "the end [38:2:", "x;48:2"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    PtySession s(echo_options());
    ASSERT_TRUE(s.wait_for_text("ready"));
    s.send(text);
    EXPECT_TRUE(s.wait_for_text(text, std::chrono::seconds(3))) << s.dump();
  }
}

// A direct colour whose sequence is split between two reads at its empty
// colour space still shows its red, green and blue.
TEST(PtySession, ADirectColourSplitBetweenReadsShowsItsColour) {
  PtySession s(echo_options());
  ASSERT_TRUE(s.wait_for_text("ready"));
  const std::string first = "\x1b[38:2:";
  s.send(first);
  ASSERT_TRUE(s.wait_until([&] { return s.output().ends_with(first); }));
  s.send(":17:34:51mX");
  ASSERT_TRUE(s.wait_for_text("X")) << s.dump();
  auto [row, col] = s.find("X");
  EXPECT_EQ(s.cell(row, col).fg_rgb, 0x112233);
}

}  // namespace
}  // namespace e2e
