// A test's clean start and end: every global reset around a fresh fake platform.
#include "testing/fake_session.h"

#include "driver/reset.h"

namespace tutor {

FakeSession::FakeSession() {
  set_platform(&fake);
  reset_all_state();
}

FakeSession::~FakeSession() {
  reset_all_state();
  set_platform(nullptr);
}

}  // namespace tutor
