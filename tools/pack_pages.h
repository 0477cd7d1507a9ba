// The checker's look at compiled pages and images: the rows they take and the codes in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tutor {

// A compiled block with the markup each of its bytes came from.
struct CompiledView {
  std::string_view markup;
  const uint8_t* base = nullptr;
  const std::vector<size_t>* source = nullptr;  // the markup offset of each byte

  // Where the markup of the byte at index i begins: a code at its "~".
  size_t source_of(size_t i) const;
};

// Takes one finding: its place in the markup, error or warning, the message.
using AddFinding = std::function<void(size_t offset, bool error, std::string message)>;

// One page of a compiled topic.
struct PageSpan {
  size_t begin;   // the byte after the page's CODE_END_PAGE and CODE_COLOR_0
  size_t end;     // the next page's CODE_END_PAGE, or the end of the text
  uint16_t kind;  // KIND_S1, KIND_S2 or KIND_S3
  size_t header;  // the markup offset of its header's "~"
  bool last;      // the topic's last page
};

// What the page would not show or play as its markup means.
void look_at_page(const CompiledView& view, const PageSpan& page, const AddFinding& add);
// The same for the lines of a screen image of `length` compiled bytes.
void look_at_image_lines(const CompiledView& view, size_t length, const AddFinding& add);

// The offset of the start of the line that holds `offset`.
size_t line_begin(std::string_view markup, size_t offset);

}  // namespace tutor
