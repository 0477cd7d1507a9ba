// The size notice: its words folded to a width, the interrupt key named, fewer words where rows are
// few.
#include "screen/notice.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tutor {
namespace {

// Checks the notice's three functions by exact result, so a change of wording or of a break shows
// up as a failure. Folding and the whole notice run from tables: each row of a table is a case
// struct, handed to one parameterized test body and listed under its own name. The key names are
// few enough for a plain loop. The notice cases pass through fold_words as well, so a fault in
// folding can fail both suites.
struct FoldCase {
  // Becomes the end of the test's name, so it must be unique in its suite and hold only letters,
  // digits and underscores.
  const char* name;
  const char* text;
  int width;
  std::vector<std::string> lines;
};

class Fold : public testing::TestWithParam<FoldCase> {};

TEST_P(Fold, BreaksAtBlanksWithinTheWidth) {
  EXPECT_EQ(fold_words(GetParam().text, GetParam().width), GetParam().lines);
}

// Two cases sit exactly on the limit: "press Q to quit." is 16 characters at width 16, and "press
// Q to" is 10 at width 10, its doubled blank giving no empty word. In "box x" nothing follows the
// "x", so it is not joined to "box".
INSTANTIATE_TEST_SUITE_P(
    Texts, Fold,
    testing::Values(FoldCase{"fits", "press Q to quit.", 16, {"press Q to quit."}},
                    FoldCase{"at_blanks", "press Q  to quit.", 10, {"press Q to", "quit."}},
                    // "has 80" would fit; the size goes whole to the next line.
                    FoldCase{"size_whole", "it has 80 x 24 now", 9, {"it has", "80 x 24", "now"}},
                    FoldCase{"long_word", "a abcdefghij b", 4, {"a", "abcd", "efgh", "ij b"}},
                    FoldCase{"trailing_x", "box x", 3, {"box", "x"}}),
    [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

// The interrupt key as a person types it.
TEST(KeyName, NamesTheKeyAsItIsTyped) {
  // Both ends of the control range are here, 0x00 and 0x1F (0x1F + 0x40 is "_"), along with a
  // negative key and a byte above 0x7F.
  const std::pair<int, const char*> cases[] = {{-1, ""},
                                               {0x03, "Ctrl-C"},
                                               {0x00, "Ctrl-@"},
                                               {0x1F, "Ctrl-_"},
                                               {0x7F, "Delete"},
                                               {'x', "x"},
                                               {0xE9, "the key that sends 0xE9"}};
  // key_name returns a std::string, so this compares text and not pointers; the key is printed on
  // failure to tell the cases apart.
  for (const auto& [key, name] : cases) EXPECT_EQ(key_name(key), name) << key;
}

struct NoticeCase {
  const char* name;
  int rows;
  int cols;
  bool too_small;
  // The key's name as key_name words it, not its byte; empty for none.
  const char* key;
  std::vector<std::string> lines;
};

class SizeNotice : public testing::TestWithParam<NoticeCase> {};

TEST_P(SizeNotice, SaysWhatIsNeededAndWhatIsThere) {
  const NoticeCase& c = GetParam();
  EXPECT_EQ(size_notice(c.rows, c.cols, c.too_small, c.key), c.lines);
}

// In "narrow" the second sentence breaks after 31 characters: "40 x 20)" would bring it to 40,
// over the 39 allowed, though "40 x" alone would fit. In "few_rows" the full text folds to 2 + 2 +
// 1 lines.
INSTANTIATE_TEST_SUITE_P(
    Terminals, SizeNotice,
    testing::Values(NoticeCase{"short_80_24",
                               24,
                               80,
                               false,
                               "Ctrl-C",
                               {"This screen needs a terminal of 80 x 25 characters.",
                                "Please enlarge this one (it has 80 x 24) or press Q to quit.",
                                "The interrupt key, Ctrl-C, quits too."}},
                    // Folded to 39 columns, the last left alone, the size whole; no key, said so.
                    NoticeCase{"narrow",
                               20,
                               40,
                               true,
                               "",
                               {"The tutorial needs a terminal of at", "least 80 x 24 characters.",
                                "Please enlarge this one (it has", "40 x 20) or press Q to quit.",
                                "This terminal has no interrupt key."}},
                    // Five lines would not fit four rows: the short form.
                    NoticeCase{"few_rows",
                               4,
                               40,
                               true,
                               "Ctrl-C",
                               {"Needs 80 x 24, has 40 x 4: enlarge it,", "or press Q to quit."}}),
    [](const testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tutor
