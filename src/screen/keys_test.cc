// The terminal's key bytes decoded into the PC's, whole and in pieces.
#include "screen/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tutor {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes PGUP = {0x00, 0x49};
const Bytes PGDN = {0x00, 0x51};
const Bytes UP = {0x00, 0x48};
const Bytes DOWN = {0x00, 0x50};
const Bytes HOME = {0x00, 0x47};
const Bytes END = {0x00, 0x4F};
const Bytes F1 = {0x00, 0x3B};
const Bytes NONE = {0x00, 0x7F};

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& b : parts) all.insert(all.end(), b.begin(), b.end());
  return all;
}

// What the decoder gives for bytes that came in pieces, each piece decoded
// before the next comes, and the escape delay waited out after the last.
struct Decoded {
  Bytes before_delay;
  Bytes after_delay;
};

Decoded decode(TerminalKeys& keys, std::initializer_list<std::string> pieces) {
  std::deque<uint8_t> out;
  for (const std::string& piece : pieces) {
    keys.add(piece.data(), piece.size());
    keys.decode(out, false);
  }
  Decoded d;
  d.before_delay.assign(out.begin(), out.end());
  keys.decode(out, true);
  d.after_delay.assign(out.begin(), out.end());
  return d;
}

struct Case {
  const char* what;
  std::string bytes;
  Bytes keys;          // all that comes once the delay has passed
  bool waits = false;  // nothing of the last key comes before the delay
};

TEST(TerminalKeys, EachKeyDecodesToThePcKey) {
  const Case cases[] = {
      {"letters", "aQ ", {'a', 'Q', ' '}},
      {"control keys stay keys", "\x03\x13\r", {0x03, 0x13, 0x0D}},
      {"Delete is Backspace", "\x7f", {0x08}},
      {"Ctrl-@ means nothing", std::string(1, '\0'), NONE},
      {"PgUp and PgDn", "\x1b[5~\x1b[6~", cat({PGUP, PGDN})},
      {"keypad Enter", "\x1bOM", {0x0D}},
      {"Up and Down in either cursor-key mode", "\x1b[A\x1b[B\x1bOA\x1bOB",
       cat({UP, DOWN, UP, DOWN})},
      {"Home and End in either cursor-key mode", "\x1b[H\x1b[F\x1bOH\x1bOF",
       cat({HOME, END, HOME, END})},
      {"Home and End of the editing keypad", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       cat({HOME, END, HOME, END})},
      {"F1 as SS3 and as CSI", "\x1bOP\x1b[11~", cat({F1, F1})},
      {"Left, Right and other function keys", "\x1b[D\x1bOC\x1bOQ\x1b[12~\x1b[15~",
       cat({NONE, NONE, NONE, NONE, NONE})},
      {"Ctrl with Home, Shift with F1", "\x1b[1;5H\x1b[1;2P", cat({NONE, NONE})},
      {"a modified key is one key",
       "\x1b[1;5A"
       "q",
       cat({NONE, {'q'}})},
      {"Ctrl with PgUp is not PgUp", "\x1b[5;5~", NONE},
      {"Alt with a key",
       "\x1b"
       "1"
       "\x1bq",
       cat({NONE, NONE})},
      {"Alt with a non-ASCII character",
       "\x1b\xc3\xa4"
       "b",
       cat({NONE, {'b'}})},
      {"non-ASCII characters", "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", cat({NONE, NONE, NONE})},
      {"a stray continuation byte",
       "\x80"
       "a",
       cat({NONE, {'a'}})},
      {"a broken character keeps the next key",
       "\xe2"
       "a",
       cat({NONE, {'a'}})},
      {"X10 mouse report, letters in it",
       "\x1b[M rq"
       "a",
       cat({NONE, {'a'}})},
      {"SGR mouse press and release", "\x1b[<0;120;34M\x1b[<0;120;34m", cat({NONE, NONE})},
      {"focus in and out", "\x1b[I\x1b[O", cat({NONE, NONE})},
      {"paste markers around the text", "\x1b[200~hi\x1b[201~", cat({NONE, {'h', 'i'}, NONE})},
      {"DCS to ST",
       "\x1bP1$r0m\x1b\\"
       "q",
       cat({NONE, {'q'}})},
      {"OSC to BEL",
       "\x1b]11;rgb:ffff/0000/0000\x07"
       "q",
       cat({NONE, {'q'}})},
      {"OSC to ST", "\x1b]10;rgb:0000/0000/0000\x1b\\", NONE},
      {"APC and PM", "\x1b_Gi=1;OK\x1b\\\x1b^rq\x1b\\", cat({NONE, NONE})},
      {"a string cut off by a key", "\x1bPqr\x1b[5~", cat({NONE, PGUP})},
      {"a string never ended", "\x1bPqrq", NONE},
      {"a control sequence too long for a key",
       "\x1b[" + std::string(40, '1') +
           "q"
           "b",
       cat({NONE, {'b'}})},
      {"a long string to its end", "\x1b]52;c;" + std::string(5000, 'r') + "\x07q",
       cat({NONE, {'q'}})},
      {"8-bit CSI and SS3, one byte and in UTF-8", "\x9bR\x8fR\xc2\x9bR\xc2\x8fR",
       cat({NONE, NONE, NONE, NONE})},
      {"8-bit keys as their 7-bit forms",
       "\x9b"
       "6~\x8f"
       "B\xc2\x9b"
       "5~\xc2\x8f"
       "A",
       cat({PGDN, DOWN, PGUP, UP})},
      {"8-bit DCS, OSC, APC, PM and SOS to their end",
       "\x90R\x9c\x9d"
       "0;rgb\x07\x9fGq\x9c\x9er\x9c\x98"
       "b\x9c"
       "q",
       cat({NONE, NONE, NONE, NONE, NONE, {'q'}})},
      {"a string in UTF-8 to ST in UTF-8, quotes in it",
       "\xc2\x9d"
       "2;\xe2\x80\x9cR\xe2\x80\x9d\xc2\x9c"
       "q",
       cat({NONE, {'q'}})},
      {"a 7-bit string ended by an 8-bit ST",
       "\x1bP0;r\x9c"
       "q",
       cat({NONE, {'q'}})},
      {"other 8-bit controls mean nothing",
       "\x84\xc2\x85"
       "a",
       cat({NONE, NONE, {'a'}})},
      {"Escape alone", "\x1b", {0x1B}, true},
      {"Alt with O alone", "\x1bO", NONE, true},
      {"a sequence cut short", "\x1b[5", NONE, true},
      {"an 8-bit sequence cut short",
       "\xc2\x9b"
       "5",
       NONE, true},
      {"the start of an 8-bit control in UTF-8", "\xc2", NONE, true},
      {"a character cut short", "\xe2\x82", NONE, true},
  };
  for (const Case& c : cases) {
    TerminalKeys keys;
    Decoded d = decode(keys, {c.bytes});
    EXPECT_EQ(d.after_delay, c.keys) << c.what;
    if (c.waits)
      EXPECT_TRUE(d.before_delay.empty()) << c.what;
    else
      EXPECT_EQ(d.before_delay, c.keys) << c.what;
    EXPECT_FALSE(keys.waiting()) << c.what;
  }
}

