// The keys held for reading: fifteen at most, an extended key counted once, Q found past a point.
#include "screen/held_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace tutor {
namespace {

using Bytes = std::vector<uint8_t>;

// `plain` keys 'a', 'b', ... and then `tail`.
HeldKeys holding(int plain, const Bytes& tail = {}) {
  HeldKeys keys;
  for (int i = 0; i < plain; i++) keys.bytes().push_back(static_cast<uint8_t>('a' + i));
  keys.bytes().insert(keys.bytes().end(), tail.begin(), tail.end());
  return keys;
}

const Bytes PGDN = {KEY_EXTENDED, SCAN_PGDN};  // its scan code is the byte of 'Q'

TEST(HeldKeys, HoldFifteenKeysAnExtendedOneCountedOnce) {
  struct Case {
    const char* name;
    int plain;
    Bytes tail;
    size_t room;
    size_t bytes_after_drop;  // what drop_past_held keeps
  };
  const Case cases[] = {
      {"none", 0, {}, 15, 0},
      {"fourteen", 14, {}, 1, 14},
      {"fifteen", 15, {}, 0, 15},
      {"twenty, five past the buffer", 20, {}, 0, 15},
      {"an extended key the fifteenth", 14, PGDN, 0, 16},
      {"a key past an extended fifteenth", 14, Bytes{KEY_EXTENDED, SCAN_PGDN, 'z'}, 0, 16},
      {"extended keys alone", 0, Bytes{KEY_EXTENDED, SCAN_UP, KEY_EXTENDED, SCAN_DOWN}, 13, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldKeys keys = holding(c.plain, c.tail);
    EXPECT_EQ(keys.room(), c.room);
    keys.drop_past_held();
    EXPECT_EQ(keys.size(), c.bytes_after_drop);
    // What stays is the start, in order.
    HeldKeys whole = holding(c.plain, c.tail);
    for (size_t i = 0; i < keys.size(); i++) EXPECT_EQ(keys.pop(), whole.pop()) << i;
  }
}

TEST(HeldKeys, QuitTypedLooksPastAPointAndNotAtScanCodes) {
  struct Case {
    const char* name;
    Bytes bytes;
    size_t first;
    bool quit;
  };
  const Case cases[] = {
      {"Q", {'x', 'Q'}, 0, true},
      {"q", {'q'}, 0, true},
      {"Q before the point", {'Q', 'x'}, 1, false},
      {"PgDn's scan code", PGDN, 0, false},
      {"Q after PgDn", {KEY_EXTENDED, SCAN_PGDN, 'Q'}, 0, true},
      {"none", {'x', 'y'}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldKeys keys = holding(0, c.bytes);
    EXPECT_EQ(keys.quit_typed(c.first), c.quit);
  }
}

}  // namespace
}  // namespace tutor
