// Random changes of the video memory for the drawing's check, from a seed or a fuzzer's bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "testing/draw_check.h"

namespace tutor {

// The bytes that choose the changes: a fuzzer's input, or a seeded generator.
class ChangeSource {
 public:
  ChangeSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ChangeSource(uint32_t seed) : rng_(seed), seeded_(true) {}
  bool done() const { return !seeded_ && at_ >= size_; }
  uint8_t next() {
    if (seeded_) return static_cast<uint8_t>(rng_());
    return at_ < size_ ? data_[at_++] : 0;
  }
  int below(int n) {
    if (n <= 1) return 0;
    int low = next();  // in this order with every compiler
    return (low | next() << 8) % n;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t at_ = 0;
  std::mt19937 rng_;
  bool seeded_ = false;
};

// A terminal chosen by the bytes: its size, colours and capabilities.
inline DrawSetup random_setup(ChangeSource& in) {
  static constexpr int SIZES[][2] = {{25, 80},  {25, 80}, {30, 100}, {26, 81},
                                     {50, 132}, {25, 81}, {24, 80}};
  DrawSetup setup;
  int size = in.below(7);
  setup.rows = SIZES[size][0];
  setup.cols = SIZES[size][1];
  setup.mode = static_cast<ColorMode>(in.below(4));
  setup.optional = in.next();
  uint8_t flags = in.next();
  setup.utf8 = (flags & 1) == 0;
  setup.lf_returns = (flags & 2) != 0;
  setup.auto_margin_trap = (flags & 4) != 0;
  if ((flags & 8) != 0) setup.optional |= OPT_CURSOR_SHAPE;
  return setup;
}

// One change to the video memory or the cursor, chosen by the bytes.
inline void random_change(DrawCheck& check, ChangeSource& in) {
  // Characters and attributes from a few, so that runs, blanks of like
  // backgrounds and repeated rows come often; any of them now and then.
  static constexpr uint8_t CHARS[] = {' ', ' ', ' ', 0, 'a', 'q', 'X', '-', 0x01, 0x1F, 0x7F, 0xC4};
  static constexpr uint8_t ATTRS[] = {0x07, 0x07, 0x70, 0x1F, 0x17, 0x0F,
                                      0x0A, 0x02, 0x03, 0x30, 0x87, 0x00};
  auto pick_char = [&] {
    uint8_t b = in.next();
    return b < 232 ? CHARS[b % sizeof CHARS] : in.next();
  };
  auto pick_attr = [&] {
    uint8_t b = in.next();
    return b < 224 ? ATTRS[b % sizeof ATTRS] : in.next();
  };
  FakePlatform& fake = check.fake;
  VideoMemory& m = fake.video_memory();
  switch (in.below(12)) {
    case 0:
    case 1: {  // a stretch of cells, of one character or of several
      int row = in.below(FRAME_ROWS);
      int col = in.below(FRAME_COLS);
      int length = 1 + in.below(FRAME_COLS);
      bool same = in.next() & 1;
      uint8_t ch = pick_char();
      uint8_t attr = pick_attr();
      for (int i = 0; i < length && col + i < FRAME_COLS; i++)
        m.store_cell(row * ROW_BYTES + (col + i) * 2, same ? ch : pick_char(), attr);
      break;
    }
    case 2: {  // a row of text in one attribute, blanks to its end
      int row = in.below(FRAME_ROWS);
      int text = in.below(FRAME_COLS);
      uint8_t attr = pick_attr();
      for (int c = 0; c < FRAME_COLS; c++)
        m.store_cell(row * ROW_BYTES + c * 2, c < text ? pick_char() : ' ', attr);
      break;
    }
    case 3:
    case 4: {  // a scroll of whole rows
      int top = in.below(FRAME_ROWS);
      int bottom = top + in.below(FRAME_ROWS - top);
      bool up = in.next() & 1;
      int lines = 1 + in.below(bottom - top + 1);
      m.scroll_window(up, lines, top, 0, bottom, FRAME_COLS - 1, pick_attr());
      break;
    }
    case 5: {  // a window scrolled or cleared (lines 0)
      int top = in.below(FRAME_ROWS);
      int bottom = top + in.below(FRAME_ROWS - top);
      int left = in.below(FRAME_COLS);
      int right = left + in.below(FRAME_COLS - left);
      bool up = in.next() & 1;
      int lines = in.below(bottom - top + 2);
      m.scroll_window(up, lines, top, left, bottom, right, pick_attr());
      break;
    }
    case 6: {  // the cursor moved, now and then off the screen
      int row = in.below(FRAME_ROWS + 2) - 1;
      m.set_cursor_position(row, in.below(FRAME_COLS + 2) - 1);
      break;
    }
    case 7: {  // the cursor's shape: the underline, the block or off
      uint8_t b = in.next();
      m.set_cursor_shape((b & 1) == 0   ? CURSOR_HIDDEN
                         : (b & 2) != 0 ? CURSOR_BLOCK
                                        : CURSOR_UNDERLINE);
      break;
    }
    case 8: fake.set_display(!m.display_enabled); break;
    case 9: {  // a new page: a blank screen, then lines of text
      uint8_t blank = pick_attr();
      m.scroll_window(true, 0, 0, 0, FRAME_ROWS - 1, FRAME_COLS - 1, blank);
      for (int row = in.below(4); row < FRAME_ROWS; row += 1 + in.below(3)) {
        int col = in.below(10);
        int length = in.below(FRAME_COLS - col);
        uint8_t attr = in.next() & 1 ? blank : pick_attr();
        for (int i = 0; i < length; i++)
          m.store_cell(row * ROW_BYTES + (col + i) * 2, 'a' + static_cast<uint8_t>(in.below(26)),
                       attr);
      }
      break;
    }
    case 10: fake.teletype(in.next() & 1 ? '\n' : pick_char()); break;
    case 11:
      if (in.below(8) == 0) check.forget();  // a resize or a resume
      break;
  }
}

// Runs changes from the bytes, drawing and comparing after some of them;
// empty when every comparison agreed, else what differed and where.
inline std::string run_changes(const DrawSetup& setup, ChangeSource& in, int max_changes) {
  DrawCheck check(setup);
  for (int step = 0; step < max_changes && !in.done(); step++) {
    random_change(check, in);
    if (in.next() % 3 == 0) continue;  // more than one change before a draw
    std::string diff = check.check();
    if (!diff.empty()) {
      char head[160];
      std::snprintf(head, sizeof head,
                    "%d x %d, colour mode %d, optional %02X, utf8 %d, lf %d, trap %d, step %d:\n",
                    setup.cols, setup.rows, static_cast<int>(setup.mode), setup.optional,
                    setup.utf8, setup.lf_returns, setup.auto_margin_trap, step);
      return head + diff;
    }
  }
  return {};
}

}  // namespace tutor
