// The terminal's capabilities as plain data: their names, padding left out, direct colour told.
#include "screen/caps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace tutor {

namespace {

// By the order of Cap.
constexpr const char* CAP_NAMES[] = {
    "cup",   "cuf",   "cr",    "cud1",  "home", "civis", "cnorm", "sgr0", "bold", "rev",
    "setaf", "setab", "el",    "clear", "csr",  "ind",   "ri",    "il1",  "dl1",  "Sync",
    "bel",   "rep",   "smcup", "rmcup", "smkx", "rmkx",  "ich1",  "Ss",   "Se"};
static_assert(std::size(CAP_NAMES) == static_cast<size_t>(Cap::COUNT));

// The bits of `colors` shared out among red, green and blue, red first: where
// they are not a multiple of three, green and blue have fewer.
RgbBits shared_bits(int colors) {
  int total = 0;
  while (total < 30 && (1 << (total + 1)) <= colors) total++;
  int each = (total + 2) / 3;
  RgbBits bits;
  bits.red = std::min(each, total);
  bits.green = std::min(each, total - bits.red);
  bits.blue = total - bits.red - bits.green;
  return bits;
}

}  // namespace

const char* cap_name(Cap c) { return CAP_NAMES[static_cast<size_t>(c)]; }

void append_cap_to(std::string& out, const char* cap) {
  if (cap == nullptr) return;
  for (const char* p = cap; *p; p++) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
}

void set_direct_color(TerminalCaps& caps, int rgb_number, const char* rgb_string, bool rgb_flag) {
  int red = 0, green = 0, blue = 0;
  caps.direct_color = true;
  if (rgb_number > 0 && rgb_number <= 10) {
    caps.rgb_bits = {rgb_number, rgb_number, rgb_number};
  } else if (rgb_string != nullptr &&
             std::sscanf(rgb_string, "%d/%d/%d", &red, &green, &blue) == 3 && red > 0 &&
             green > 0 && blue > 0 && red + green + blue <= 30) {
    caps.rgb_bits = {red, green, blue};
  } else if (rgb_flag || rgb_string != nullptr || caps.colors >= 1 << 24) {
    caps.rgb_bits = shared_bits(caps.colors >= 8 ? caps.colors : 1 << 24);
  } else {
    caps.direct_color = false;
  }
}

}  // namespace tutor
