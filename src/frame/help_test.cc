// Tests of the help screens: each fits the screen whole, and any key leaves it.
#include "frame/help.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "content/compile_text.h"
#include "content/content.h"
#include "testing/fake_session.h"

namespace tutor {
namespace {

// At namespace scope because the hook's lambda captures nothing and so could not count in a local
// variable of the test.
int dropped = 0;

TEST(HelpScreen, EachFitsTheScreenWithNothingDropped) {
  for (HelpPlace place : {HelpPlace::menu, HelpPlace::page, HelpPlace::directory}) {
    SCOPED_TRACE(static_cast<int>(place));
    FakeSession s;
    dropped = 0;
    // Set just before the compile and cleared right after it, so that the count covers this one
    // screen.
    compile_hook = [](CompileEvent event, int) {
      if (event == EVENT_UNKNOWN_CODE || event == EVENT_CHAR_DROPPED || event == EVENT_BYTE_REFUSED)
        dropped++;
    };
    uint8_t* image = compile_image_text(help_markup(place));
    compile_hook = nullptr;
    EXPECT_EQ(dropped, 0) << "a code or a character of the markup was dropped";

    // Each line as it shows: colour codes, written {C0}..{C3}, take no column.
    std::istringstream lines(dump_image(image));
    // The stream holds its own copy of the dump, so the image can go before the lines are read.
    std::free(image);
    int count = 0;
    for (std::string line; std::getline(lines, line); count++) {
      std::string shown;
      for (size_t i = 0; i < line.size(); i++) {
        // Jumps to the closing brace, and the loop's step passes it: "{C3}Q{C0}" counts as one
        // column.
        if (line[i] == '{')
          i = line.find('}', i);
        else
          shown += line[i];
      }
      EXPECT_LE(shown.size(), 79u) << "line " << count << ": " << shown;
    }
    EXPECT_EQ(count, 25);
  }
}

TEST(HelpScreen, AnyKeyLeavesItAndAnExtendedKeyIsReadWhole) {
  for (const std::string& key :
       {std::string("x"), std::string("\r"), std::string("\x1b"), std::string("\0\x3b", 2)}) {
    FakeSession s;
    s.fake.add_keys(key);
    s.fake.add_keys("k");
    show_help(HelpPlace::page);
    // Only the k may be left. An F1 read by half would leave its second byte as well.
    EXPECT_EQ(s.fake.keys_left(), 1u);
    EXPECT_EQ(s.fake.bells, 0);
    EXPECT_NE(s.fake.row(0).find("Keys of a page"), std::string::npos);
    EXPECT_TRUE(s.fake.video_memory().display_enabled);
  }
}

}  // namespace
}  // namespace tutor
