// The web page's terminal as data, held against the terminfo description of xterm-256color.
#include "web/xterm_caps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "screen/setup.h"

// Last: its macros (bell, lines) would rename what the headers above declare.
#include <term.h>
#undef lines

namespace tutor {
namespace {

class XtermCaps : public testing::Test {
 protected:
  // Runs once before the tests of the suite: setupterm() loads the description into curses' global
  // state, which the tigetstr(), tigetflag() and tigetnum() calls below read. With the error
  // pointer given, a missing description comes back as a failed result instead of ending the
  // process.
  static void SetUpTestSuite() {
    int error = 0;
    ASSERT_EQ(setupterm("xterm-256color", fileno(stdout), &error), 0)
        << "no terminfo description of xterm-256color";
  }
  // tigetstr() answers null for a string the terminal lacks and -1 for a name that is no string
  // capability; both become an empty string here.
  static std::string terminfo(const char* name) {
    const char* s = tigetstr(name);
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
    return s;
  }
};

// Every string the drawing uses is the description's (ich1 made of ich).
TEST_F(XtermCaps, StringsAreTheDescriptions) {
  TerminalCaps caps = xterm_caps();
  // Goes through every slot of the table, so a string that only one side has fails as well as one
  // that differs.
  for (size_t i = 0; i < caps.strings.size(); i++) {
    const char* name = cap_name(static_cast<Cap>(i));
    // The expected ich1 is ich with a count of 1, ESC [ 1 @, as xterm_caps() fills it in.
    std::string expected = std::strcmp(name, "ich1") == 0
                               ? std::string(tiparm(terminfo("ich").c_str(), 1))
                               : terminfo(name);
    const char* ours = caps.strings[i];
    // A null slot counts as empty, to match what terminfo() gives for an absent string.
    EXPECT_EQ(ours != nullptr ? std::string(ours) : "", expected) << name;
  }
  EXPECT_EQ(caps.bce, tigetflag("bce") > 0);
  // tigetflag() gives 1 for a set flag and 0 or -1 otherwise, hence the comparisons with 0. The
  // trap needs am without xenl.
  EXPECT_EQ(caps.auto_margin_trap, tigetflag("am") > 0 && tigetflag("xenl") <= 0);
  EXPECT_EQ(caps.colors, tigetnum("colors"));

  XtermParams params;
  DrawCaps draw = draw_caps_for(caps, params, ColorMode::sixteen, true, false);
  // In the cursor style sequence 1 is a blinking block and 3 a blinking underline.
  EXPECT_EQ(draw.cursor_block, tiparm(terminfo("Ss").c_str(), 1));
  EXPECT_EQ(draw.cursor_underline, tiparm(terminfo("Ss").c_str(), 3));
}

// The parameterised strings come out as terminfo fills them in.
TEST_F(XtermCaps, ParametersAreFilledInAsTerminfoDoes) {
  struct Case {
    CapParams::Kind kind;
    const char* name;
    int a;
    int b;
  };
  // The values stand at the edges: the first and last cell of the screen, and the colours 7, 8, 15
  // and 16, where the form of the sequence changes. Kinds with one parameter carry a 0 for b,
  // which their strings do not use.
  const Case cases[] = {
      {CapParams::CUP, "cup", 0, 0},       {CapParams::CUP, "cup", 24, 79},
      {CapParams::CUP, "cup", 9, 10},      {CapParams::CUF, "cuf", 1, 0},
      {CapParams::CUF, "cuf", 79, 0},      {CapParams::CSR, "csr", 2, 21},
      {CapParams::CSR, "csr", 0, 24},      {CapParams::SETAF, "setaf", 0, 0},
      {CapParams::SETAF, "setaf", 7, 0},   {CapParams::SETAF, "setaf", 8, 0},
      {CapParams::SETAF, "setaf", 15, 0},  {CapParams::SETAF, "setaf", 16, 0},
      {CapParams::SETAB, "setab", 0, 0},   {CapParams::SETAB, "setab", 9, 0},
      {CapParams::SETAB, "setab", 200, 0}, {CapParams::REP, "rep", 'x', 2},
      {CapParams::REP, "rep", '-', 80},
  };
  XtermParams params;
  for (const Case& c : cases) {
    std::string cap = terminfo(c.name);
    // Without this stop, a name the description lacks would be compared as an empty string.
    ASSERT_FALSE(cap.empty()) << c.name;
    std::string expected = tiparm(cap.c_str(), c.a, c.b);
    EXPECT_EQ(params.expand(c.kind, c.a, c.b), expected) << c.name << " " << c.a << " " << c.b;
  }
}

// The keys the decoder knows are the description's, with their meanings.
TEST_F(XtermCaps, KeysAreTheDescriptions) {
  struct Named {
    const char* name;
    TerminalKeys::Key key;
  };
  // Enter is the single byte 0x0D; the others are KEY_EXTENDED and a scan code. Left, Delete, F12
  // and F24 are expected with SCAN_NONE: their sequences have to be known even though they carry
  // no scan code of their own.
  const Named named[] = {
      {"kpp", {{KEY_EXTENDED, SCAN_PGUP}, 2}},   {"knp", {{KEY_EXTENDED, SCAN_PGDN}, 2}},
      {"kcuu1", {{KEY_EXTENDED, SCAN_UP}, 2}},   {"kcud1", {{KEY_EXTENDED, SCAN_DOWN}, 2}},
      {"khome", {{KEY_EXTENDED, SCAN_HOME}, 2}}, {"kend", {{KEY_EXTENDED, SCAN_END}, 2}},
      {"kf1", {{KEY_EXTENDED, SCAN_F1}, 2}},     {"kent", {{0x0D, 0}, 1}},
      {"kcub1", {{KEY_EXTENDED, SCAN_NONE}, 2}}, {"kdch1", {{KEY_EXTENDED, SCAN_NONE}, 2}},
      {"kf12", {{KEY_EXTENDED, SCAN_NONE}, 2}},  {"kf24", {{KEY_EXTENDED, SCAN_NONE}, 2}},
  };
  std::vector<TerminalKeys::Sequence> sequences = xterm_key_sequences();
  for (const Named& n : named) {
    std::string bytes = terminfo(n.name);
    // Looked up by the description's bytes, so a wrong string in XTERM_KEYS shows up as a key not
    // found.
    auto found = std::find_if(sequences.begin(), sequences.end(),
                              [&](const TerminalKeys::Sequence& s) { return s.bytes == bytes; });
    // Has to stop the test here, since found is dereferenced below.
    ASSERT_NE(found, sequences.end()) << n.name;
    EXPECT_EQ(found->key.count, n.key.count) << n.name;
    EXPECT_EQ(found->key.bytes[0], n.key.bytes[0]) << n.name;
    // A key of one byte has no second byte to compare.
    if (n.key.count == 2) {
      EXPECT_EQ(found->key.bytes[1], n.key.bytes[1]) << n.name;
    }
  }
  // And kf1 to kf24 are all there.
  for (int i = 1; i <= 24; i++) {
    // Only the presence of the sequence is checked here, not the key it stands for.
    std::string bytes = terminfo(("kf" + std::to_string(i)).c_str());
    EXPECT_TRUE(std::any_of(sequences.begin(), sequences.end(),
                            [&](const TerminalKeys::Sequence& s) { return s.bytes == bytes; }))
        << "kf" << i;
  }
}

}  // namespace
}  // namespace tutor
