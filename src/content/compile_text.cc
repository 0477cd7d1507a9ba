// Compiling markup held in memory, and a readable dump of compiled text.
#include "content/compile_text.h"

#include <cstdio>
#include <cstring>

#include "console/compiled_text.h"
#include "content/content.h"
#include "content/topic.h"

namespace tutor {

namespace {

// Closes the in-memory content file also when the compiler ends the program
// (a test's fake exit throws), before the text it reads goes away.
struct FileCloser {
  // Closing twice does no harm: when the compiler has already closed the file, this finds
  // content_file null and merely resets the same state.
  ~FileCloser() { close_content_file(); }
};

// Null tells dump_compiled to write the byte in hex. CODE_END_PAGE is not named here, as its name
// depends on its address.
const char* code_name(uint8_t b) {
  switch (b) {
    case CHAR_STX: return "<STX>";
    case CHAR_ETX: return "<ETX>";
    case CODE_COLOR_0: return "{C0}";
    case CODE_COLOR_1: return "{C1}";
    case CODE_COLOR_2: return "{C2}";
    case CODE_COLOR_3: return "{C3}";
    case CODE_TX_BEGIN: return "{TX}";
    case CODE_WAIT: return "{WI}";
    case CODE_PAUSE_1: return "{P1}";
    case CODE_PAUSE_2: return "{P2}";
    case CODE_PAUSE_3: return "{P3}";
    case CODE_PAUSE_4: return "{P4}";
    case CODE_TX_END: return "{ET}";
    case CODE_END_TEXT: return "{END}";
    default: return nullptr;
  }
}

// The page start at p: its kind from the toc entry that points at it.
std::string page_start_name(const uint8_t* p) {
  // The first entry without text ends the search. The kind holds two characters, the high byte
  // first: 0x5331 gives "S1".
  for (int i = 0; i < TOC_SIZE && toc[i].text; i++) {
    if (toc[i].text == p) {
      return std::string("{") + static_cast<char>(toc[i].kind >> 8) +
             static_cast<char>(toc[i].kind & 0xFF) + "}";
    }
  }
  // No toc entry points here, as with bytes that are not part of the loaded topic.
  return "{PG}";
}

}  // namespace

// A byte's stored form depends on its position, counted from 0, so a text must be encoded whole
// and not in pieces.
std::string encode_text(std::string_view markup) {
  std::string stored(markup.size(), '\0');
  for (size_t j = 0; j < markup.size(); j++)
    stored[j] =
        static_cast<char>(encode_byte(static_cast<uint8_t>(markup[j]), static_cast<int>(j)));
  return stored;
}

std::string decode_text(std::string_view stored) {
  std::string markup(stored.size(), '\0');
  for (size_t j = 0; j < stored.size(); j++)
    markup[j] =
        static_cast<char>(decode_byte(static_cast<uint8_t>(stored[j]), static_cast<int>(j)));
  return markup;
}

void open_stored_text(std::string_view stored) {
  open_content_text(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
  // The reader must start at the position encode_text counted from; an index left over from an
  // earlier file would decode the text wrongly.
  key_index = 0;
}

void compile_topic_stored(std::string_view stored) {
  FileCloser closer;
  open_stored_text(stored);
  load_topic();
}

// The encoded temporary lives until the end of this full expression, so it outlasts the compile
// that reads it.
void compile_topic_text(std::string_view markup) { compile_topic_stored(encode_text(markup)); }

uint8_t* compile_image_stored(std::string_view stored) {
  FileCloser closer;
  open_stored_text(stored);
  return compile_screen_image();
}

uint8_t* compile_image_text(std::string_view markup) {
  return compile_image_stored(encode_text(markup));
}

// The order of the tests matters: 0x00, STX and ETX are also below 0x20 and must be recognised
// before the hex form. 0x7F is neither text nor below 0x20 and comes out as {x7F}.
std::string dump_compiled(const uint8_t* begin, const uint8_t* end) {
  std::string out;
  for (const uint8_t* p = begin; p < end; p++) {
    uint8_t b = *p;
    if (b == CODE_END_LINE) {
      out += '\n';
    } else if (b >= 0x20 && b <= 0x7E) {
      out += static_cast<char>(b);
    } else if (b == CODE_END_PAGE) {
      out += page_start_name(p);
    } else if (const char* name = code_name(b)) {
      out += name;
    } else if (b < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<0x%02X>", b);
      out += hex;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "{x%02X}", b);
      out += hex;
    }
  }
  return out;
}

std::string dump_topic() {
  if (!doc_base) return "";
  // One is added to the end so that {END} is shown; without an end code the whole block is dumped.
  const uint8_t* end =
      static_cast<const uint8_t*>(std::memchr(doc_base, CODE_END_TEXT, TOPIC_BLOCK_SIZE));
  return dump_compiled(doc_base, end ? end + 1 : doc_base + TOPIC_BLOCK_SIZE);
}

std::string dump_image(const uint8_t* image) {
  // compile_screen_image fills the block with CODE_END_LINE beforehand, so the unused tail and any
  // blank last lines are trimmed alike; an image of nothing else gives an empty string.
  int last = SCREEN_IMAGE_SIZE;
  while (last > 0 && image[last - 1] == CODE_END_LINE) last--;
  return dump_compiled(image, image + last);
}

}  // namespace tutor
