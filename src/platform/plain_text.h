// The printer's bytes as plain text: its control codes left out, for a printer that is not the
// PC's.
#pragma once

#include <cstdint>
#include <string>

namespace tutor {

// Every ESC is dropped with the byte after it (the printout's only codes are
// ESC E, ESC G, ESC F and ESC H): a print queue or a browser may feed any
// printer. Keeps its place between calls, so that a code may be split.
class PlainText {
 public:
  void clear();
  void add(uint8_t byte);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool after_escape_ = false;
};

}  // namespace tutor
