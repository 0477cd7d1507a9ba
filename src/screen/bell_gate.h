// Which bells sound while keys come: a key typed rings each time, a paste once in a gap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tutor {

// Fed with the times keys were taken in and bells asked for, on the caller's
// clock (nanoseconds, never going back). A key typed on its own beeps each
// time. A burst of keys that each beep (a paste, a key held down) rings once
// in GAP_NS, not once a key: the bells in between are dropped, none is kept
// for later. Keys are typed when a few come at once with none waiting before
// them; typed keys ring at once, but not within GAP_NS of a burst.
class BellGate {
 public:
  static constexpr int64_t GAP_NS = 50'000'000;
  static constexpr size_t TYPED_AT_ONCE = 4;

  // `count` keys were taken in at `now_ns`; `none_waited`: no key, whole or
  // in part, was waiting to be read before them.
  void keys_taken(int64_t now_ns, size_t count, bool none_waited);
  // A bell asked for at `now_ns`: whether it sounds.
  bool ring(int64_t now_ns);

 private:
  int64_t last_bell_ns_ = INT64_MIN / 2;
  int64_t last_burst_ns_ = INT64_MIN / 2;  // when many keys came at once
  bool typed_keys_ring_ = false;           // the keys that came last were typed
};

}  // namespace tutor
