// Turns the bytes a terminal sends for its keys into the PC's key bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tutor {

// Bytes go in as they are read; keys come out once they are whole. A key the
// terminal sends as several bytes may arrive in pieces: its start waits in
// the decoder until more comes or the caller has waited the escape delay.
//
// What comes out: PgUp and PgDn as the extended keys 0x00 0x49 and 0x00
// 0x51, the Up and Down arrows as 0x00 0x48 and 0x00 0x50, Home and End as
// 0x00 0x47 and 0x00 0x4F, F1 as 0x00 0x3B; keypad Enter as 0x0D; Delete
// (0x7F) as Backspace 0x08; every other
// special key, Alt with a key, Ctrl-@ and each non-ASCII character as the
// extended key 0x00 0x7F, which means nothing anywhere; an Escape alone as
// 0x1B; other bytes as they are.
//
// What the terminal sends unasked is one key without meaning each, never the
// letters inside it: mouse reports (X10 and SGR), focus events, paste
// markers, and the strings DCS, OSC, APC, PM and SOS up to their end (ST, or
// BEL). A string is swallowed however long it is, while it keeps coming:
// when the escape delay passes, it is over. The 8-bit forms of CSI, SS3 and
// the string introducers, one byte each or in UTF-8, are read as ESC and
// their 7-bit letter are; any other 8-bit control is a key without meaning.
class TerminalKeys {
 public:
  // The sequences of this terminal's keys and the bytes each stands for;
  // sequences no key of the PC answers stand for the key without meaning.
  struct Key {
    uint8_t bytes[2];
    uint8_t count;
  };
  struct Sequence {
    std::string bytes;
    Key key;
  };
  void set_sequences(std::vector<Sequence> sequences) { sequences_ = std::move(sequences); }
  // Whether characters beyond ASCII come as UTF-8 (else as one byte each).
  void set_utf8(bool utf8) { utf8_ = utf8; }

  void add(const char* bytes, size_t count) { pending_.append(bytes, count); }
  // Moves the keys that are whole into `keys`, at most `most` of them; with
  // `delay_passed`, also what waits for more, as the keys it starts with.
  // Gives how many keys came.
  size_t decode(std::deque<uint8_t>& keys, bool delay_passed,
                size_t most = std::numeric_limits<size_t>::max());
  // Bytes wait that may be the start of a longer key, or a string is being
  // swallowed.
  bool waiting() const { return !pending_.empty() || swallow_ != Swallow::none; }
  // The last decode stopped at `most` with bytes left over: they wait for
  // the next, and no more need be added until it has taken them.
  bool held_back() const { return held_back_; }

 private:
  // How many bytes the key at `at` of `pending_` takes, and its bytes in
  // `key`; 0 where it may go on beyond what has come. May start a swallow.
  size_t next_key(size_t at, bool delay_passed, Key& key);
  // The steps of next_key, one for each way a key begins. Each gives the
  // key's length as next_key does; `p` is what waits from the key's start,
  // `body` where what follows its introducer begins.
  size_t escape_key(std::string_view p, size_t at, bool delay_passed, Key& key);
  size_t c1_key(std::string_view p, uint8_t c1, size_t length, bool delay_passed, Key& key);
  size_t character_key(size_t at, bool delay_passed, Key& key) const;
  std::optional<size_t> own_sequence(std::string_view p, bool delay_passed, Key& key) const;
  size_t alt_key(size_t at, bool delay_passed, Key& key) const;
  size_t introduced(std::string_view p, uint8_t introducer, size_t body, bool delay_passed,
                    Key& key);
  size_t control_sequence(std::string_view p, size_t body, bool delay_passed, Key& key);
  static size_t single_shift(std::string_view p, size_t body, bool delay_passed, Key& key);
  size_t character_length(size_t at, bool delay_passed) const;
  // How many bytes from `at` belong to what is being swallowed; ends the
  // swallow where it ends.
  size_t swallow(size_t at, bool delay_passed);
  bool ends_string(uint8_t b) const;

  // The rest of a control sequence too long for a key, or of a string.
  enum class Swallow { none, control, string };

  std::vector<Sequence> sequences_;
  bool utf8_ = true;
  std::string pending_;
  Swallow swallow_ = Swallow::none;
  uint8_t string_last_ = 0;  // the string's byte before the one at hand
  bool held_back_ = false;
};

// The sequences a terminal's description gives its keys, asked of
// `string_of` by their terminfo names (null where it has none): PgUp, PgDn,
// the Up and Down arrows, Home, End, F1 and keypad Enter, and the rest, which
// mean nothing here. A key of one byte (Backspace as ^H or ^?) reads as that
// byte, and has no sequence.
std::vector<TerminalKeys::Sequence> key_sequences(const char* (*string_of)(const char* name));

}  // namespace tutor
