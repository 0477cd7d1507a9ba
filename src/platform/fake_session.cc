// Resetting every subsystem's globals between tests.
#include "platform/fake_session.h"

#include "console/console.h"
#include "content/content.h"
#include "content/topic.h"
#include "driver/driver.h"

namespace tutor {

// Gives a test clean global state by resetting the subsystems both before and after it.
void reset_all_state() {
  reset_console_state();
  reset_content_state();
  reset_topic_state();
  reset_driver_state();
}

FakeSession::FakeSession() {
  set_platform(&fake);
  reset_all_state();
}

// Resets while the fake is still installed, then unsets it before it is destroyed.
FakeSession::~FakeSession() {
  reset_all_state();
  set_platform(nullptr);
}

}  // namespace tutor
