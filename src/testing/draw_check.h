// The drawing checked in libvterm: changes drawn into one emulator, full redraws into another.
//
// A DrawCheck keeps a video memory (a FakePlatform's), an emulator that has
// seen every change drawn by new_frame() since the start, and the drawing's
// state. check() draws the memory as it stands and compares each cell of
// that emulator with a fresh one that got a plain full redraw of the same
// memory. Used by the unit test with fixed seeds and by the fuzz target.
#pragma once

#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "screen/draw.h"
#include "screen/glyphs.h"
#include "testing/fake_platform.h"

namespace tutor {

// The capabilities a terminal may lack, each a bit of DrawSetup::optional.
enum OptionalCap : unsigned {
  OPT_CSR = 1 << 0,
  OPT_CLEAR = 1 << 1,
  OPT_EL = 1 << 2,
  OPT_REP = 1 << 3,
  OPT_SYNC = 1 << 4,
  OPT_BCE = 1 << 5,
  OPT_INSERT_LINES = 1 << 6,  // il1 and dl1
  OPT_CUF = 1 << 7,
  OPT_CURSOR_SHAPE = 1 << 8,  // Ss
  OPT_ALL = 0x1FF,
};

struct DrawSetup {
  int rows = FRAME_ROWS;
  int cols = FRAME_COLS;
  ColorMode mode = ColorMode::sixteen;
  unsigned optional = OPT_ALL;
  bool utf8 = true;
  bool lf_returns = false;  // the bytes reach the emulator with LF as CR LF
  // The drawing is told that writing the last cell of the terminal scrolls
  // it (am without xenl), and so must never write that cell directly.
  bool auto_margin_trap = false;
};

// The strings of an ANSI terminal (xterm's), as tparm would expand them;
// `direct`: its direct-colour form, whose colours from 8 on are 0xRRGGBB.
class AnsiParams : public CapParams {
 public:
  explicit AnsiParams(bool direct = false) : direct_(direct) {}
  std::string expand(Kind kind, int a, int b) const override {
    char buf[32];
    switch (kind) {
      case CUP: std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", a + 1, b + 1); break;
      case CUF: std::snprintf(buf, sizeof buf, "\x1b[%dC", a); break;
      case CSR: std::snprintf(buf, sizeof buf, "\x1b[%d;%dr", a + 1, b + 1); break;
      case SETAF:
      case SETAB:
        if (a < 8)
          std::snprintf(buf, sizeof buf, "\x1b[%d%dm", kind == SETAF ? 3 : 4, a);
        else if (direct_)
          std::snprintf(buf, sizeof buf, "\x1b[%d:2::%d:%d:%dm", kind == SETAF ? 38 : 48, a >> 16,
                        (a >> 8) & 0xFF, a & 0xFF);
        else
          std::snprintf(buf, sizeof buf, "\x1b[%d%dm", kind == SETAF ? 9 : 10, a - 8);
        break;
      case REP: std::snprintf(buf, sizeof buf, "%c\x1b[%db", a, b - 1); break;
      case SYNC: std::snprintf(buf, sizeof buf, "\x1b[?2026%c", a != 0 ? 'h' : 'l'); break;
      case CURSOR_STYLE: std::snprintf(buf, sizeof buf, "\x1b[%d q", a); break;
    }
    return buf;
  }

