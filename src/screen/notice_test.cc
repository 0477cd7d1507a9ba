// A notice's words folded to a width: at blanks, with sizes whole and long words cut.
#include "screen/notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tutor {
namespace {

struct FoldCase {
  const char* name;
  const char* text;
  int width;
  std::vector<std::string> lines;
};

class Fold : public testing::TestWithParam<FoldCase> {};

TEST_P(Fold, BreaksAtBlanksWithinTheWidth) {
  EXPECT_EQ(fold_words(GetParam().text, GetParam().width), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Fold,
    testing::Values(FoldCase{"fits", "press Q to quit.", 16, {"press Q to quit."}},
                    FoldCase{"at_blanks", "press Q  to quit.", 10, {"press Q to", "quit."}},
                    // "has 80" would fit; the size goes whole to the next line.
                    FoldCase{"size_whole", "it has 80 x 24 now", 9, {"it has", "80 x 24", "now"}},
                    FoldCase{"long_word", "a abcdefghij b", 4, {"a", "abcd", "efgh", "ij b"}},
                    FoldCase{"trailing_x", "box x", 3, {"box", "x"}}),
    [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tutor
