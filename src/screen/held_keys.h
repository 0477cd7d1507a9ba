// The keys decoded and not yet read: as many as the PC's keyboard buffer held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace tutor {

// Key bytes in the PC's form, a key of its own or KEY_EXTENDED and a scan
// code; the decoder adds to them at most room() keys.
class HeldKeys {
 public:
  // The PC's keyboard buffer: a key past these waits where it came from.
  static constexpr size_t HELD = 15;

  bool empty() const { return bytes_.empty(); }
  // Bytes, not keys: an extended key is two.
  size_t size() const { return bytes_.size(); }
  uint8_t pop();
  // Keys that still fit (an extended key is one).
  size_t room() const;
  // Drops what is past the first HELD keys.
  void drop_past_held();
  // Q among the keys from byte `first` on; a scan code is no letter.
  bool quit_typed(size_t first) const;
  // Where the decoder adds keys.
  std::deque<uint8_t>& bytes() { return bytes_; }

 private:
  // The byte just past the first `keys` keys.
  size_t end_of(size_t keys) const;

  std::deque<uint8_t> bytes_;
};

}  // namespace tutor
