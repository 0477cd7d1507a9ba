// One reset of every module's globals: the driver is the one layer that sees them all.
#include "driver/reset.h"

#include "console/console.h"
#include "content/topic.h"
#include "driver/driver.h"

namespace tutor {

void reset_all_state() {
  reset_console_state();
  reset_compiler_state();
  reset_driver_state();
}

}  // namespace tutor
