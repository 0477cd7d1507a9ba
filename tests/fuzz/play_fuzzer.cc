// libFuzzer target: any markup compiled as a topic and played page by page with keys taken from
// the input, and shown as a screen image; nothing may read past the compiled text.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>

#include "content/compile_text.h"
#include "driver/driver.h"
#include "frame/frame.h"
#include "fuzz_support.h"
#include "testing/fake_session.h"
#include "viewer/viewer.h"

using namespace tutor;

namespace {

// The keys pages answer to, and some they do not; PgDn and PgUp after them.
constexpr uint8_t KEYS[] = {' ',  ' ',  ' ',  'b',  'g', 'p', 'y', 'n', 'r',  'u', 'd',
                            '\r', '\r', 0x13, 0x11, '1', '2', '9', '0', 0x08, 'x'};
constexpr size_t KEY_CHOICES = sizeof KEYS + 2;
constexpr size_t MAX_KEYS = 64;

// The last bytes of the input pick the keys, a tenth of a second apart, so
// that each comes once the page waits.
void script_keys(FakePlatform& fake, const uint8_t* data, size_t size) {
  size_t count = std::min(size / 4, MAX_KEYS);
  uint32_t due = 0;
  for (size_t i = size - count; i < size; i++) {
    size_t pick = data[i] % KEY_CHOICES;
    due += 10;
    if (pick == sizeof KEYS)
      fake.add_extended(SCAN_PGDN, due);
    else if (pick == sizeof KEYS + 1)
      fake.add_extended(SCAN_PGUP, due);
    else
      fake.add_key(KEYS[pick], due);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string stored = encode_text(as_text(data, size));
  {
    FakeSession s;
    script_keys(s.fake, data, size);
    uint8_t* block = nullptr;
    size_t poisoned = 0;
    try {
      compile_topic_stored(stored);
      // The bytes after the end byte are undefined: no reader may touch them.
      block = doc_base;
      uint8_t* after_end = text_ptr + 1;
      poisoned = static_cast<size_t>(block + TOPIC_BLOCK_SIZE - after_end);
      ASAN_POISON_MEMORY_REGION(after_end, poisoned);
      play_loaded_topic();
    } catch (const ProgramExit& e) {
      FUZZ_REQUIRE(e.status == 1);
    } catch (const KeysExhausted&) {
    }
    if (block != nullptr && block == doc_base)
      ASAN_UNPOISON_MEMORY_REGION(block + TOPIC_BLOCK_SIZE - poisoned, poisoned);
  }
  {
    FakeSession s;
    uint8_t* image = compile_image_stored(stored);
    show_screen(image);
    std::free(image);
  }
  return 0;
}
