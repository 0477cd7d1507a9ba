// The checker's look at compiled pages and images: rows, widths, and the codes the play loses.
#include "pack_pages.h"

#include "console/compiled_text.h"
#include "console/screen_layout.h"
#include "content/content.h"

namespace tutor {

namespace {

// What a failed download writes at the place of ~TX; with the space after
// it the message takes 33 columns.
constexpr const char TX_FAILURE[] = "Error -- download not completed.";
constexpr int TX_FAILURE_COLUMNS = sizeof TX_FAILURE;

struct Rows {
  int count = 0;            // rows the text takes as it plays
  bool display_on = false;  // a wait or pause shows the page before its end
};

void warn(const AddFinding& add, size_t offset, std::string message) {
  add(offset, false, std::move(message));
}

// The codes of one line that plays. render_line reports a wait or transmit
// code only at the line's end, and only the last one met, and a pause starts
// the line again with nothing to report: a wait followed by a pause or ~TX
// never happens, and text after a wait is drawn before it.
void look_at_played_codes(const CompiledView& v, size_t begin, size_t end, const AddFinding& add) {
  const size_t none = end;
  size_t wait = none;
  for (size_t j = begin; j < end; j++) {
    uint8_t b = v.base[j];
    if (b == CODE_WAIT) {
      wait = j;
    } else if (wait != none && (is_pause_code(b) || b == CODE_TX_BEGIN)) {
      warn(add, v.source_of(j),
           std::string(b == CODE_TX_BEGIN ? "~TX" : "a pause") +
               " after ~WI on its line: the wait never happens");
      wait = none;
    }
  }
  if (wait == none) return;
  for (size_t j = wait + 1; j < end; j++) {
    if (is_visible(v.base[j])) {
      warn(add, v.source_of(j), "text after ~WI on its line is drawn before the wait, not after");
      return;
    }
  }
}

// A line that comes into an S3 region by scrolling is drawn whole: its
// waits and pauses are not carried out.
void look_at_scrolled_codes(const CompiledView& v, size_t begin, size_t end, int line,
                            const AddFinding& add) {
  for (size_t j = begin; j < end; j++) {
    uint8_t b = v.base[j];
    if (b != CODE_WAIT && !is_pause_code(b)) continue;
    warn(add, v.source_of(j),
         std::string(b == CODE_WAIT ? "a wait" : "a pause") + " in line " + std::to_string(line) +
             " of an S3 page never happens: lines after " + std::to_string(REGION_ROWS) +
             " come in by scrolling");
    return;
  }
}

// Counts and measures the rows a page or image shows. On a page the data of
// a transmit block that is carried out takes no row, as when it plays.
Rows look_at_lines(const CompiledView& v, size_t begin, size_t end, uint16_t kind, bool page,
                   const AddFinding& add) {
  Rows rows;
  bool sending = false;
  bool past_rows_told = false;
  for (size_t i = begin; i < end;) {
    if (sending) {
      while (i < end && v.base[i] != CODE_TX_END) i++;
      if (i < end) i++;  // the rest of the line after the end is a row
      sending = false;
      if (i >= end) break;
    }
    rows.count++;
    // An image shows its first 25 lines, one to a row.
    if (!page && !past_rows_told && rows.count > SCREEN_ROWS && v.base[i] != CODE_END_LINE) {
      warn(add, line_begin(v.markup, v.source_of(i)),
           "screen image line " + std::to_string(rows.count) + " is past the " +
               std::to_string(SCREEN_ROWS) + "th: it is never shown");
      past_rows_told = true;
    }
    if (page && kind == KIND_S1 && rows.count == S1_TEXT_ROWS + 1) {
      warn(add, line_begin(v.markup, v.source_of(i)),
           "S1 page longer than " + std::to_string(S1_TEXT_ROWS) + " lines: the rest is not shown");
    }
    // Lines past the rows of an S1 page are never shown; lines past the
    // region of an S3 page come in by scrolling.
    bool shown = !(kind == KIND_S1 && rows.count > S1_TEXT_ROWS);
    bool scrolled_in = kind == KIND_S3 && rows.count > REGION_ROWS;
    size_t line_start = i;
    int columns = 0;
    uint8_t reported = 0;  // the wait or transmit code the line reports at its end
    for (; i < end && v.base[i] != CODE_END_LINE; i++) {
      if (v.base[i] == CODE_TX_BEGIN || v.base[i] == CODE_WAIT) reported = v.base[i];
      if (is_pause_code(v.base[i])) {
        reported = 0;  // the line goes on with a fresh result
        rows.display_on = true;
      }
      if (!is_kept(v.base[i])) continue;
      if (++columns == SCREEN_COLS + 1)
        warn(add, v.source_of(i), "line wider than " + std::to_string(SCREEN_COLS) + " columns");
    }
    if (page && shown && scrolled_in) look_at_scrolled_codes(v, line_start, i, rows.count, add);
    if (page && shown && !scrolled_in) look_at_played_codes(v, line_start, i, add);
    if (i < end) {
      i++;  // the line end
      sending = page && !scrolled_in && reported == CODE_TX_BEGIN;
      if (reported == CODE_WAIT) rows.display_on = true;
    }
  }
  return rows;
}

void look_at_transmits(const CompiledView& v, size_t begin, size_t end, bool s3_page,
                       const AddFinding& add) {
  for (size_t i = begin; i < end; i++) {
    if (v.base[i] != CODE_TX_BEGIN) continue;
    // Each line of such a page begins with a colour byte, which goes out
    // with the data; and the data lines, skipped when the page is first
    // drawn, come in as text when it is scrolled.
    if (s3_page)
      warn(add, v.source_of(i),
           "transmit block on an S3 page: its data lines are sent with the colour byte "
           "that begins each, cut to 0x01 to 0x04 on the 7-bit line, and scrolling shows "
           "them as text");
    // A failed download writes its message where ~TX stands in the row.
    size_t line_start = i;
    while (line_start > begin && v.base[line_start - 1] != CODE_END_LINE) line_start--;
    int column = 0;
    for (size_t j = line_start; j < i; j++) column += is_kept(v.base[j]) ? 1 : 0;
    if (column + TX_FAILURE_COLUMNS > SCREEN_COLS)
      warn(add, v.source_of(i),
           "~TX at column " + std::to_string(column + 1) + " of its row: a failed download's \"" +
               TX_FAILURE + "\" would not fit on the row; ~TX must stand at column " +
               std::to_string(SCREEN_COLS - TX_FAILURE_COLUMNS + 1) + " or left of it");
    size_t line_end = i;
    while (line_end < end && v.base[line_end] != CODE_END_LINE) line_end++;
    for (size_t j = i + 1; j < line_end; j++) {
      if (v.base[j] == CODE_WAIT || is_pause_code(v.base[j])) {
        warn(add, v.source_of(j), "a wait or pause after ~TX on its line: the block is never sent");
        break;
      }
    }
    bool ended = false;
    for (size_t j = line_end; j < end && !ended; j++) ended = v.base[j] == CODE_TX_END;
    if (!ended)
      warn(add, v.source_of(i),
           "transmit block without its end: no ~ET on a later line of the page");
  }
}

}  // namespace

size_t CompiledView::source_of(size_t i) const {
  size_t offset = (*source)[i];
  uint8_t b = base[i];
  if (b >= CODE_COLOR_0 && b <= CODE_TX_END && offset >= 2 && markup[offset - 2] == '~')
    return offset - 2;
  return offset;
}

void look_at_page(const CompiledView& view, const PageSpan& page, const AddFinding& add) {
  if (page.begin >= page.end) {
    warn(add, page.header, "page with no text: nothing visible before the next page header");
    return;
  }
  Rows rows = look_at_lines(view, page.begin, page.end, page.kind, true, add);
  look_at_transmits(view, page.begin, page.end, page.kind == KIND_S3, add);
  // Drawn with the display off, such a page is first seen after the
  // closing scroll of its live region, which has taken its first line.
  if (page.kind == KIND_S2 && rows.count <= REGION_ROWS && !rows.display_on)
    warn(add, page.header,
         "S2 page of " + std::to_string(REGION_ROWS) +
             " lines or fewer with no wait or pause: its first line scrolls off before "
             "the page is shown");
  // Scrolling brings in a line only up to its line end.
  bool ends_line = page.end - page.begin >= 2 && view.base[page.end - 2] == CODE_END_LINE;
  if (page.kind == KIND_S3 && page.last && rows.count > REGION_ROWS && !ends_line)
    warn(add, view.markup.size(),
         "S3 page longer than " + std::to_string(REGION_ROWS) +
             " lines ends the file without a line end: its last line never scrolls into view");
}

void look_at_image_lines(const CompiledView& view, size_t length, const AddFinding& add) {
  look_at_lines(view, 0, length, 0, false, add);
}

size_t line_begin(std::string_view markup, size_t offset) {
  while (offset > 0 && markup[offset - 1] != '\n') offset--;
  return offset;
}

}  // namespace tutor
