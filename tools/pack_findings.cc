// check's findings as lines of text, at their line and column in the markup.
#include "pack_findings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "content/compile_text.h"
#include "pack_check.h"

namespace tutor {

namespace {

struct Place {
  int line;
  int column;
};

Place place_of(std::string_view markup, size_t offset) {
  offset = std::min(offset, markup.size());
  Place p{1, 1};
  size_t line_start = 0;
  for (size_t i = 0; i < offset; i++) {
    if (markup[i] == '\n') {
      p.line++;
      line_start = i + 1;
    }
  }
  p.column = static_cast<int>(offset - line_start) + 1;
  return p;
}

std::string located(const std::string& name, std::string_view markup, size_t offset, bool error,
                    const std::string& message) {
  Place p = place_of(markup, offset);
  return name + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
         (error ? "error: " : "warning: ") + message + "\n";
}

}  // namespace

// Bytes above 127 cannot be stored: each run of them (one UTF-8 character,
// say) is reported once.
bool refuse_eight_bit(const std::string& name, std::string_view markup, PackStreams& io) {
  bool found = false;
  for (size_t i = 0; i < markup.size(); i++) {
    auto b = static_cast<uint8_t>(markup[i]);
    if (b < 0x80 || (i > 0 && static_cast<uint8_t>(markup[i - 1]) >= 0x80)) continue;
    char text[96];
    std::snprintf(text, sizeof text,
                  "byte 0x%02X is not a 7-bit character; content files hold only 0 to 127", b);
    io.err += located(name, markup, i, true, text);
    found = true;
  }
  return found;
}

int check_contents(const std::string& name, const std::string& data, bool stored, bool image,
                   bool strict, PackStreams& io, std::string* show, std::string* stored_form) {
  std::string stored_text, markup;
  if (stored) {
    stored_text = data;
    markup = decode_text(stored_text);
  } else {
    if (refuse_eight_bit(name, data, io)) return 1;
    markup = data;
    stored_text = encode_text(markup);
  }
  CheckResult result = check_stored(stored_text, markup, image, show);
  for (const Finding& f : result.findings) {
    if (show && !f.error) continue;
    io.err += located(name, markup, f.offset, f.error, f.message);
  }
  if (stored_form) *stored_form = std::move(stored_text);
  bool failed = result.has_error() || (strict && !result.findings.empty());
  return failed ? 1 : 0;
}

}  // namespace tutor
