// The keys held for reading, counted as the PC counted them: an extended key is one.
#include "screen/held_keys.h"

#include "platform/platform.h"

namespace tutor {

uint8_t HeldKeys::pop() {
  uint8_t byte = bytes_.front();
  bytes_.pop_front();
  return byte;
}

size_t HeldKeys::end_of(size_t keys) const {
  size_t i = 0;
  for (size_t held = 0; i < bytes_.size() && held < keys; i++, held++)
    if (bytes_[i] == KEY_EXTENDED) i++;  // and its scan code
  return i < bytes_.size() ? i : bytes_.size();
}

size_t HeldKeys::room() const {
  size_t held = 0;
  for (size_t i = 0; i < bytes_.size(); i++, held++)
    if (bytes_[i] == KEY_EXTENDED) i++;
  return held < HELD ? HELD - held : 0;
}

void HeldKeys::drop_past_held() {
  bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(end_of(HELD)), bytes_.end());
}

bool HeldKeys::quit_typed(size_t first) const {
  for (size_t i = first; i < bytes_.size(); i++) {
    if (bytes_[i] == KEY_EXTENDED)
      i++;
    else if (bytes_[i] == 'q' || bytes_[i] == 'Q')
      return true;
  }
  return false;
}

}  // namespace tutor
