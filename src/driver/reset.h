// One reset of every module's globals, for the tests, the tools and the fuzzers.
#pragma once

namespace tutor {

// Puts the globals of every module back to their starting values and frees what they hold.
void reset_all_state();

}  // namespace tutor