 private:
  bool direct_;
};

inline DrawCaps ansi_caps(const DrawSetup& setup, const CapParams* params) {
  DrawCaps d;
  auto has = [&](unsigned bit) { return (setup.optional & bit) != 0; };
  d.cr = "\r";
  d.cud1 = "\n";
  d.home = "\x1b[H";
  d.civis = "\x1b[?25l";
  d.cnorm = "\x1b[?12l\x1b[?25h";
  d.sgr0 = "\x1b(B\x1b[m";
  d.bold = "\x1b[1m";
  d.rev = "\x1b[7m";
  if (has(OPT_EL)) d.el = "\x1b[K";
  if (has(OPT_CLEAR)) d.clear = "\x1b[H\x1b[2J";
  d.ind = "\n";
  d.ri = "\x1bM";
  if (has(OPT_INSERT_LINES)) {
    d.il1 = "\x1b[L";
    d.dl1 = "\x1b[M";
  }
  if (has(OPT_SYNC)) {
    d.sync_begin = "\x1b[?2026h";
    d.sync_end = "\x1b[?2026l";
  }
  if (has(OPT_CURSOR_SHAPE)) {
    d.cursor_block = "\x1b[1 q";
    d.cursor_underline = "\x1b[3 q";
  }
  d.has_cuf = has(OPT_CUF);
  d.has_csr = has(OPT_CSR);
  d.has_rep = has(OPT_REP);
  d.rep_least = d.has_rep ? params->expand(CapParams::REP, 'x', 2).size() : 0;
  d.params = params;
  d.back_color_erase = has(OPT_BCE);
  if (has(OPT_INSERT_LINES)) d.ich1 = "\x1b[@";
  d.auto_margin_trap = setup.auto_margin_trap;
  d.lf_returns = setup.lf_returns;
  for (int i = 0; i < 256; i++) {
    d.renditions[i] = rendition_for(static_cast<uint8_t>(i), setup.mode, true);
    d.glyphs[i] = glyph_of(static_cast<uint8_t>(i), setup.utf8);
  }
  return d;
}

// A libvterm screen fed bytes, read cell by cell.
class Emulator {
 public:
  Emulator(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      auto* self = static_cast<Emulator*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean;
      if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = val->number;
      if (prop == VTERM_PROP_CURSORBLINK) self->cursor_blink_ = val->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(const std::string& bytes) {
    if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
  }

  // A cell as it looks: a blank shows its background, reverse, underline
  // and blink, and its foreground only in reverse (as its background).
  struct Look {
    uint32_t ch;
    int fg;
    int bg;
    bool bold, reverse, underline, blink;
    bool operator==(const Look&) const = default;
  };
  Look look(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    uint32_t ch = cell.chars[0] == 0 ? ' ' : cell.chars[0];
    bool blank = ch == ' ';
    return {ch,
            blank && cell.attrs.reverse == 0 ? NOT_SHOWN : color(cell.fg),
            color(cell.bg),
            !blank && cell.attrs.bold,
            cell.attrs.reverse != 0,
            cell.attrs.underline != 0,
            cell.attrs.blink != 0};
  }
  static std::string text(const Look& l) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "U+%04X fg %d bg %d%s%s%s%s", l.ch, l.fg, l.bg,
                  l.bold ? " bold" : "", l.reverse ? " reverse" : "",
                  l.underline ? " underline" : "", l.blink ? " blink" : "");
    return buf;
  }

  // Where the cursor is, and its shape (with whether it blinks where
  // `blink`: cnorm may set the blinking off, which counts only where the
  // drawing sets the shape).
  std::string cursor(bool blink) const {
    if (!cursor_visible_) return "hidden";
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return "at " + std::to_string(pos.row) + "," + std::to_string(pos.col) + ", shape " +
           std::to_string(cursor_shape_) + (blink && cursor_blink_ ? " blinking" : "");
  }

  int rows() const { return rows_; }
  int cols() const { return cols_; }

 private:
  // Colours told apart exactly: libvterm gives the terminal's defaults the
  // same RGB as black, with a flag of their own, which is what counts.
  static constexpr int NOT_SHOWN = -4;
  static constexpr int DEFAULT_FG = -1;
  static constexpr int DEFAULT_BG = -2;
  static int color(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c)) return DEFAULT_FG;
    if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return DEFAULT_BG;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return 1000 + c.rgb.red * 65536 + c.rgb.green * 256 + c.rgb.blue;
  }

  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool cursor_blink_ = true;
};

// Sends every row of the frame from its start, cell by cell, with the whole
// rendition wherever it changes: a redraw that shares nothing with
// new_frame() but the tables.
inline std::string full_redraw(const Frame& frame, const DrawCaps& caps, int origin_row,
                               int origin_col) {
  std::string out = "\x1b[H\x1b[2J";
  const Rendition* last = nullptr;
  for (int i = 0; i < FRAME_CELLS; i++) {
    int row = i / FRAME_COLS;
    if (row == frame.left_out) continue;
    const Rendition& r = caps.renditions[(frame.cells[i] >> 8) & 0xFF];
    if (i % FRAME_COLS == 0)
      out += caps.params->expand(CapParams::CUP, terminal_row(origin_row, frame.left_out, row),
                                 origin_col);
    if (last == nullptr || !(*last == r)) {
      out += "\x1b[0m";
      if (r.bold) out += "\x1b[1m";
      if (r.reverse) out += "\x1b[7m";
      if (r.fg >= 0) out += caps.params->expand(CapParams::SETAF, r.fg);
      if (r.bg >= 0) out += caps.params->expand(CapParams::SETAB, r.bg);
      last = &r;
    }
    out += caps.glyphs[frame.cells[i] & 0xFF];
  }
  bool wanted = frame.cursor_visible && frame.cursor_row >= 0 && frame.cursor_row < FRAME_ROWS &&
                frame.cursor_col >= 0 && frame.cursor_col < FRAME_COLS;
  if (wanted && !caps.cursor_block.empty())
    out += frame.cursor_block ? caps.cursor_block : caps.cursor_underline;
  if (wanted)
    out += caps.params->expand(CapParams::CUP,
                               terminal_row(origin_row, frame.left_out, frame.cursor_row),
                               origin_col + frame.cursor_col);
  else
    out += "\x1b[?25l";
  return out;
}

