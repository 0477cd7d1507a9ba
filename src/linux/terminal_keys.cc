// Turns the bytes a terminal sends for its keys into the PC's key bytes.
#include "linux/terminal_keys.h"

#include <algorithm>
#include <string_view>

#include "platform/platform.h"

namespace tutor {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BEL = 0x07;
// No key sends more; a longer run after CSI is one key with what follows it.
constexpr size_t LONGEST_SEQUENCE = 32;
// X10 mouse report: ESC [ M and three bytes of button and position.
constexpr size_t X10_MOUSE_LENGTH = 6;

bool is_parameter(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
// After ESC: DCS, SOS, OSC, PM and APC, strings that run up to ST.
bool starts_string(uint8_t b) { return b == 'P' || b == 'X' || b == ']' || b == '^' || b == '_'; }

using Key = TerminalKeys::Key;
constexpr Key NO_MEANING = {{KEY_EXTENDED, SCAN_NONE}, 2};

// PgUp, PgDn, the Up and Down arrows (in both cursor-key modes) and keypad
// Enter as most terminals send them, for where the terminal's description
// does not name them.
struct Standard {
  const char* bytes;
  Key key;
};
constexpr Standard STANDARD[] = {
    {"\x1b[5~", {{KEY_EXTENDED, SCAN_PGUP}, 2}},
    {"\x1b[6~", {{KEY_EXTENDED, SCAN_PGDN}, 2}},
    {"\x1b[A", {{KEY_EXTENDED, SCAN_UP}, 2}},
    {"\x1b[B", {{KEY_EXTENDED, SCAN_DOWN}, 2}},
    {"\x1bOA", {{KEY_EXTENDED, SCAN_UP}, 2}},
    {"\x1bOB", {{KEY_EXTENDED, SCAN_DOWN}, 2}},
    {"\x1bOM", {{0x0D, 0}, 1}},
};

bool is_continuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

void TerminalKeys::decode(std::deque<uint8_t>& keys, bool delay_passed) {
  size_t done = 0;
  Key key{};
  while (done < pending_.size()) {
    if (swallow_ != Swallow::none) {
      done += swallow(done, delay_passed);
      if (swallow_ != Swallow::none) break;  // all of it so far, or ESC waits
      continue;
    }
    size_t length = next_key(done, delay_passed, key);
    if (length == 0) break;
    for (int i = 0; i < key.count; i++) keys.push_back(key.bytes[i]);
    done += length;
  }
  pending_.erase(0, done);
  // Nothing more came in time: what was swallowed is over.
  if (delay_passed) swallow_ = Swallow::none;
}

size_t TerminalKeys::swallow(size_t at, bool delay_passed) {
  size_t i = at;
  for (; i < pending_.size(); i++) {
    uint8_t b = static_cast<uint8_t>(pending_[i]);
    if (swallow_ == Swallow::control) {
      if (is_final(b)) {
        swallow_ = Swallow::none;
        return i + 1 - at;
      }
      if (!is_parameter(b)) break;  // no part of it: the next key
    } else if (b == BEL) {
      swallow_ = Swallow::none;
      return i + 1 - at;
    } else if (b == ESC) {
      if (i + 1 == pending_.size()) {
        if (delay_passed) i++;  // an ST cut short
        return i - at;          // else waits: it may be ST
      }
      if (pending_[i + 1] == '\\') {
        swallow_ = Swallow::none;
        return i + 2 - at;
      }
      break;  // another sequence cuts the string off
    }
    if (++swallowed_ >= STRING_LIMIT) {
      swallow_ = Swallow::none;
      return i + 1 - at;
    }
  }
  if (i < pending_.size()) swallow_ = Swallow::none;
  return i - at;
}

// The bytes of one character from `at`: a UTF-8 character whole, or as much
// of a broken one as stands there; 0 where it may go on.
size_t TerminalKeys::character_length(size_t at, bool delay_passed) const {
  uint8_t lead = static_cast<uint8_t>(pending_[at]);
  size_t expected = 1;
  if (utf8_ && lead >= 0xC2 && lead <= 0xDF) expected = 2;
  if (utf8_ && lead >= 0xE0 && lead <= 0xEF) expected = 3;
  if (utf8_ && lead >= 0xF0 && lead <= 0xF4) expected = 4;
  size_t length = 1;
  while (length < expected) {
    if (at + length == pending_.size()) return delay_passed ? length : 0;
    if (!is_continuation(static_cast<uint8_t>(pending_[at + length]))) break;
    length++;
  }
  return length;
}

size_t TerminalKeys::next_key(size_t at, bool delay_passed, Key& key) {
  std::string_view p = std::string_view(pending_).substr(at);
  uint8_t first = static_cast<uint8_t>(p[0]);
  if (first != ESC) {
    key = first == 0      ? NO_MEANING         // Ctrl-@ is no extended key
          : first == 0x7F ? Key{{0x08, 0}, 1}  // Backspace as the PC gives it
          : first < 0x80  ? Key{{first, 0}, 1}
                          : NO_MEANING;
    return first < 0x80 ? 1 : character_length(at, delay_passed);
  }

  // The terminal's own sequences, the longest that matches; a longer one
  // that what came begins is waited for.
  size_t matched = 0;
  bool may_grow = false;
  for (const Sequence& s : sequences_) {
    if (s.bytes.size() <= p.size()) {
      if (s.bytes.size() > matched && p.compare(0, s.bytes.size(), s.bytes) == 0) {
        matched = s.bytes.size();
        key = s.key;
      }
    } else if (s.bytes.compare(0, p.size(), p) == 0) {
      may_grow = true;
    }
  }
  if (may_grow && !delay_passed) return 0;
  if (matched > 0) return matched;

  if (p.size() == 1) {
    if (!delay_passed) return 0;
    key = {{ESC, 0}, 1};  // Escape alone
    return 1;
  }
  key = NO_MEANING;
  uint8_t second = static_cast<uint8_t>(p[1]);
  size_t length = 0;
  if (second == '[' && p.size() > 2 && p[2] == 'M') {
    // X10 mouse report: its three bytes may be any, letters among them.
    if (p.size() < X10_MOUSE_LENGTH && !delay_passed) return 0;
    return std::min(p.size(), X10_MOUSE_LENGTH);
  } else if (second == '[') {
    // CSI: parameter and intermediate bytes, then one final byte.
    size_t i = 2;
    while (i < p.size() && i < LONGEST_SEQUENCE && is_parameter(static_cast<uint8_t>(p[i]))) i++;
    if (i == LONGEST_SEQUENCE) {
      swallow_ = Swallow::control;
      swallowed_ = i;
      return i;
    }
    if (i == p.size() && !delay_passed) return 0;
    length = i < p.size() && is_final(static_cast<uint8_t>(p[i])) ? i + 1 : i;
  } else if (starts_string(second)) {
    swallow_ = Swallow::string;
    swallowed_ = 0;
    return 2;
  } else if (second == 'O') {
    // SS3: one more byte.
    if (p.size() == 2 && !delay_passed) return 0;
    length = p.size() == 2 ? 2 : 3;
  } else {
    // Alt with a key.
    size_t character = character_length(at + 1, delay_passed);
    if (character == 0) return 0;
    return 1 + character;
  }
  for (const Standard& s : STANDARD)
    if (p.compare(0, length, s.bytes) == 0) key = s.key;
  return length;
}

}  // namespace tutor
