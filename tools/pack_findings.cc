// check's findings as lines of text, at their line and column in the markup.
#include "pack_findings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "content/compile_text.h"
#include "pack_check.h"

namespace tutor {

namespace {

// Writes one file's findings as located lines, each as soon as it comes.
// Their places come in order, so each line start is counted once, on the way
// from one place to the next.
class FindingWriter {
 public:
  FindingWriter(const std::string& name, std::string_view markup, PackStreams& io)
      : name_(name), markup_(markup), io_(io) {}

  void write(size_t offset, bool error, const std::string& message) {
    offset = std::min(offset, markup_.size());
    if (offset < at_) {  // out of order: count from the start again
      at_ = 0;
      line_ = 1;
      line_start_ = 0;
    }
    for (; at_ < offset; at_++) {
      if (markup_[at_] != '\n') continue;
      line_++;
      line_start_ = at_ + 1;
    }
    io_.err += name_ + ":" + std::to_string(line_) + ":" +
               std::to_string(offset - line_start_ + 1) + ": " + (error ? "error: " : "warning: ") +
               message + "\n";
    flush_messages(io_);
  }

  // The last line, for the findings not written.
  void more(size_t errors, size_t warnings) {
    if (errors + warnings == 0) return;
    auto count = [](size_t n, const char* what) {
      return std::to_string(n) + " more " + what + (n == 1 ? "" : "s");
    };
    std::string text = errors ? count(errors, "error") : "";
    if (errors && warnings) text += " and ";
    if (warnings) text += count(warnings, "warning");
    io_.err += name_ + ": " + text + " not shown\n";
    flush_messages(io_);
  }

 private:
  const std::string& name_;
  std::string_view markup_;
  PackStreams& io_;
  size_t at_ = 0;  // the place last written, at `line_`, which starts at `line_start_`
  size_t line_ = 1;
  size_t line_start_ = 0;
};

}  // namespace

// Bytes above 127 cannot be stored: each run of them (one UTF-8 character,
// say) is reported once.
size_t refuse_eight_bit(const std::string& name, std::string_view markup, PackStreams& io) {
  FindingWriter out(name, markup, io);
  size_t found = 0;
  for (size_t i = 0; i < markup.size(); i++) {
    auto b = static_cast<uint8_t>(markup[i]);
    if (b < 0x80 || (i > 0 && static_cast<uint8_t>(markup[i - 1]) >= 0x80)) continue;
    if (found++ >= FINDINGS_SHOWN) continue;
    char text[96];
    std::snprintf(text, sizeof text,
                  "byte 0x%02X is not a 7-bit character; content files hold only 0 to 127", b);
    out.write(i, true, text);
  }
  if (found > FINDINGS_SHOWN) out.more(found - FINDINGS_SHOWN, 0);
  return found;
}

std::string leading_finding(const std::string& written, const CheckTotals& counted, size_t* more) {
  size_t error = written.find(": error: ");
  size_t start = error == std::string::npos ? 0 : written.rfind('\n', error) + 1;
  std::string line = written.substr(start, written.find('\n', start) - start);
  const std::string lead = "tutor-pack: ";
  if (line.rfind(lead, 0) == 0) line.erase(0, lead.size());
  // A file that could not be read has one finding and no totals.
  size_t count = std::max<size_t>(counted.errors + counted.warnings, line.empty() ? 0 : 1);
  *more = count > 1 ? count - 1 : 0;
  return line;
}

int check_contents(const std::string& name, const std::string& data, bool stored, bool image,
                   bool strict, PackStreams& io, std::string* show, std::string* stored_form,
                   CheckTotals* counted) {
  std::string stored_text, markup;
  if (stored) {
    stored_text = data;
    markup = decode_text(stored_text);
  } else {
    if (size_t refused = refuse_eight_bit(name, data, io); refused > 0) {
      if (counted) *counted = CheckTotals{false, refused, 0, 0, 0};
      return 1;
    }
    markup = data;
    stored_text = encode_text(markup);
  }
  FindingWriter out(name, markup, io);
  // show writes only the errors.
  CheckOptions options{image, FINDINGS_SHOWN, show == nullptr};
  CheckTotals totals = check_stored(
      stored_text, markup, options,
      [&out](const Finding& f) { out.write(f.offset, f.error, f.message); }, show);
  out.more(totals.errors_left_out, totals.warnings_left_out);
  if (stored_form) *stored_form = std::move(stored_text);
  if (counted) *counted = totals;
  bool failed = totals.errors > 0 || (strict && totals.warnings > 0);
  return failed ? 1 : 0;
}

}  // namespace tutor
