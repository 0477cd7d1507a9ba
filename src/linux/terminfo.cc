// The terminal's terminfo description: the table read from it, and the expansion of its strings.
#include "linux/terminfo.h"

#include <term.h>
// term.h names the description's own size "lines"; TerminalCaps keeps its copy under that name.
#undef lines

namespace tutor {

namespace {

bool flag(const char* name) { return tigetflag(name) > 0; }

}  // namespace

bool set_up_terminal_description(int fd, bool* missing) {
  TERMINAL* before = cur_term;
  int error = 0;
  bool read = setupterm(nullptr, fd, &error) == 0;
  // 1: a hardcopy terminal; 0 and -1: no entry, or no database to find it in.
  if (missing != nullptr) *missing = !read && error != 1;
  // One description at a time: one read before is freed.
  if (read && before != nullptr && before != cur_term) del_curterm(before);
  return read;
}

const char* capability(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr returns (char*)-1 for a name that is not a string capability.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const char* not_a_string = reinterpret_cast<const char*>(-1);
  if (s == nullptr || s == not_a_string || *s == '\0') return nullptr;
  return s;
}

void load_terminal_caps(TerminalCaps& caps) {
  for (size_t i = 0; i < caps.strings.size(); i++)
    caps.strings[i] = capability(cap_name(static_cast<Cap>(i)));
  if (caps[Cap::rev] == nullptr) caps[Cap::rev] = capability("smso");
  if (caps[Cap::setaf] == nullptr || caps[Cap::setab] == nullptr) {
    caps[Cap::setaf] = capability("setf");
    caps[Cap::setab] = capability("setb");
    caps.ansi_colors = false;
  }
  if (caps[Cap::ich1] == nullptr) {
    const char* ich = capability("ich");
    if (ich != nullptr) {
      caps.ich1_filled = cap_param(ich, 1);
      caps[Cap::ich1] = caps.ich1_filled.c_str();
    }
  }
  caps.bce = flag("bce");
  caps.auto_margin_trap = flag("am") && !flag("xenl");
  caps.colors = tigetnum("colors");
  if (caps.ansi_colors) set_direct_color(caps, tigetnum("RGB"), capability("RGB"), flag("RGB"));
  caps.lines = tigetnum("lines");
  caps.cols = tigetnum("cols");
}

void TerminfoParams::set_origin(int row, int col) {
  origin_row_ = row;
  origin_col_ = col;
  for (std::string& s : cup_) s.clear();
}

std::string TerminfoParams::expand(Kind kind, int a, int b) const {
  std::string* kept = nullptr;
  const char* cap = nullptr;
  switch (kind) {
    case CUP: {
      cap = caps_[Cap::cup];
      int r = a - origin_row_;
      int c = b - origin_col_;
      if (r >= 0 && r < FRAME_ROWS && c >= 0 && c < FRAME_COLS)
        kept = &cup_[static_cast<size_t>(r) * FRAME_COLS + static_cast<size_t>(c)];
      break;
    }
    case CUF:
      cap = caps_[Cap::cuf];
      if (a >= 0 && a <= FRAME_COLS) kept = &cuf_[static_cast<size_t>(a)];
      break;
    case CSR: cap = caps_[Cap::csr]; break;
    case SETAF:
    case SETAB: {
      cap = caps_[kind == SETAF ? Cap::setaf : Cap::setab];
      // Sixteen colours each way: the palette's first, or the direct colours met first.
      auto& colors = colors_[kind == SETAF ? 1 : 0];
      for (KeptColor& k : colors) {
        if (k.bytes.empty() || k.color == a) {
          k.color = a;
          kept = &k.bytes;
          break;
        }
      }
      break;
    }
    case REP: cap = caps_[Cap::rep]; break;
    case SYNC: cap = caps_[Cap::sync]; break;
    case CURSOR_STYLE: cap = caps_[Cap::Ss]; break;
  }
  if (cap == nullptr) return {};
  if (kept != nullptr && !kept->empty()) return *kept;
  std::string bytes;
  append_cap_to(
      bytes, kind == CUP || kind == CSR || kind == REP ? cap_param(cap, a, b) : cap_param(cap, a));
  if (kept != nullptr) *kept = bytes;
  return bytes;
}

const char* cap_param(const char* cap, int a) { return tiparm(cap, a); }
const char* cap_param(const char* cap, int a, int b) { return tiparm(cap, a, b); }

}  // namespace tutor
