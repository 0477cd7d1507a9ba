// The bell gate: typed keys ring at once, bursts of keys once in a gap.
#include "screen/bell_gate.h"

namespace tutor {

void BellGate::keys_taken(int64_t now_ns, size_t count, bool none_waited) {
  if (count == 0) return;
  bool typed = none_waited && count <= TYPED_AT_ONCE;
  if (!typed) last_burst_ns_ = now_ns;
  typed_keys_ring_ = typed && now_ns >= last_burst_ns_ + GAP_NS;
}

bool BellGate::ring(int64_t now_ns) {
  if (!typed_keys_ring_ && now_ns < last_bell_ns_ + GAP_NS) return false;
  typed_keys_ring_ = false;
  last_bell_ns_ = now_ns;
  return true;
}

}  // namespace tutor
