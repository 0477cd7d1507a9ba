// The screen drawing as a pure function: the bytes that take a terminal from what it shows to a
// frame.
//
// new_frame() knows the terminal only through the values it is given: what
// the terminal shows now (TermState), what it is to show (Frame) and how it
// is driven (DrawCaps, its strings ready to send or expanded through
// CapParams). It does no I/O and keeps nothing between calls, so that a test
// can feed its bytes to an emulator and compare the screen with a full
// redraw. Nothing here includes curses or the platform's headers.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/video_memory.h"

namespace tutor {

constexpr int FRAME_ROWS = 25;
constexpr int FRAME_COLS = 80;
constexpr int FRAME_CELLS = FRAME_ROWS * FRAME_COLS;
// A cell is its character | its attribute << 8, as the video memory holds it.
// A row bit set in TermState::unknown_rows: the cells of that row are not known.
constexpr uint32_t ALL_ROWS = (1u << FRAME_ROWS) - 1;

// A terminal rendition: colour numbers (-1 for the terminal's default),
// bold and reverse.
struct Rendition {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const Rendition&) const = default;
};

// The terminal's parameterised strings, with their parameters filled in.
class CapParams {
 public:
  enum Kind {
    CUP,           // row, column (of the terminal, from 0)
    CUF,           // distance
    CSR,           // top row, bottom row
    SETAF,         // colour
    SETAB,         // colour
    REP,           // character, count: the character and count - 1 more of it
    SYNC,          // 1 to begin a synchronized update, 0 to end it
    CURSOR_STYLE,  // the cursor's shape by number (0: the terminal's own)
  };
  virtual ~CapParams() = default;
  virtual std::string expand(Kind kind, int a, int b = 0) const = 0;
};

// How the terminal is driven. Strings are ready to send (no padding); empty
// where the terminal has none.
struct DrawCaps {
  std::string cr, cud1, home, civis, cnorm, sgr0, bold, rev, el, clear, ind, ri, il1, dl1;
  std::string ich1;  // insert one blank at the cursor: how the last cell is written under the trap
  std::string sync_begin, sync_end;  // synchronized update
  // The cursor's two shapes; empty where the terminal cannot set its shape.
  std::string cursor_block, cursor_underline;
  bool has_cuf = false;
  bool has_csr = false;
  bool has_rep = false;
  size_t rep_least = 0;  // the shortest repetition's length: no fewer cells are worth one
  const CapParams* params = nullptr;        // cup always; cuf, csr, rep where has_*; colours
  bool back_color_erase = false;            // an erase shows the current background
  bool auto_margin_trap = false;            // writing the last cell scrolls the terminal
  bool lf_returns = false;                  // the tty sends a line feed as CR LF
  std::array<Rendition, 256> renditions{};  // of each attribute
  std::array<std::string, 256> glyphs;      // how each character shows
};

// The cursor shape the terminal was last given.
constexpr int CURSOR_SHAPE_UNKNOWN = 0;  // its own, or not known
constexpr int CURSOR_SHAPE_BLOCK = 1;
constexpr int CURSOR_SHAPE_UNDERLINE = 2;

// What the terminal shows, as far as the drawing knows.
struct TermState {
  int rows = 0;  // the terminal's size
  int cols = 0;
  int origin_row = 0;  // where the frame stands in the terminal
  int origin_col = 0;
  // The frame row the terminal does not show (it is one row short): the
  // rows below it stand one row higher. -1: every row is shown.
  int left_out = -1;
  bool contents_known = false;                // false: the drawing starts with a clear
  std::array<uint16_t, FRAME_CELLS> cells{};  // those of the frame last drawn, when known
  uint32_t unknown_rows = ALL_ROWS;           // a bit for each row whose cells are not known
  // The terminal's last cell does not show what `cells` holds for it: it
  // could not be written (writing it would scroll the terminal).
  bool last_cell_unknown = false;
  bool rendition_known = false;
  Rendition rendition;
  bool cursor_known = false;
  int cur_row = 0;  // in terminal coordinates
  int cur_col = 0;
  bool cursor_shown = true;
  int cursor_shape = CURSOR_SHAPE_UNKNOWN;  // the last shape set
  // The scrolling region; -1 where it is not known (at the start, after a
  // resize).
  int region_top = -1;
  int region_bottom = -1;
};

// What the terminal is to show.
struct Frame {
  std::array<uint16_t, FRAME_CELLS> cells{};
  bool cursor_visible = false;
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_block = false;  // a block, else the underline
  int left_out = -1;          // a blank row not shown on a terminal one row short; -1 none
};

// The terminal row of a frame row, where the frame stands at `origin_row`
// and leaves out the row `left_out` (-1 none).
inline int terminal_row(int origin_row, int left_out, int row) {
  return origin_row + row - (left_out >= 0 && row > left_out ? 1 : 0);
}

// The row a terminal one row short leaves out of the frame: one blank from
// edge to edge and not the visible cursor's, outside the rows band_top to
// band_bottom (a scrolling region; band_bottom < band_top: none) where there
// is one such row; the row `before` where it still is one, so that nothing
// jumps, else the first from the top. -1 where there is none.
int row_to_leave_out(const Frame& frame, int before, int band_top, int band_bottom);

// The frame the video memory shows: its cells (on a little-endian machine
// the memory's pairs of character and attribute are already cells) and its
// cursor. The row left out is the caller's.
inline void frame_from_video(Frame& frame, const VideoMemory& memory) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(frame.cells.data(), memory.video, sizeof frame.cells);
  } else {
    for (int i = 0; i < FRAME_CELLS; i++)
      frame.cells[i] = static_cast<uint16_t>(memory.video[i * 2] | memory.video[i * 2 + 1] << 8);
  }
  frame.cursor_visible = memory.cursor_visible();
  frame.cursor_row = memory.cursor_row;
  frame.cursor_col = memory.cursor_col;
  // Its start scan line in the upper half of the cell: a block.
  frame.cursor_block = (memory.cursor_start & ~CURSOR_OFF_BIT) <= memory.cursor_end / 2;
}

// Makes the frames a terminal of some number of rows shows, from the video
// memory, and keeps the band of rows scrolled last: on a terminal one row
// short, the row left out stays out of that band until another scrolls.
class FrameMaker {
 public:
  // `frame` made of `memory`. On a terminal of `rows` rows, one short of the
  // frame's, its row left out (-1 where none may go: the frame cannot show),
  // with `before` the row left out of the frame shown last; else none.
  void make(Frame& frame, const VideoMemory& memory, int rows, int before);

 private:
  int band_top_ = 0;
  int band_bottom_ = -1;
};

struct Drawn {
  std::string bytes;
  TermState state;  // what the terminal shows after the bytes
};

// The fewest bytes found that take the terminal from `state` to `frame`;
// `state` becomes what the terminal shows after them. `scrolled` tells of the
// rows moved since the frame last drawn, where the video memory knows it.
std::string new_frame(TermState& state, const Frame& frame, const DrawCaps& caps,
                      const ScrollRecord& scrolled = {});

// The bytes that set the default rendition and the whole terminal as the
// scrolling region, always (before the program gives the terminal back or
// stops), and the state they leave.
Drawn reset_terminal(const TermState& last, const DrawCaps& caps);

// A notice over the whole terminal, a line a row from the top left (each cut
// to the terminal's width), in the default rendition.
Drawn draw_notice(const TermState& last, const DrawCaps& caps, const std::string* lines, int count);

}  // namespace tutor
