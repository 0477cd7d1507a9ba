// Window scrolls of the video memory: the rows and columns that move, the cells that come in.
#include "platform/video_memory.h"

#include <gtest/gtest.h>

#include <string>

namespace tutor {
namespace {

// Rows 0 to 5, columns 0 to 7 of the memory, one string a row.
std::string corner(const VideoMemory& m) {
  std::string s;
  for (int r = 0; r < 6; r++) {
    for (int c = 0; c < 8; c++) s += static_cast<char>(m.char_at(r, c));
    s += '|';
  }
  return s;
}

TEST(ScrollWindow, MovesTheWindowsCellsAndBlanksThoseThatComeIn) {
  struct Case {
    const char* name;
    bool up;
    int lines, top, left, bottom, right;
    const char* want;
  };
  // Before each scroll, row r holds the letters from 'a' + r on.
  const Case cases[] = {
      {"whole rows up by two", true, 2, 1, 0, 4, SCREEN_COLS - 1,
       "abcdefgh|defghijk|efghijkl|        |        |fghijklm|"},
      {"whole rows down by one", false, 1, 0, 0, 3, SCREEN_COLS - 1,
       "        |abcdefgh|bcdefghi|cdefghij|efghijkl|fghijklm|"},
      {"columns 2 to 5 up by one", true, 1, 1, 2, 3, 5,
       "abcdefgh|bcefghhi|cdfghiij|de    jk|efghijkl|fghijklm|"},
      {"columns 0 to 3 down by two", false, 2, 2, 0, 5, 3,
       "abcdefgh|bcdefghi|    ghij|    hijk|cdefijkl|defgjklm|"},
      {"lines 0: the window cleared", true, 0, 4, 6, 5, 7,
       "abcdefgh|bcdefghi|cdefghij|defghijk|efghij  |fghijk  |"},
  };
  for (const Case& c : cases) {
    VideoMemory m;
    for (int r = 0; r < SCREEN_ROWS; r++)
      for (int col = 0; col < SCREEN_COLS; col++)
        m.store_cell(r * ROW_BYTES + col * 2, static_cast<uint8_t>('a' + (r + col) % 26), 0x07);
    m.scroll_window(c.up, c.lines, c.top, c.left, c.bottom, c.right, 0x1F);
    EXPECT_EQ(corner(m), c.want) << c.name;
    int blank_row = c.up ? c.bottom : c.top;
    EXPECT_EQ(m.attr_at(blank_row, c.left), 0x1F) << c.name;
    EXPECT_EQ(m.attr_at(blank_row, c.right), 0x1F) << c.name;
    if (c.right + 1 < SCREEN_COLS) {
      EXPECT_EQ(m.attr_at(blank_row, c.right + 1), 0x07) << c.name;
    }
  }
}

}  // namespace
}  // namespace tutor
