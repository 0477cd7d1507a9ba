// libFuzzer target: terminal key bytes decoded whole and in pieces; the keys must not depend on
// where the reads cut the bytes, extended keys must come whole, and nothing may wait once the
// escape delay has passed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/platform.h"
#include "screen/keys.h"

using namespace tutor;

namespace {

using Keys = std::vector<uint8_t>;

// The keys of `data` read `piece` bytes at a time, none of them late.
Keys decode_in_pieces(const uint8_t* data, size_t size, size_t piece, bool utf8) {
  TerminalKeys keys;
  keys.set_utf8(utf8);
  // Sequences of a terminal's own, one the prefix of a standard one.
  keys.set_sequences({{"\x1b[[A", {{0x00, 0x7F}, 2}}, {"\x1b[V", {{0x00, 0x49}, 2}}});
  std::deque<uint8_t> out;
  for (size_t at = 0; at < size; at += piece) {
    keys.add(reinterpret_cast<const char*>(data + at), std::min(piece, size - at));
    keys.decode(out, false);
  }
  keys.decode(out, true);
  if (keys.waiting()) {
    std::fprintf(stderr, "bytes wait after the delay\n");
    std::abort();
  }
  return {out.begin(), out.end()};
}

// Each extended key comes whole: 0x00 and a scan code, a byte from 0x01 to
// 0x7F.
bool well_formed(const Keys& keys) {
  for (size_t i = 0; i < keys.size(); i++) {
    if (keys[i] != KEY_EXTENDED) continue;
    if (++i == keys.size() || keys[i] == 0x00 || keys[i] >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool utf8 = (data[0] & 1) != 0;
  size_t piece = 1 + (data[0] >> 1) % 16;
  data++;
  size--;
  Keys whole = decode_in_pieces(data, size, std::max<size_t>(size, 1), utf8);
  Keys pieces = decode_in_pieces(data, size, piece, utf8);
  if (whole != pieces) {
    std::fprintf(stderr, "whole: %zu key bytes, in pieces of %zu: %zu\n", whole.size(), piece,
                 pieces.size());
    std::abort();
  }
  if (!well_formed(whole)) {
    std::fprintf(stderr, "a key the PC does not have\n");
    std::abort();
  }
  return 0;
}
