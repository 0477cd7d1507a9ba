// One take-in of keys: the bytes decoded into the keys held, within their room, and the bell gate
// told.
#include "screen/key_intake.h"

namespace tutor {

size_t KeyIntake::decode(bool delay_over) {
  count_ += decoder_.decode(keys_.bytes(), delay_over, room_ - count_);
  return count_;
}

}  // namespace tutor
