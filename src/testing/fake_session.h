// A test's clean start: every global reset and a fresh fake platform installed.
#pragma once

#include "testing/fake_platform.h"

namespace tutor {

struct FakeSession {
  FakePlatform fake;
  FakeSession();
  ~FakeSession();
};

}  // namespace tutor
