// The choices made of a terminal's capabilities and size: colours, the drawing's strings, the bytes
// that give it back, where the screen stands.
#include "screen/setup.h"

#include <gtest/gtest.h>

#include <string>

namespace tutor {
namespace {

// Each parameterised string written out as its kind and numbers.
class NamedParams : public CapParams {
 public:
  std::string expand(Kind kind, int a, int b) const override {
    const char* names[] = {"cup", "cuf", "csr", "setaf", "setab", "rep", "sync", "style"};
    return std::string("<") + names[kind] + " " + std::to_string(a) + " " + std::to_string(b) + ">";
  }
};

TerminalCaps colour_caps(int colors) {
  TerminalCaps caps;
  caps[Cap::setaf] = "F";
  caps[Cap::setab] = "B";
  caps.colors = colors;
  return caps;
}

TEST(ColorModeFor, TakesWhatTheTerminalCanShow) {
  EXPECT_EQ(color_mode_for(colour_caps(256), false), ColorMode::sixteen);
  EXPECT_EQ(color_mode_for(colour_caps(16), false), ColorMode::sixteen);
  EXPECT_EQ(color_mode_for(colour_caps(8), false), ColorMode::eight);
  EXPECT_EQ(color_mode_for(colour_caps(7), false), ColorMode::monochrome);
  EXPECT_EQ(color_mode_for(colour_caps(256), true), ColorMode::monochrome);
  TerminalCaps direct = colour_caps(1 << 24);
  direct.direct_color = true;
  EXPECT_EQ(color_mode_for(direct, false), ColorMode::direct);
  EXPECT_EQ(color_mode_for(direct, true), ColorMode::monochrome);
  TerminalCaps no_background = colour_caps(256);
  no_background[Cap::setab] = nullptr;
  EXPECT_EQ(color_mode_for(no_background, false), ColorMode::monochrome);
}

TEST(DrawCapsFor, StringsWithoutPaddingAndTheParameterisedThroughTheParams) {
  NamedParams params;
  TerminalCaps caps = colour_caps(256);
  caps[Cap::el] = "\x1b[K$<3>";
  caps[Cap::Ss] = "S";
  caps[Cap::sync] = "Y";
  caps[Cap::rep] = "R";
  DrawCaps d = draw_caps_for(caps, params, ColorMode::sixteen, true, true);
  EXPECT_EQ(d.el, "\x1b[K");
  EXPECT_EQ(d.clear, "");
  EXPECT_EQ(d.sync_begin, "<sync 1 0>");
  EXPECT_EQ(d.sync_end, "<sync 0 0>");
  EXPECT_EQ(d.cursor_block, "<style 1 0>");
  EXPECT_EQ(d.cursor_underline, "<style 3 0>");
  EXPECT_TRUE(d.has_rep);
  EXPECT_EQ(d.rep_least, std::string("<rep 120 2>").size());
  EXPECT_FALSE(d.has_csr);
  EXPECT_TRUE(d.lf_returns);
  EXPECT_EQ(d.params, &params);
  EXPECT_EQ(d.renditions[0x1E].fg, 11);  // yellow on blue, by ANSI numbers
  EXPECT_EQ(d.renditions[0x1E].bg, 4);
  EXPECT_EQ(d.glyphs[0x18], "\u2191");

  // Without them: no shapes, no synchronized update; ASCII glyphs, no colours.
  caps[Cap::Ss] = caps[Cap::sync] = nullptr;
  d = draw_caps_for(caps, params, ColorMode::monochrome, false, false);
  EXPECT_EQ(d.sync_begin + d.sync_end + d.cursor_block + d.cursor_underline, "");
  EXPECT_EQ(d.renditions[0x1E].fg, -1);
  EXPECT_EQ(d.glyphs[0x18], "^");
  EXPECT_FALSE(d.lf_returns);
}

TEST(GiveBackBytes, UndoWhatTheTutorialSet) {
  NamedParams params;
  TerminalCaps caps;
  caps[Cap::sgr0] = "0$<2>";
  caps[Cap::csr] = "C";
  caps[Cap::clear] = "L";
  caps[Cap::cnorm] = "N";
  caps[Cap::Ss] = "S";
  caps[Cap::rmkx] = "K";
  caps[Cap::smcup] = "A";
  caps[Cap::rmcup] = "a";
  // The cursor's own shape by Ss 0 where there is no Se; no clear on the
  // alternate screen.
  EXPECT_EQ(give_back_bytes(caps, params, 30), "0<csr 0 29>N<style 0 0>Ka");
  caps[Cap::Se] = "E";
  caps[Cap::smcup] = caps[Cap::rmcup] = nullptr;
  EXPECT_EQ(give_back_bytes(caps, params, 24), "0<csr 0 23>LNEK");
  // No region to put back: none set, or no size known.
  EXPECT_EQ(give_back_bytes(caps, params, 0), "0LNEK");
  caps[Cap::csr] = nullptr;
  EXPECT_EQ(give_back_bytes(caps, params, 24), "0LNEK");
}

TEST(PlaceScreen, CentredOrAtTheTopOfAShortTerminal) {
  struct Case {
    int rows, cols;
    Placement place;
  };
  const Case cases[] = {
      {25, 80, {false, 0, 0}},   {24, 80, {false, 0, 0}},   {26, 81, {false, 0, 0}},
      {30, 100, {false, 2, 10}}, {24, 120, {false, 0, 20}}, {23, 80, {true, 0, 0}},
      {25, 79, {true, 0, 0}},    {50, 60, {true, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(place_screen(c.rows, c.cols), c.place) << c.rows << " x " << c.cols;
}

}  // namespace
}  // namespace tutor
