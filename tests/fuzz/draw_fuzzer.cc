// libFuzzer target: changes of the video memory chosen by the input, each drawn as the terminal
// would get it and compared in libvterm with a full redraw; any difference is a crash.
#include <cstdio>
#include <cstdlib>

#include "testing/draw_changes.h"

using namespace tutor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ChangeSource in(data, size);
  DrawSetup setup = random_setup(in);
  std::string diff = run_changes(setup, in, 400);
  if (!diff.empty()) {
    std::fprintf(stderr, "drawn / redrawn differ: %s", diff.c_str());
    std::abort();
  }
  return 0;
}
