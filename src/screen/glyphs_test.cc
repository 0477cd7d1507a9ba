// The renditions of PC attributes on each kind of terminal, direct colour among them.
#include "screen/glyphs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tutor {
namespace {

// The PC's palette, by colour number, as the learner saw it.
constexpr int PC_PALETTE[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

TEST(DirectColour, EachForegroundAndBackgroundIsThePcsOwnRgb) {
  for (int fg = 0; fg < 16; fg++) {
    for (int bg = 0; bg < 8; bg++) {
      auto attr = static_cast<uint8_t>(bg << 4 | fg);
      Rendition r = rendition_for(attr, ColorMode::direct, true);
      EXPECT_EQ(r.fg, PC_PALETTE[fg]) << "attribute " << int{attr};
      EXPECT_EQ(r.bg, PC_PALETTE[bg]) << "attribute " << int{attr};
      EXPECT_FALSE(r.bold || r.reverse) << "attribute " << int{attr};
    }
  }
  // The blink bit takes nothing from the background.
  EXPECT_EQ(rendition_for(0x9E, ColorMode::direct, true).bg, PC_PALETTE[1]);
}

struct PackingCase {
  const char* name;
  RgbBits bits;
  int pc_color;
  int number;
};

class DirectPacking : public testing::TestWithParam<PackingCase> {};

TEST_P(DirectPacking, FillsTheBitsTheTerminalGives) {
  EXPECT_EQ(direct_color(GetParam().pc_color, GetParam().bits), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DirectPacking,
    testing::Values(PackingCase{"white_888", {8, 8, 8}, 15, 0xFFFFFF},
                    PackingCase{"brown_888", {8, 8, 8}, 6, 0xAA5500},
                    // 0x55 of 0xFF is 10 of 31 and 21 of 63; 0xFF is all ones.
                    PackingCase{"light_green_565", {5, 6, 5}, 10, 10 << 11 | 63 << 5 | 10},
                    PackingCase{"light_red_565", {5, 6, 5}, 12, 31 << 11 | 21 << 5 | 10},
                    PackingCase{"cyan_332", {3, 3, 2}, 3, 0 << 5 | 5 << 2 | 2}),
    [](const testing::TestParamInfo<PackingCase>& info) { return std::string(info.param.name); });

// Palette terminals: with sixteen colours a bright colour is a colour of its
// own; with eight, bold brightens.
TEST(PaletteColour, BrightIsAColourWithSixteenAndBoldWithEight) {
  Rendition sixteen = rendition_for(0x1E, ColorMode::sixteen, true);
  EXPECT_EQ(sixteen, (Rendition{11, 4, false, false}));
  Rendition eight = rendition_for(0x1E, ColorMode::eight, true);
  EXPECT_EQ(eight, (Rendition{3, 4, true, false}));
  Rendition pc_order = rendition_for(0x1E, ColorMode::eight, false);
  EXPECT_EQ(pc_order, (Rendition{6, 1, true, false}));
}

}  // namespace
}  // namespace tutor
