// Content files: the stored (scrambled) form, the markup and its line compiler, screen images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/compiled_text.h"
#include "console/errors.h"
#include "console/globals.h"

namespace tutor {

// The fixed key of the stored form.
extern const uint8_t ScrambleKey[8];

// Reading stops after this many stored bytes of one file: a screen image is
// cut there, a topic that long is too large.
constexpr size_t MAX_CONTENT_BYTES = size_t{1} << 20;

// The open content file: the stored bytes at hand and how many were taken.
struct ContentFile {
  const uint8_t* next;  // the next stored byte to read
  const uint8_t* end;   // the end of the bytes at hand
  size_t taken;         // stored bytes taken from the file so far, up to end
  bool more;            // more bytes may come from content_files()
};

extern ContentFile* content_file;  // null when no file is open

// Opens a content file through content_files(); ERROR_FILE_NOT_FOUND if it cannot.
void open_content_file(const char* name);
// Makes a stored text in memory the open content_file (nothing is copied).
void open_content_text(const uint8_t* stored, size_t size);
void close_content_file();
// Ends the program on the open file's content: internal_error with the code,
// and on standard error the file's name with the code's message.
[[noreturn]] void content_error(ErrorCode code);
// The stored bytes read so far from the open file.
size_t content_offset();
// The next decoded character (0..127), or -1 at end of file.
int read_content_char();
// One character in either direction, at a key position.
inline uint8_t encode_byte(uint8_t plain, int position) {
  return static_cast<uint8_t>((plain * 2) ^ ScrambleKey[position & 7]);
}
inline uint8_t decode_byte(uint8_t stored, int position) {
  return static_cast<uint8_t>((stored ^ ScrambleKey[position & 7]) >> 1);
}

// A block from the heap (given back with std::free), or ERROR_NO_MEMORY.
uint8_t* alloc_or_die(int size);

// Writes one compiled byte at text_ptr (nothing at the limit).
void emit_byte(uint8_t b);
// Compiles up to and through a line end; false at end of file, and when the
// limit refused a byte (nothing more is read then).
bool compile_line();
bool compile_char(int c);
int compile_code();

bool is_blank(int c);
bool is_kept(int c);
bool is_visible(int c);
void put_text(char* dest, const char* src);

// A new 2080-byte ScreenImage compiled from the named file.
uint8_t* load_screen_image(const char* name);
// The same for the file already open as content_file, which it closes.
uint8_t* compile_screen_image();

// What the compiler does with the characters it reads, for tools that check
// markup (tutor-pack check). The tutor never sets the hook.
enum CompileEvent {
  EVENT_BYTE_WRITTEN,   // detail: the byte, now at text_ptr - 1
  EVENT_BYTE_REFUSED,   // detail: the byte, not written at compile_limit
  EVENT_CHAR_DROPPED,   // detail: the character, dropped from a line or a title
  EVENT_UNKNOWN_CODE,   // a "~" pair that is no code; detail: characters read after the "~"
  EVENT_PAGE_HEADER,    // "~S1".."~S3" just read; detail: the kind
  EVENT_PAGE_TITLE,     // the first character of a page title just read
  EVENT_TITLE_CUT,      // the first visible character past a title's room; detail: its size
  EVENT_TITLE_END,      // a title read; detail: 1 through its line end, 0 at end of file
  EVENT_CODES_DROPPED,  // a line dropped at a page start held codes, or changed the colour
};
using CompileHook = void (*)(CompileEvent event, int detail);

// The reader's and the compiler's state:
// - key_index: the position in the key of the next stored byte;
// - content_cut: the open file holds more than MAX_CONTENT_BYTES, and reading
//   stopped there;
// - compile_color: the colour remembered while compiling (0x81..0x84);
// - compile_limit: compiling never writes at or past this address; null means
//   no limit is set. What happens at the limit is up to the loader (cut for
//   images, error for topics);
// - compile_overflow: a byte was refused at the limit;
// - compile_hook: told of what the compiler does, where it is set.
#define TUTOR_COMPILER_GLOBALS(X)         \
  X(int, key_index, 0)                    \
  X(bool, content_cut, false)             \
  X(uint8_t, compile_color, CODE_COLOR_0) \
  X(uint8_t*, compile_limit, nullptr)     \
  X(bool, compile_overflow, false)        \
  X(CompileHook, compile_hook, nullptr)
TUTOR_COMPILER_GLOBALS(TUTOR_DECLARE_GLOBAL)

// Back to the state at program start (closes the file, forgets the limit).
void reset_content_state();

}  // namespace tutor