class DrawCheck {
 public:
  explicit DrawCheck(const DrawSetup& setup)
      : setup_(setup),
        params_(setup.mode == ColorMode::direct),
        caps_(ansi_caps(setup, &params_)),
        drawn_(setup.rows, setup.cols) {
    state_.rows = setup.rows;
    state_.cols = setup.cols;
    state_.origin_row = std::max(0, (setup.rows - FRAME_ROWS) / 2);
    state_.origin_col = (setup.cols - FRAME_COLS) / 2;
    state_.unknown_rows = ALL_ROWS;
    // As the terminal platform starts: a cleared screen, the cursor at the
    // top left and shown, the rendition not known.
    state_.cursor_known = true;
  }

  FakePlatform fake;  // its video memory is what the terminal is to show

  // Draws the memory (unless the display is off) and compares: empty when
  // the two emulators agree, else the first cells that differ.
  std::string check() {
    VideoMemory& memory = fake.video_memory();
    if (!memory.display_enabled) return {};
    Frame frame;
    frames_.make(frame, memory, setup_.rows, state_.left_out);
    // A terminal one row short shows a frame with a blank row left out, and
    // no other (the terminal platform shows its notice then).
    if (setup_.rows == FRAME_ROWS - 1) {
      if (frame.left_out < 0) return {};
      compared_short_++;
    }
    last_bytes_ = new_frame(state_, frame, caps_, memory.scrolled);
    memory.scrolled = {};
    drawn_.feed(on_the_wire(last_bytes_));
    Emulator redrawn(setup_.rows, setup_.cols);
    redrawn.feed(full_redraw(frame, caps_, state_.origin_row, state_.origin_col));
    return differences(drawn_, redrawn);
  }

  // Forgets what the terminal shows, as after a resize or a resume.
  void forget() {
    state_.contents_known = false;
    state_.region_top = state_.region_bottom = -1;
    state_.cursor_known = false;
    state_.rendition_known = false;
  }

  const std::string& last_bytes() const { return last_bytes_; }
  // How many frames were compared on a terminal one row short.
  int compared_short() const { return compared_short_; }

 private:
  std::string on_the_wire(const std::string& bytes) const {
    if (!setup_.lf_returns) return bytes;
    std::string out;
    for (char ch : bytes) {
      if (ch == '\n') out += '\r';
      out += ch;
    }
    return out;
  }

  std::string differences(const Emulator& drawn, const Emulator& redrawn) const {
    std::string out;
    int listed = 0;
    for (int r = 0; r < drawn.rows() && listed < 6; r++) {
      for (int c = 0; c < drawn.cols() && listed < 6; c++) {
        // A terminal that scrolls when its last cell is written and cannot
        // insert has no way to draw that cell.
        if (excuse_last_cell_ && r == drawn.rows() - 1 && c == drawn.cols() - 1) continue;
        Emulator::Look a = drawn.look(r, c);
        Emulator::Look b = redrawn.look(r, c);
        if (a == b) continue;
        out += std::to_string(r) + "," + std::to_string(c) + ": " + Emulator::text(a) + " / " +
               Emulator::text(b) + "\n";
        listed++;
      }
    }
    bool blink = !caps_.cursor_block.empty();
    if (drawn.cursor(blink) != redrawn.cursor(blink))
      out += "cursor: " + drawn.cursor(blink) + " / " + redrawn.cursor(blink) + "\n";
    return out;
  }

  DrawSetup setup_;
  AnsiParams params_;
  DrawCaps caps_;
  bool excuse_last_cell_ = caps_.auto_margin_trap && caps_.ich1.empty();
  TermState state_;
  FrameMaker frames_;  // with the last band scrolled
  int compared_short_ = 0;
  Emulator drawn_;
  std::string last_bytes_;
};

}  // namespace tutor
