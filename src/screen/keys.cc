// Turns the bytes a terminal sends for its keys into the PC's key bytes.
#include "screen/keys.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace tutor {

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BEL = 0x07;
// The 8-bit controls; in UTF-8 they come as 0xC2 and the byte.
constexpr uint8_t C1_ST = 0x9C;
constexpr uint8_t UTF8_C1_LEAD = 0xC2;
bool is_c1(uint8_t b) { return b >= 0x80 && b <= 0x9F; }
// No key sends more; a longer run after CSI is one key with what follows it.
constexpr size_t LONGEST_PARAMETERS = 30;
// X10 mouse report after CSI: M and three bytes of button and position.
constexpr size_t X10_MOUSE_REPORT = 4;

bool is_parameter(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
// After ESC: CSI, SS3, and DCS, SOS, OSC, PM and APC, strings that run up to ST.
bool is_introducer(uint8_t b) {
  return b == '[' || b == 'O' || b == 'P' || b == 'X' || b == ']' || b == '^' || b == '_';
}

using Key = TerminalKeys::Key;
constexpr Key NO_MEANING = {{KEY_EXTENDED, SCAN_NONE}, 2};

// PgUp, PgDn, the Up and Down arrows and Home and End (in both cursor-key
// modes, and as the editing keypad sends them), F1 and keypad Enter as most
// terminals send them, for where the terminal's description does not name
// them: the introducer (CSI or SS3) and what follows it.
struct Standard {
  uint8_t introducer;
  std::string_view rest;
  Key key;
};
constexpr Standard STANDARD[] = {
    {'[', "5~", {{KEY_EXTENDED, SCAN_PGUP}, 2}},
    {'[', "6~", {{KEY_EXTENDED, SCAN_PGDN}, 2}},
    {'[', "A", {{KEY_EXTENDED, SCAN_UP}, 2}},
    {'[', "B", {{KEY_EXTENDED, SCAN_DOWN}, 2}},
    {'O', "A", {{KEY_EXTENDED, SCAN_UP}, 2}},
    {'O', "B", {{KEY_EXTENDED, SCAN_DOWN}, 2}},
    {'[', "H", {{KEY_EXTENDED, SCAN_HOME}, 2}},
    {'O', "H", {{KEY_EXTENDED, SCAN_HOME}, 2}},
    {'[', "1~", {{KEY_EXTENDED, SCAN_HOME}, 2}},
    {'[', "7~", {{KEY_EXTENDED, SCAN_HOME}, 2}},
    {'[', "F", {{KEY_EXTENDED, SCAN_END}, 2}},
    {'O', "F", {{KEY_EXTENDED, SCAN_END}, 2}},
    {'[', "4~", {{KEY_EXTENDED, SCAN_END}, 2}},
    {'[', "8~", {{KEY_EXTENDED, SCAN_END}, 2}},
    {'O', "P", {{KEY_EXTENDED, SCAN_F1}, 2}},
    {'[', "11~", {{KEY_EXTENDED, SCAN_F1}, 2}},
    {'O', "M", {{0x0D, 0}, 1}},
};

// The key a standard sequence stands for; `key` is left as it was for others.
void standard_key(uint8_t introducer, std::string_view rest, Key& key) {
  for (const Standard& s : STANDARD)
    if (s.introducer == introducer && s.rest == rest) key = s.key;
}

bool is_continuation(uint8_t b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

size_t TerminalKeys::decode(std::deque<uint8_t>& keys, bool delay_passed, size_t most) {
  size_t done = 0;
  size_t count = 0;
  Key key{};
  held_back_ = false;
  while (done < pending_.size()) {
    if (swallow_ != Swallow::none) {
      done += swallow(done, delay_passed);
      if (swallow_ != Swallow::none) break;  // all of it so far, or ESC waits
      continue;
    }
    if (count == most) {
      held_back_ = true;
      break;
    }
    size_t length = next_key(done, delay_passed, key);
    if (length == 0) break;
    for (int i = 0; i < key.count; i++) keys.push_back(key.bytes[i]);
    done += length;
    count++;
  }
  pending_.erase(0, done);
  // Nothing more came in time: what was swallowed is over.
  if (delay_passed && !held_back_) swallow_ = Swallow::none;
  return count;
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
      continue;
    }
    if (b == BEL || ends_string(b)) {
      swallow_ = Swallow::none;
      return i + 1 - at;
    }
    if (b == ESC) {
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
    string_last_ = b;
  }
  if (i < pending_.size()) swallow_ = Swallow::none;
  return i - at;
}

// ST as one byte, 0x9C; in UTF-8 as 0xC2 0x9C, where a 0x9C after any other
// byte beyond ASCII belongs to a character of the string.
bool TerminalKeys::ends_string(uint8_t b) const {
  if (b != C1_ST) return false;
  return !utf8_ || string_last_ < 0x80 || string_last_ == UTF8_C1_LEAD;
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
  if (first == ESC) return escape_key(p, at, delay_passed, key);
  if (is_c1(first)) return c1_key(p, first, 1, delay_passed, key);
  if (utf8_ && first == UTF8_C1_LEAD && p.size() > 1 && is_c1(static_cast<uint8_t>(p[1])))
    return c1_key(p, static_cast<uint8_t>(p[1]), 2, delay_passed, key);
  return character_key(at, delay_passed, key);
}

size_t TerminalKeys::escape_key(std::string_view p, size_t at, bool delay_passed, Key& key) {
  if (std::optional<size_t> own = own_sequence(p, delay_passed, key)) return *own;
  if (p.size() == 1) {
    if (!delay_passed) return 0;
    key = {{ESC, 0}, 1};  // Escape alone
    return 1;
  }
  uint8_t second = static_cast<uint8_t>(p[1]);
  if (!is_introducer(second)) return alt_key(at, delay_passed, key);
  return introduced(p, second, 2, delay_passed, key);
}

// A C1 control of `length` bytes: what its 7-bit form, ESC and `c1` - 0x40, is.
size_t TerminalKeys::c1_key(std::string_view p, uint8_t c1, size_t length, bool delay_passed,
                            Key& key) {
  uint8_t introducer = c1 - 0x40;
  if (is_introducer(introducer)) return introduced(p, introducer, length, delay_passed, key);
  key = NO_MEANING;
  return length;
}

size_t TerminalKeys::character_key(size_t at, bool delay_passed, Key& key) const {
  uint8_t first = static_cast<uint8_t>(pending_[at]);
  key = first == 0      ? NO_MEANING         // Ctrl-@ is no extended key
        : first == 0x7F ? Key{{0x08, 0}, 1}  // Backspace as the PC gives it
        : first < 0x80  ? Key{{first, 0}, 1}
                        : NO_MEANING;
  return first < 0x80 ? 1 : character_length(at, delay_passed);
}

// The terminal's own sequences, the longest that matches; a longer one that
// what came begins is waited for (0). None where no sequence matches.
std::optional<size_t> TerminalKeys::own_sequence(std::string_view p, bool delay_passed,
                                                 Key& key) const {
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
  return std::nullopt;
}

// Alt with a key: Escape and one character.
size_t TerminalKeys::alt_key(size_t at, bool delay_passed, Key& key) const {
  size_t character = character_length(at + 1, delay_passed);
  if (character == 0) return 0;
  key = NO_MEANING;
  return 1 + character;
}

// What follows an introducer, from `body` of `p` on.
size_t TerminalKeys::introduced(std::string_view p, uint8_t introducer, size_t body,
                                bool delay_passed, Key& key) {
  key = NO_MEANING;
  if (introducer == '[') return control_sequence(p, body, delay_passed, key);
  if (introducer == 'O') return single_shift(p, body, delay_passed, key);
  swallow_ = Swallow::string;  // DCS, SOS, OSC, PM or APC
  string_last_ = 0;
  return body;
}

// CSI: parameter and intermediate bytes, then one final byte; or an X10
// mouse report, whose three bytes after M may be any, letters among them.
size_t TerminalKeys::control_sequence(std::string_view p, size_t body, bool delay_passed,
                                      Key& key) {
  if (p.size() > body && p[body] == 'M') {
    size_t length = body + X10_MOUSE_REPORT;
    if (p.size() < length && !delay_passed) return 0;
    return std::min(p.size(), length);
  }
  size_t i = body;
  size_t longest = body + LONGEST_PARAMETERS;
  while (i < p.size() && i < longest && is_parameter(static_cast<uint8_t>(p[i]))) i++;
  if (i == longest) {
    swallow_ = Swallow::control;
    return i;
  }
  if (i == p.size() && !delay_passed) return 0;
  size_t length = i < p.size() && is_final(static_cast<uint8_t>(p[i])) ? i + 1 : i;
  standard_key('[', p.substr(body, length - body), key);
  return length;
}

// SS3: one more byte.
size_t TerminalKeys::single_shift(std::string_view p, size_t body, bool delay_passed, Key& key) {
  if (p.size() == body && !delay_passed) return 0;
  size_t length = p.size() == body ? body : body + 1;
  standard_key('O', p.substr(body, length - body), key);
  return length;
}

std::vector<TerminalKeys::Sequence> key_sequences(const char* (*string_of)(const char* name)) {
  using Key = TerminalKeys::Key;
  constexpr Key NONE = {{KEY_EXTENDED, SCAN_NONE}, 2};
  struct Named {
    const char* name;
    Key key;
  };
  static constexpr Named NAMED[] = {{"kpp", {{KEY_EXTENDED, SCAN_PGUP}, 2}},
                                    {"knp", {{KEY_EXTENDED, SCAN_PGDN}, 2}},
                                    {"kent", {{0x0D, 0}, 1}},
                                    {"kcuu1", {{KEY_EXTENDED, SCAN_UP}, 2}},
                                    {"kcud1", {{KEY_EXTENDED, SCAN_DOWN}, 2}},
                                    {"kcub1", NONE},
                                    {"kcuf1", NONE},
                                    {"khome", {{KEY_EXTENDED, SCAN_HOME}, 2}},
                                    {"kend", {{KEY_EXTENDED, SCAN_END}, 2}},
                                    {"kich1", NONE},
                                    {"kdch1", NONE},
                                    {"kcbt", NONE},
                                    {"kbeg", NONE},
                                    {"ka1", NONE},
                                    {"ka3", NONE},
                                    {"kb2", NONE},
                                    {"kc1", NONE},
                                    {"kc3", NONE},
                                    {"kf1", {{KEY_EXTENDED, SCAN_F1}, 2}},
                                    {"kf2", NONE},
                                    {"kf3", NONE},
                                    {"kf4", NONE},
                                    {"kf5", NONE},
                                    {"kf6", NONE},
                                    {"kf7", NONE},
                                    {"kf8", NONE},
                                    {"kf9", NONE},
                                    {"kf10", NONE},
                                    {"kf11", NONE},
                                    {"kf12", NONE},
                                    {"kf13", NONE},
                                    {"kf14", NONE},
                                    {"kf15", NONE},
                                    {"kf16", NONE},
                                    {"kf17", NONE},
                                    {"kf18", NONE},
                                    {"kf19", NONE},
                                    {"kf20", NONE},
                                    {"kf21", NONE},
                                    {"kf22", NONE},
                                    {"kf23", NONE},
                                    {"kf24", NONE}};
  std::vector<TerminalKeys::Sequence> sequences;
  for (const Named& n : NAMED) {
    const char* bytes = string_of(n.name);
    if (bytes == nullptr || bytes[0] != '\x1b' || bytes[1] == '\0') continue;
    sequences.push_back({bytes, n.key});
  }
  return sequences;
}

}  // namespace tutor
