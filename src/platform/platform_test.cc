// Tests of the platform in use and the scope that installs one for a while.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include "platform/quiet_platform.h"
#include "testing/fake_session.h"

namespace tutor {
namespace {

TEST(PlatformScope, PutsThePlatformBeforeItBackAlsoWhenTheProgramEndsInside) {
  FakeSession s;
  QuietPlatform outer;
  QuietPlatform inner;
  {
    PlatformScope on_outer(outer);
    EXPECT_EQ(&platform(), &outer);
    try {
      PlatformScope on_inner(inner);
      EXPECT_EQ(&platform(), &inner);
      platform().exit_program(1);
    } catch (const CompilerExit&) {
    }
    EXPECT_EQ(&platform(), &outer);
  }
  EXPECT_EQ(&platform(), &s.fake);
}

}  // namespace
}  // namespace tutor