// Keys come out a few at a time, as there is room for them, whole: an
// extended key and a string count as one key each, and what is left over
// waits for the next decode.
TEST(TerminalKeys, AtMostTheKeysThereIsRoomForComeAtOnce) {
  TerminalKeys keys;
  const std::string bytes =
      "ab\x1b[6~c\x1b]0;long title\x07"
      "de";
  keys.add(bytes.data(), bytes.size());
  struct Step {
    size_t most;
    Bytes keys;
    bool held_back;
  };
  const Step steps[] = {
      {2, {'a', 'b'}, true}, {0, {}, true},     {2, cat({PGDN, {'c'}}), true},
      {1, NONE, true},  // the string's start; the rest of it is swallowed with the next
      {1, {'d'}, true},      {5, {'e'}, false},
  };
  for (const Step& step : steps) {
    std::deque<uint8_t> out;
    size_t count = keys.decode(out, false, step.most);
    EXPECT_EQ(Bytes(out.begin(), out.end()), step.keys) << "at most " << step.most;
    EXPECT_LE(count, step.most);
    EXPECT_EQ(keys.held_back(), step.held_back) << "at most " << step.most;
  }
  EXPECT_FALSE(keys.waiting());
}

TEST(TerminalKeys, KeysThatArriveInPiecesWaitForTheirRest) {
  TerminalKeys keys;
  Decoded d = decode(keys, {"\x1b", "[", "6", "~"});
  EXPECT_EQ(d.before_delay, PGDN);

  TerminalKeys utf8;
  d = decode(utf8, {"\xe2", "\x82",
                    "\xac"
                    "r"});
  EXPECT_EQ(d.before_delay, cat({NONE, {'r'}}));

  // Unasked input in pieces: one key as soon as it begins, nothing of it
  // after, and the keys after it.
  TerminalKeys dcs;
  d = decode(dcs, {"\x1bP1$r", "0m\x1b", "\\q"});
  EXPECT_EQ(d.before_delay, cat({NONE, {'q'}}));
  TerminalKeys mouse;
  d = decode(mouse, {"\x1b[M", " r", "qp"});
  EXPECT_EQ(d.before_delay, cat({NONE, {'p'}}));

  // A string that stops coming is over when the delay has passed.
  TerminalKeys stalled;
  std::deque<uint8_t> got;
  stalled.add("\x1b]11;", 5);
  stalled.decode(got, false);
  EXPECT_TRUE(stalled.waiting());
  stalled.decode(got, true);
  EXPECT_FALSE(stalled.waiting());
  stalled.add("q", 1);
  stalled.decode(got, false);
  EXPECT_EQ(Bytes(got.begin(), got.end()), cat({NONE, {'q'}}));

  // An Escape and a key typed after the delay are two keys.
  TerminalKeys two;
  std::deque<uint8_t> out;
  two.add("\x1b", 1);
  two.decode(out, true);
  two.add("q", 1);
  two.decode(out, false);
  EXPECT_EQ(Bytes(out.begin(), out.end()), (Bytes{0x1B, 'q'}));
}

