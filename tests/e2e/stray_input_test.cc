// The real tutor given keys as terminals send them: in pieces, mouse reports, strings (also
// long, also 8-bit), focus and paste markers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tutor_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct Stray {
  const char* what;
  std::string bytes;
};

// What `type` types gives one beep, and no more once the output has settled.
void expect_one_beep(PtySession& s, const std::function<void()>& type) {
  int bells = s.bells();
  type();
  ASSERT_SCREEN(s, s.bells() > bells);
  s.settle();
  EXPECT_EQ(s.bells(), bells + 1);
}

// Page 2 of the fixture topic, a scrolling page: there R returns to the
// menu, D scrolls, B backs up, G opens the directory.
void open_scroll_page(TutorRun& run) {
  ASSERT_NO_FATAL_FAILURE(run.open_topic("1", "Page one text."));
  run.s().send(" ");
  ASSERT_TEXT(run.s(), "line 20");
}

bool at_top_of_scroll_page(const PtySession& s) {
  return s.row(0).ends_with("page 2") && s.row(2) == "line 01" && s.row(21) == "line 20";
}

// Types the pieces one after another, each once the tutor has read the one
// before it and `gap` has passed since that one was typed.
void send_in_pieces(PtySession& s, const std::vector<std::string>& pieces,
                    std::chrono::milliseconds gap) {
  for (size_t i = 0; i < pieces.size(); i++) {
    if (i > 0) {
      s.wait_until([] { return false; }, gap);
      ASSERT_TRUE(s.wait_input_read()) << "input never read";
    }
    s.send(pieces[i]);
  }
}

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
    ASSERT_NO_FATAL_FAILURE(expect_one_beep(s, [&] { s.send(stray.bytes); }));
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

// The bytes of a key that come in two reads, 10 ms apart, are one key: the
// tutor waits a little for the rest of what has begun.
TEST(KeyInput, AKeyInTwoReadsIsOneKey) {
  TutorRun run(INTRO_TOPIC);
  ASSERT_NO_FATAL_FAILURE(open_scroll_page(run));
  PtySession& s = run.s();
  ASSERT_NO_FATAL_FAILURE(send_in_pieces(s, {"\x1b[6", "~"}, 10ms));  // PgDn
  ASSERT_SCREEN(s, s.row(21) == "line 21");
  ASSERT_NO_FATAL_FAILURE(send_in_pieces(s, {"\x1b", "[5~"}, 10ms));  // PgUp
  ASSERT_SCREEN(s, s.row(21) == "line 20");
  s.settle();
  EXPECT_EQ(s.bells(), 0) << s.dump();
  EXPECT_TRUE(at_top_of_scroll_page(s)) << s.dump();
}

// 8-bit controls, as one byte or in UTF-8, are read as their 7-bit forms:
// each of these is one key without meaning (a beep) and no letter inside it
// acts; CSI 6 ~ and SS3 A are PgDn and Up.
TEST(StrayInput, EightBitControlsAreTheirSevenBitForms) {
  const Stray strays[] = {
      {"CSI", "\x9bR"},
      {"CSI in UTF-8", "\xc2\x9bR"},
      {"SS3", "\x8fR"},
      {"SS3 in UTF-8", "\xc2\x8fR"},
      {"DCS", "\x90R\x9c"},
      {"DCS in UTF-8", "\xc2\x90R\xc2\x9c"},
      {"OSC to BEL",
       "\x9d"
       "2;Rd\x07"},
      {"OSC in UTF-8, quotes in it",
       "\xc2\x9d"
       "2;\xe2\x80\x9cR\xe2\x80\x9d\xc2\x9c"},
      {"APC", "\x9fGR\x9c"},
      {"PM", "\x9eR\x9c"},
      {"SOS", "\x98R\x9c"},
      {"another 8-bit control", "\xc2\x85"},
  };
  TutorRun run(INTRO_TOPIC);
  ASSERT_NO_FATAL_FAILURE(open_scroll_page(run));
  PtySession& s = run.s();
  for (const Stray& stray : strays) {
    SCOPED_TRACE(stray.what);
    ASSERT_NO_FATAL_FAILURE(expect_one_beep(s, [&] { s.send(stray.bytes); }));
    EXPECT_TRUE(at_top_of_scroll_page(s)) << s.dump();
  }
  s.send(
      "\x9b"
      "6~");
  ASSERT_SCREEN(s, s.row(21) == "line 21");
  s.send(
      "\xc2\x8f"
      "A");
  ASSERT_SCREEN(s, at_top_of_scroll_page(s));
  s.send("r");
  ASSERT_TEXT(s, "E2E MENU");
}

// 5,000 bytes of base64, as a clipboard report brings them; letters that act
// on the page among them.
std::string clipboard_text() {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < 5000; i++) text += alphabet[(i * 7) % alphabet.size()];
  return text;
}

std::vector<std::string> in_pieces(const std::string& bytes, size_t count) {
  std::vector<std::string> pieces;
  size_t size = (bytes.size() + count - 1) / count;
  for (size_t at = 0; at < bytes.size(); at += size) pieces.push_back(bytes.substr(at, size));
  return pieces;
}

// A string the terminal sends is swallowed to its end however long it is, as
// long as its bytes keep coming: one key without meaning, none of its tail.
TEST(StrayInput, ALongStringIsSwallowedToItsEnd) {
  const std::string osc52 = "\x1b]52;c;" + clipboard_text() + "\x07";
  const struct {
    const char* what;
    std::vector<std::string> pieces;
  } cases[] = {
      {"OSC 52 at once", {osc52}},
      {"8-bit OSC 52", {"\x9d" + osc52.substr(2, osc52.size() - 3) + "\x9c"}},
      {"8-bit OSC 52 in UTF-8", {"\xc2\x9d" + osc52.substr(2, osc52.size() - 3) + "\xc2\x9c"}},
      {"OSC 52 in eight pieces 5 ms apart", in_pieces(osc52, 8)},
  };
  TutorRun run(INTRO_TOPIC);
  ASSERT_NO_FATAL_FAILURE(open_scroll_page(run));
  PtySession& s = run.s();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(expect_one_beep(s, [&] { send_in_pieces(s, c.pieces, 5ms); }));
    ASSERT_TRUE(at_top_of_scroll_page(s)) << s.dump();
  }
  s.send("d");
  ASSERT_SCREEN(s, s.row(21) == "line 21");
}

}  // namespace
}  // namespace e2e
