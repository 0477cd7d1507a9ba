// Content files: the descrambling reader, the line compiler and screen images.
#include "content/content.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/errors.h"
#include "console/keyboard.h"
#include "content/topic.h"
#include "platform/content_files.h"
#include "platform/shown_text.h"

namespace tutor {

const uint8_t ScrambleKey[8] = {0x6B, 0xD2, 0x17, 0xA8, 0x3E, 0xC5, 0x90, 0x4D};

// The starting values are set by reset_content_state, at load and at each reset.
ContentFile* content_file;
TUTOR_COMPILER_GLOBALS(TUTOR_DEFINE_GLOBAL)

namespace {

// Set while a screen image compiles: page headers then compile to nothing.
bool loading_image;

// A value outside 0x81..0x84 for codes that wrote nothing.
constexpr int NO_CODE = 0;

// The one open file, and the bytes read from content_files() into memory.
ContentFile open_file;
uint8_t read_buffer[65536];
// The open file comes from content_files() (else it is a text in memory).
bool reading_files;
// A text in memory goes on past the bytes kept of it.
bool text_goes_on;
// The name the open file was opened by; empty for a text in memory.
std::string open_name;

// Takes the next stored bytes of the open file; false at its end, or at
// MAX_CONTENT_BYTES when the file goes on (content_cut).
bool refill() {
  if (!content_file) return false;
  ContentFile& f = *content_file;
  ContentFiles* files = content_files();
  if (!f.more || !files) {
    if (text_goes_on) content_cut = true;
    return false;
  }
  size_t room = MAX_CONTENT_BYTES - f.taken;
  if (room == 0) {
    uint8_t extra;
    content_cut = files->read(&extra, 1) > 0;
    f.more = false;
    return false;
  }
  size_t n = files->read(read_buffer, room < sizeof read_buffer ? room : sizeof read_buffer);
  if (n == 0) {
    f.more = false;
    return false;
  }
  f.taken += n;
  f.next = read_buffer;
  f.end = read_buffer + n;
  return true;
}

// The next stored byte, or -1. With no file open, next and end are equal and
// refill gives false.
inline int next_stored_byte() {
  if (open_file.next == open_file.end && !refill()) return -1;
  return *open_file.next++;
}

// The open file gives end of file from here on: the block it fills is full.
void stop_reading() {
  if (!content_file) return;
  open_file.taken -= static_cast<size_t>(open_file.end - open_file.next);
  open_file.end = open_file.next;
  open_file.more = false;
  text_goes_on = false;
}

// read_content_char, inlined into the compiler's loops.
inline int next_char() {
  int b = next_stored_byte();
  if (b == -1) return -1;
  int c = decode_byte(static_cast<uint8_t>(b), key_index);
  key_index = (key_index + 1) & 7;
  return c;
}

void notify(CompileEvent event, int detail) {
  if (compile_hook) compile_hook(event, detail);
}

}  // namespace

void open_content_file(const char* name) {
  close_content_file();
  std::string why;
  ContentFiles* files = content_files();
  if (!files) internal_error(ERROR_FILE_NOT_FOUND, shown_text(name) + " not found");
  if (!files->open(name, &why)) internal_error(ERROR_FILE_NOT_FOUND, why);
  open_file = ContentFile{read_buffer, read_buffer, 0, true};
  reading_files = true;
  content_file = &open_file;
  open_name = name;
}

void open_content_text(const uint8_t* stored, size_t size) {
  close_content_file();
  size_t kept = size < MAX_CONTENT_BYTES ? size : MAX_CONTENT_BYTES;
  open_file = ContentFile{stored, stored + kept, kept, false};
  text_goes_on = size > kept;
  content_file = &open_file;
}

void close_content_file() {
  if (content_file && reading_files && content_files()) content_files()->close();
  content_file = nullptr;
  open_file = ContentFile{nullptr, nullptr, 0, false};
  reading_files = false;
  content_cut = false;
  text_goes_on = false;
  open_name.clear();
}

void content_error(ErrorCode code) {
  if (open_name.empty()) internal_error(code);
  internal_error(code, shown_text(open_name) + ": " + error_text(code));
}

size_t content_offset() {
  if (!content_file) return 0;
  return content_file->taken - static_cast<size_t>(content_file->end - content_file->next);
}

int read_content_char() { return next_char(); }

uint8_t* alloc_or_die(int size) {
  void* block = std::malloc(static_cast<size_t>(size));
  if (!block) internal_error(ERROR_NO_MEMORY);
  return static_cast<uint8_t*>(block);
}

void emit_byte(uint8_t b) {
  if (compile_limit && text_ptr >= compile_limit) {
    compile_overflow = true;
    notify(EVENT_BYTE_REFUSED, b);
    stop_reading();
    return;
  }
  *text_ptr++ = b;
  notify(EVENT_BYTE_WRITTEN, b);
}

bool compile_line() {
  for (;;) {
    int c = next_char();
    if (c == -1) return false;
    if (compile_char(c)) return !compile_overflow;
  }
}

bool compile_char(int c) {
  if (c == '\n') {
    emit_byte(CODE_END_LINE);
    if (cur_page && cur_page->kind == KIND_S3) emit_byte(compile_color);
    return true;
  }
  if (c == '~') {
    int r = compile_code();
    if (is_color_code(r)) compile_color = static_cast<uint8_t>(r);
    return false;
  }
  if (is_kept(c)) {
    emit_byte(static_cast<uint8_t>(c));
  } else if (c >= 0) {
    notify(EVENT_CHAR_DROPPED, c);
  }
  return false;
}

int compile_code() {
  int a = next_char();
  int b = next_char();
  int read = (a == -1) ? 0 : (b == -1) ? 1 : 2;
  a = to_upper(a);
  b = to_upper(b);

  uint8_t code = 0;
  switch (a) {
    case 'C':
      if (b >= '0' && b <= '3') code = static_cast<uint8_t>(CODE_COLOR_0 + (b - '0'));
      break;
    case 'P':
      if (b >= '1' && b <= '4') code = static_cast<uint8_t>(CODE_PAUSE_1 + (b - '1'));
      break;
    case 'T':
      if (b == 'X') code = CODE_TX_BEGIN;
      break;
    case 'W':
      if (b == 'I') code = CODE_WAIT;
      break;
    case 'E':
      if (b == 'T') code = CODE_TX_END;
      break;
    case 'S':
      if (b >= '1' && b <= '3') {
        uint16_t kind = static_cast<uint16_t>('S' * 256 + b);
        notify(EVENT_PAGE_HEADER, kind);
        if (loading_image) return NO_CODE;
        start_page(kind);
        return CODE_END_PAGE;
      }
      break;
    default: break;
  }
  if (code == 0) {
    notify(EVENT_UNKNOWN_CODE, read);
    return NO_CODE;
  }
  emit_byte(code);
  return code;
}

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n'; }
bool is_kept(int c) { return (c >= 0x20 && c <= 0x7E) || c == CHAR_STX || c == CHAR_ETX; }
bool is_visible(int c) { return c >= 0x21 && c <= 0x7E; }

void put_text(char* dest, const char* src) {
  while (*src) *dest++ = *src++;
}

uint8_t* load_screen_image(const char* name) {
  open_content_file(name);
  return compile_screen_image();
}

uint8_t* compile_screen_image() {
  uint8_t* block = alloc_or_die(SCREEN_IMAGE_SIZE);
  std::memset(block, CODE_END_LINE, SCREEN_IMAGE_SIZE);
  key_index = 0;
  text_ptr = block;

  // An image belongs to no page: no colour bytes after its line ends, and the
  // colour remembered for topics stays as it was.
  TocEntry* saved_page = cur_page;
  uint8_t saved_color = compile_color;
  cur_page = nullptr;
  loading_image = true;
  compile_limit = block + IMAGE_ROOM;
  compile_overflow = false;

  // Reading stops when the block is full.
  while (compile_line()) {
  }

  compile_limit = nullptr;
  loading_image = false;
  cur_page = saved_page;
  compile_color = saved_color;
  close_content_file();
  return block;
}

void reset_content_state() {
  close_content_file();
  TUTOR_COMPILER_GLOBALS(TUTOR_START_GLOBAL)
  loading_image = false;
}

namespace {
// The starting values hold from load on, before main runs.
[[maybe_unused]] const bool started = (reset_content_state(), true);
}  // namespace

}  // namespace tutor
