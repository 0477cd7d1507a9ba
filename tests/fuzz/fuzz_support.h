// What both fuzz targets share: a quiet platform, a clean state, the checks of compiled bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/compiled_text.h"
#include "console/console.h"
#include "content/content.h"
#include "content/topic.h"
#include "driver/reset.h"
#include "pack_check.h"
#include "platform/quiet_platform.h"

namespace tutor {

// A broken promise of the compiler: report it and stop, so the fuzzer keeps the input.
#define FUZZ_REQUIRE(condition)                                                    \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)

inline QuietPlatform& fuzz_platform() {
  static QuietPlatform quiet;
  quiet.message.clear();
  set_platform(&quiet);
  reset_all_state();
  return quiet;
}

inline void fuzz_cleanup() { reset_all_state(); }

// The fuzz input is markup; the stored form of it is what the tutor reads.
inline std::string_view as_text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A byte the compiler may write: text, STX, ETX, line end, the codes.
inline bool is_compiled_byte(uint8_t b) {
  return b == CODE_END_LINE || b == CHAR_STX || b == CHAR_ETX || (b >= 0x20 && b <= 0x7E) ||
         (b >= CODE_END_PAGE && b <= CODE_TX_END);
}

// check on the markup: its findings come in the order of their places, with
// at most `limit` of them given and the rest counted.
inline void fuzz_check(std::string_view stored, std::string_view markup, bool image) {
  constexpr size_t LIMIT = 8;
  size_t given = 0;
  size_t last = 0;
  auto sink = [&](const Finding& f) {
    FUZZ_REQUIRE(f.offset >= last && f.offset <= markup.size());
    last = f.offset;
    given++;
  };
  std::string shown;
  CheckTotals totals = check_stored(stored, markup, {image, LIMIT, true}, sink, &shown);
  FUZZ_REQUIRE(given <= LIMIT);
  FUZZ_REQUIRE(given + totals.errors_left_out + totals.warnings_left_out ==
               totals.errors + totals.warnings);
  fuzz_cleanup();
}

}  // namespace tutor
