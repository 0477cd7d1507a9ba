// A test's clean start: every global reset and a fresh fake platform installed.
#pragma once

#include "platform/fake_platform.h"

namespace tutor {

// Resets the state of every subsystem to that of program start.
void reset_all_state();

struct FakeSession {
  FakePlatform fake;
  FakeSession();
  ~FakeSession();
};

}  // namespace tutor
