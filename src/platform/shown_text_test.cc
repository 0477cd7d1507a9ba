// Outside text made safe to show: what is written visibly, what is kept, where it is cut.
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tutor {
namespace {

TEST(ShownText, WritesControlsAndBrokenUtf8VisiblyAndKeepsTheRest) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"a\nb", "a<0x0a>b"},
      {"\x1b]2;title\x07", "<0x1b>]2;title<0x07>"},
      {"\x1b[2J", "<0x1b>[2J"},
      {"del\x7f", "del<0x7f>"},
      {std::string("nul\0x", 5), "nul<0x00>x"},
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\x84", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\x84"},
      {"\xc2\x9b"
       "2J",
       "<0xc2><0x9b>2J"},  // a C1 CSI in UTF-8
      {"\x9b"
       "2J",
       "<0x9b>2J"},                            // an 8-bit CSI
      {"cut\xe2\x80", "cut<0xe2><0x80>"},      // a character left unfinished
      {"\xc0\xaf", "<0xc0><0xaf>"},            // an overlong slash
      {"\xed\xa0\x80", "<0xed><0xa0><0x80>"},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(shown_text(c.in), c.want) << c.in;
}

TEST(ShownText, CutsAtTheLimitOnACharactersStartWithAnEllipsis) {
  EXPECT_EQ(shown_text(std::string(200, 'x')), std::string(200, 'x'));
  EXPECT_EQ(shown_text(std::string(201, 'x')), std::string(200, 'x') + "…");
  EXPECT_EQ(shown_text("abcd\x1b", 6), "abcd…");                  // <0x1b> would pass the limit
  EXPECT_EQ(shown_text("ab\xc3\xa9\xc3\xa9", 5), "ab\xc3\xa9…");  // not inside a character
  EXPECT_EQ(shown_text(std::string(300, '\n')).size(), 198 + std::string("…").size());
}

}  // namespace
}  // namespace tutor
