// What the terminal platform's parts share for reading keys: the clock of waits, the key table.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/keys.h"

namespace tutor {

// Nanoseconds of the monotonic clock.
int64_t monotonic_ns();

// The sequences this terminal's description gives its keys, from terminfo.
std::vector<TerminalKeys::Sequence> terminal_key_sequences();

}  // namespace tutor
