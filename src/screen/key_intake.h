// One take-in of keys: the bytes decoded into the keys held, within their room, and the bell gate
// told.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/bell_gate.h"
#include "screen/held_keys.h"
#include "screen/keys.h"

namespace tutor {

// Made as a platform starts to take keys in, before it adds any byte to the
// decoder; the platform reads the bytes and waits, this keeps the count.
class KeyIntake {
 public:
  // At most `room` keys may come in.
  KeyIntake(HeldKeys& keys, TerminalKeys& decoder, size_t room)
      : keys_(keys),
        decoder_(decoder),
        room_(room),
        none_waited_(keys.empty() && !decoder.waiting()) {}

  // Decodes what the decoder has into the keys, as many as there is room
  // for; `delay_over`: the escape delay has passed, so that the start of a
  // longer key is over. Gives the keys that came in so far.
  size_t decode(bool delay_over);
  // The decoder waits for the rest of a longer key, not for room.
  bool awaiting_rest() const { return decoder_.waiting() && !decoder_.held_back(); }
  // The take-in is over at `now_ns`: a few keys at once, with none before
  // them, were typed; more are a paste, or keys held down.
  void end(BellGate& bells, int64_t now_ns) const {
    bells.keys_taken(now_ns, count_, none_waited_);
  }

 private:
  HeldKeys& keys_;
  TerminalKeys& decoder_;
  size_t room_;
  bool none_waited_;  // no key, whole or in part, waited before this take-in
  size_t count_ = 0;
};

}  // namespace tutor
