// Tests of the keyboard readers: the command of each key, and a special key read whole.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fake_session.h"

namespace tutor {
namespace {

TEST(ReadCommand, KeyTable) {
  FakeSession s;
  struct Case {
    std::string keys;
    CommandCode command;
  } cases[] = {
      {"\x13", CMD_PAUSE},
      {"\x11", CMD_RESUME},
      {"q", CMD_QUIT},
      {"Q", CMD_QUIT},
      {"r", CMD_RETURN},
      {" ", CMD_NEXT_PAGE},
      {"b", CMD_BACK_UP},
      {"g", CMD_GO_TO_PAGE},
      {"p", CMD_PRINT},
      {"u", CMD_SCROLL_UP},
      {"D", CMD_SCROLL_DOWN},
      {"1", CMD_TOPIC_1},
      {"4", CMD_TOPIC_4},
      {"h", CMD_ORDER},
      {"\r", CMD_ENTER},
      {"x", CMD_NONE},
      {"\n", CMD_NONE},
      {"\x1b", CMD_NONE},
      {"?", CMD_HELP},
      {"/", CMD_NONE},  // ? without Shift
      {std::string("\0\x49", 2), CMD_SCROLL_UP},
      {std::string("\0\x51", 2), CMD_SCROLL_DOWN},
      {std::string("\0\x48", 2), CMD_SCROLL_UP},    // the Up arrow
      {std::string("\0\x50", 2), CMD_SCROLL_DOWN},  // the Down arrow
      {std::string("\0\x4b", 2), CMD_NONE},         // the Left arrow
      {std::string("\0\x47", 2), CMD_SCROLL_HOME},  // Home
      {std::string("\0\x4f", 2), CMD_SCROLL_END},   // End
      {std::string("\0\x3b", 2), CMD_HELP},         // F1
      {std::string("\0\x3c", 2), CMD_NONE},         // F2
      {std::string("\0\x7f", 2), CMD_NONE},
      {"\xd1", CMD_QUIT},  // a byte above 127 is reduced to its low 7 bits
  };
  for (const Case& c : cases) {
    s.fake.add_keys(c.keys);
    EXPECT_EQ(read_command(), c.command) << "keys " << c.keys;
    EXPECT_EQ(s.fake.keys_left(), 0u) << "an extended key is read whole";
  }
}

TEST(ReadCommand, PlainKeyDropsTheSecondByteOfAnExtendedKey) {
  FakeSession s;
  s.fake.add_extended(SCAN_PGDN);
  s.fake.add_keys("7");
  EXPECT_EQ(read_plain_key(), 0);
  EXPECT_EQ(read_plain_key(), '7');
}

}  // namespace
}  // namespace tutor
