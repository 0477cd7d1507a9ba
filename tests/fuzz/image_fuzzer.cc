// libFuzzer target: the screen-image compiler and tutor-pack check on any markup.
#include <cstdlib>

#include "content/compile_text.h"
#include "fuzz_support.h"

using namespace tutor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string stored = encode_text(as_text(data, size));
  fuzz_platform();
  uint8_t* image = compile_image_stored(stored);
  // The compiled lines, then zeros; the last 26 bytes are always zero, and an
  // image has no page starts, no end byte and no entry in the table.
  FUZZ_REQUIRE(text_ptr >= image && text_ptr <= image + SCREEN_IMAGE_SIZE - 26);
  for (int i = 0; i < SCREEN_IMAGE_SIZE; i++) {
    uint8_t b = image[i];
    FUZZ_REQUIRE(is_compiled_byte(b) && b != CODE_END_PAGE);
    if (image + i >= text_ptr) FUZZ_REQUIRE(b == 0);
  }
  FUZZ_REQUIRE(toc[0].text == nullptr && cur_page == nullptr);
  FUZZ_REQUIRE(content_file == nullptr);
  dump_image(image);
  std::free(image);
  fuzz_cleanup();

  fuzz_check(stored, decode_text(stored), true);
  return 0;
}
