// The printer's bytes as plain text: its control codes left out, for a printer that is not the
// PC's.
#include "platform/plain_text.h"

namespace tutor {

namespace {

constexpr uint8_t ESCAPE = 0x1B;

}  // namespace

void PlainText::clear() {
  text_.clear();
  after_escape_ = false;
}

void PlainText::add(uint8_t byte) {
  if (after_escape_) {
    after_escape_ = false;
  } else if (byte == ESCAPE) {
    after_escape_ = true;
  } else {
    text_.push_back(static_cast<char>(byte));
  }
}

}  // namespace tutor