TEST(TerminalKeys, TheTerminalsOwnSequencesComeFirst) {
  TerminalKeys keys;
  // As a console might send F1, and PgUp and PgDn of its own.
  const TerminalKeys::Key none = {{0x00, 0x7F}, 2};
  keys.set_sequences({{"\x1b[[A", {{0x00, 0x3B}, 2}},
                      {"\x1b[V", {{0x00, 0x49}, 2}},
                      {"\x1b[U", {{0x00, 0x51}, 2}},
                      {"\x1b[5~", none}});
  EXPECT_EQ(decode(keys, {"\x1b[[Aq"}).after_delay, cat({F1, {'q'}}));
  EXPECT_EQ(decode(keys, {"\x1b[V\x1b[U"}).after_delay, cat({PGUP, PGDN}));
  EXPECT_EQ(decode(keys, {"\x1b[5~"}).after_delay, NONE);
  // "\x1b[[" could still become F1.
  Decoded d = decode(keys, {"\x1b[["});
  EXPECT_TRUE(d.before_delay.empty());
  EXPECT_EQ(d.after_delay, NONE);
}

TEST(TerminalKeys, WithoutUtf8EachHighByteIsAKey) {
  TerminalKeys keys;
  keys.set_utf8(false);
  EXPECT_EQ(decode(keys, {"\xc3\xa4"}).before_delay, cat({NONE, NONE}));
  // 8-bit controls are bytes of their own; ST ends a string after any byte.
  EXPECT_EQ(decode(keys, {"\x9b"
                          "6~\x9dt\xe9\x9c"
                          "q\xc2\x9bR"})
                .after_delay,
            cat({PGDN, NONE, {'q'}, NONE, NONE}));
}

// The keys of a description, by name: each its meaning, none for a key of
// one byte or one the description lacks.
TEST(KeySequences, AreTheDescriptionsKeysWithTheirMeanings) {
  auto description = [](const char* name) -> const char* {
    const std::pair<const char*, const char*> strings[] = {
        {"kpp", "\x1b[5~"}, {"kent", "\x1bOM"}, {"kf1", "\x1b[11~"}, {"kcub1", "\x1b[D"},
        {"kdch1", "\x7f"},  {"kbs", "\x1b[9~"}, {"kend", "\x1b"}};
    for (const auto& [n, bytes] : strings)
      if (std::strcmp(n, name) == 0) return bytes;
    return nullptr;
  };
  std::vector<TerminalKeys::Sequence> sequences = key_sequences(description);
  std::vector<std::string> got;
  for (const TerminalKeys::Sequence& q : sequences) {
    std::string key(reinterpret_cast<const char*>(q.key.bytes), q.key.count);
    got.push_back(q.bytes + "=" + key);
  }
  // kdch1 of one byte and kend, an Escape alone, are no sequence; kbs is no key of ours.
  EXPECT_EQ(got, (std::vector<std::string>{"\x1b[5~=" + std::string("\0I", 2), "\x1bOM=\r",
                                           "\x1b[D=" + std::string("\0\x7f", 2),
                                           "\x1b[11~=" + std::string("\0;", 2)}));
}

}  // namespace
}  // namespace tutor
