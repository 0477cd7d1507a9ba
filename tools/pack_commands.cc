// The commands of tutor-pack: encode, decode, check and show content files.
#include "pack_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/errors.h"
#include "content/compile_text.h"
#include "content/content.h"
#include "content/topic.h"
#include "testing/quiet_platform.h"

namespace tutor {

namespace {

const char USAGE[] =
    "usage: tutor-pack encode SRC DEST\n"
    "       tutor-pack decode SRC DEST\n"
    "       tutor-pack check [--image|--topic] [--stored] [--strict] FILE...\n"
    "       tutor-pack show [--image|--topic] [--stored] FILE\n"
    "       tutor-pack play FILE [--page N] [--stored] [--watch]\n"
    "SRC or DEST \"-\" is standard input or output; --strict makes warnings fail.\n";

// Width of a text row, the text rows of an S1 page (rows 2 to 22) and the
// rows of the region of S2 and S3 pages (rows 2 to 21).
constexpr int SCREEN_WIDTH = 80;
constexpr int S1_TEXT_ROWS = 21;
constexpr int REGION_ROWS = 20;
// Compiled bytes a screen image may hold: its last 26 bytes stay 0x00.
constexpr int IMAGE_ROOM = SCREEN_IMAGE_SIZE - 26;

// --- Files ---

bool read_input(const std::string& path, PackStreams& io, std::string& data) {
  std::FILE* f = path == "-" ? io.in : std::fopen(path.c_str(), "rb");
  if (!f) {
    io.err += "tutor-pack: cannot open " + path + ": " + std::strerror(errno) + "\n";
    return false;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  bool failed = std::ferror(f);
  int saved_errno = errno;
  if (f != io.in) std::fclose(f);
  if (failed) {
    io.err += "tutor-pack: cannot read " + path + ": " + std::strerror(saved_errno) + "\n";
    return false;
  }
  return true;
}

// Writes DEST whole or not at all: a temporary file beside it, renamed over it.
bool write_output(const std::string& path, const std::string& data, PackStreams& io) {
  if (path == "-") {
    io.out += data;
    return true;
  }
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  bool ok = fd >= 0;
  int saved_errno = errno;
  if (ok) {
    mode_t mask = umask(0);
    umask(mask);
    ok = fchmod(fd, 0666 & ~mask) == 0;
    for (size_t done = 0; ok && done < data.size();) {
      ssize_t n = write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    if (!ok) saved_errno = errno;
    if (close(fd) != 0 && ok) {
      ok = false;
      saved_errno = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
      ok = false;
      saved_errno = errno;
    }
    if (!ok) unlink(temp.c_str());
  }
  if (!ok) io.err += "tutor-pack: cannot write " + path + ": " + std::strerror(saved_errno) + "\n";
  return ok;
}

std::string display_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }

// --- Places in the markup ---

struct Place {
  int line;
  int column;
};

Place place_of(std::string_view markup, size_t offset) {
  offset = std::min(offset, markup.size());
  Place p{1, 1};
  size_t line_start = 0;
  for (size_t i = 0; i < offset; i++) {
    if (markup[i] == '\n') {
      p.line++;
      line_start = i + 1;
    }
  }
  p.column = static_cast<int>(offset - line_start) + 1;
  return p;
}

size_t line_begin(std::string_view markup, size_t offset) {
  while (offset > 0 && markup[offset - 1] != '\n') offset--;
  return offset;
}

std::string located(const std::string& name, std::string_view markup, size_t offset, bool error,
                    const std::string& message) {
  Place p = place_of(markup, offset);
  return name + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
         (error ? "error: " : "warning: ") + message + "\n";
}

// Bytes above 127 cannot be stored: each run of them (one UTF-8 character,
// say) is reported once.
bool refuse_eight_bit(const std::string& name, std::string_view markup, PackStreams& io) {
  bool found = false;
  for (size_t i = 0; i < markup.size(); i++) {
    auto b = static_cast<uint8_t>(markup[i]);
    if (b < 0x80 || (i > 0 && static_cast<uint8_t>(markup[i - 1]) >= 0x80)) continue;
    char text[96];
    std::snprintf(text, sizeof text,
                  "byte 0x%02X is not a 7-bit character; content files hold only 0 to 127", b);
    io.err += located(name, markup, i, true, text);
    found = true;
  }
  return found;
}

// --- Check ---

std::string char_name(int c) {
  switch (c) {
    case '\t': return "tab";
    case '\r': return "carriage return";
    case '\n': return "line end";
    case -1: return "end of file";
    default: break;
  }
  char text[40];
  if (c >= 0x21 && c <= 0x7E)
    std::snprintf(text, sizeof text, "'%c'", c);
  else
    std::snprintf(text, sizeof text, "control character 0x%02X", c);
  return text;
}

// The text of internal_error without its lead and line end.
std::string tutor_message(const std::string& written) {
  std::string text = written;
  const char lead[] = "  Internal error: ";
  if (text.rfind(lead, 0) == 0) text.erase(0, sizeof lead - 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return " (the tutor stops: \"" + text + "\")";
}

class Checker;
Checker* active_checker = nullptr;

class Checker {
 public:
  Checker(std::string_view markup, bool image) : markup_(markup), image_(image) {}

  CheckResult run(std::string_view stored, std::string* show) {
    QuietPlatform quiet;
    set_platform(&quiet);
    reset_compiler_state();
    active_checker = this;
    compile_hook = [](CompileEvent event, int detail) { active_checker->on_event(event, detail); };
    uint8_t* image = nullptr;
    try {
      if (image_) {
        image = compile_image_stored(stored);
        if (first_refused_ >= 0)
          error(static_cast<size_t>(first_refused_), "screen image longer than its block of " +
                                                         std::to_string(IMAGE_ROOM) +
                                                         " compiled bytes: the rest is cut");
        look_at_image(image);
        if (show) *show = dump_image(image) + "\n";
      } else {
        compile_topic_stored(stored);
        look_at_topic();
        if (show) *show = show_topic();
      }
      result_.compiled = true;
    } catch (const CompilerExit&) {
      report_stop(quiet.exit_error, quiet.message);
    }
    std::free(image);
    reset_compiler_state();
    set_platform(nullptr);
    active_checker = nullptr;
    std::stable_sort(result_.findings.begin(), result_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    return result_;
  }

  void on_event(CompileEvent event, int detail) {
    long next = static_cast<long>(content_offset());
    size_t last = next > 0 ? static_cast<size_t>(next - 1) : 0;
    switch (event) {
      case EVENT_BYTE_WRITTEN: writes_.push_back({text_ptr - 1, last}); break;
      case EVENT_BYTE_REFUSED:
        if (first_refused_ < 0) first_refused_ = static_cast<long>(last);
        break;
      case EVENT_CHAR_DROPPED:
        if (detail == '\r' && last + 1 < markup_.size() && markup_[last + 1] == '\n')
          warn(last, "carriage return of a CR LF line end dropped");
        else
          warn(last, char_name(detail) + " dropped");
        break;
      case EVENT_UNKNOWN_CODE:
        unknown_code(static_cast<size_t>(next) - 1 - static_cast<size_t>(detail), detail);
        break;
      case EVENT_PAGE_HEADER:
        if (image_) {
          warn(last - 2, "page header in a screen image compiles to nothing");
        } else {
          header_offsets_.push_back(last - 2);
          phase_ = AFTER_HEADER;
        }
        break;
      case EVENT_PAGE_TITLE:
        phase_ = IN_PAGE_TITLE;
        if (!is_visible(detail))
          warn(last, "page title begins with an invisible character (" + char_name(detail) + ")");
        break;
      case EVENT_TITLE_CUT:
        warn(last, detail == TOPIC_TITLE_SIZE
                       ? "topic title longer than " + std::to_string(TOPIC_TITLE_SIZE - 1) +
                             " characters is cut"
                       : "page title longer than " + std::to_string(PAGE_TITLE_SIZE - 1) +
                             " characters is cut");
        break;
      case EVENT_CODES_DROPPED:
        warn(line_begin(markup_, last),
             "a line with no visible character at a page start is dropped with its codes");
        break;
      case EVENT_TITLE_END:
        title_at_eof_ = detail == 0;
        if (phase_ == IN_TOPIC_TITLE && !title_at_eof_) phase_ = AFTER_TOPIC_TITLE;
        if (phase_ == IN_PAGE_TITLE && !title_at_eof_) phase_ = IN_PAGE;
        break;
    }
  }

 private:
  enum Phase { IN_TOPIC_TITLE, AFTER_TOPIC_TITLE, AFTER_HEADER, IN_PAGE_TITLE, IN_PAGE };

  void warn(size_t offset, std::string message) {
    result_.findings.push_back({offset, false, std::move(message)});
  }
  void error(size_t offset, std::string message) {
    result_.findings.push_back({offset, true, std::move(message)});
  }

  void unknown_code(size_t tilde, int read) {
    std::string pair(markup_.substr(tilde + 1, static_cast<size_t>(read)));
    if (read < 2) {
      warn(tilde, "'~' at the end of the file is dropped");
    } else if (pair.find('\n') != std::string::npos) {
      warn(tilde, "'~' takes the line end: no code, and the two lines run together");
    } else if (is_visible(static_cast<uint8_t>(pair[0])) &&
               is_visible(static_cast<uint8_t>(pair[1]))) {
      warn(tilde, "'~" + pair + "' is no code and is dropped");
    } else {
      warn(tilde, "'~' followed by " + char_name(static_cast<uint8_t>(pair[0])) + " and " +
                      char_name(static_cast<uint8_t>(pair[1])) + " is no code and is dropped");
    }
  }

  // Why the tutor stopped, at the place that caused it.
  void report_stop(int code, const std::string& written) {
    std::string why = tutor_message(written);
    size_t header = header_offsets_.empty() ? 0 : header_offsets_.back();
    int page = cur_page ? static_cast<int>(cur_page - toc) + 1 : 0;
    if (code == ERROR_PREMATURE_END) {
      switch (phase_) {
        case IN_TOPIC_TITLE:
          error(place_end_of_first_line(), "end of file in the topic title line" + why);
          break;
        case AFTER_TOPIC_TITLE: error(0, "nothing follows the topic title line" + why); break;
        case AFTER_HEADER:
          error(header, "page header without a title before the end of the file" + why);
          break;
        case IN_PAGE_TITLE: error(header, "end of file in the page title line" + why); break;
        case IN_PAGE:
          error(header, "page " + std::to_string(page) +
                            " has no line with a visible character ended by a line end" + why);
          break;
      }
    } else if (code == ERROR_TOC_EXCEEDED) {
      error(header, "a 25th page header: a topic holds at most " + std::to_string(MAX_PAGES) +
                        " pages" + why);
    } else if (code == ERROR_TOPIC_TOO_LARGE) {
      error(first_refused_ >= 0 ? static_cast<size_t>(first_refused_) : markup_.size(),
            "topic longer than its block of " + std::to_string(TOPIC_BLOCK_SIZE) +
                " compiled bytes" + why);
    } else {
      error(0, "the compiler stopped" + why);
    }
  }

  size_t place_end_of_first_line() const {
    size_t end = markup_.find('\n');
    return end == std::string_view::npos ? markup_.size() : end;
  }

  // The markup offset of each compiled byte of the block at `base`.
  void resolve(const uint8_t* base, size_t length) {
    base_ = base;
    source_.assign(length, 0);
    for (const Write& w : writes_) {
      if (w.at >= base && w.at < base + length)
        source_[static_cast<size_t>(w.at - base)] = w.offset;
    }
  }

  // Where the markup of the compiled byte at index i begins: codes at their "~".
  size_t source_of(size_t i) const {
    size_t offset = source_[i];
    uint8_t b = base_[i];
    if (b >= CODE_COLOR_0 && b <= CODE_TX_END && offset >= 2 && markup_[offset - 2] == '~')
      return offset - 2;
    return offset;
  }

  void look_at_image(const uint8_t* image) {
    size_t length = static_cast<size_t>(text_ptr - image);
    resolve(image, length);
    look_at_lines(0, length, false, false);
  }

  void look_at_topic() {
    size_t length = static_cast<size_t>(text_ptr - doc_base);
    resolve(doc_base, length);
    size_t first = toc[0].text ? static_cast<size_t>(toc[0].text - doc_base) : length;
    if (first > 0) warn(source_of(0), "text before the first page header belongs to no page");
    for (int i = 0; i < MAX_PAGES && toc[i].text; i++) {
      size_t begin = static_cast<size_t>(toc[i].text - doc_base) + 2;
      size_t end = toc[i + 1].text ? static_cast<size_t>(toc[i + 1].text - doc_base) : length;
      uint16_t kind = toc[i].kind;
      Rows rows = look_at_lines(begin, end, kind == KIND_S1);
      look_at_transmits(begin, end, kind == KIND_S3);
      // Drawn with the display off, such a page is first seen after the
      // closing scroll of its live region, which has taken its first line.
      if (kind == KIND_S2 && rows.count <= REGION_ROWS && !rows.display_on)
        warn(header_offsets_[static_cast<size_t>(i)],
             "S2 page of " + std::to_string(REGION_ROWS) +
                 " lines or fewer with no wait or pause: its first line scrolls off before "
                 "the page is shown");
      // Scrolling brings in a line only up to its line end.
      bool ends_line = end - begin >= 2 && base_[end - 2] == CODE_END_LINE;
      if (kind == KIND_S3 && !toc[i + 1].text && rows.count > REGION_ROWS && !ends_line)
        warn(markup_.size(), "S3 page longer than " + std::to_string(REGION_ROWS) +
                                 " lines ends the file without a line end: its last line "
                                 "never scrolls into view");
    }
  }

  struct Rows {
    int count = 0;            // rows the text takes as it plays
    bool display_on = false;  // a wait or pause shows the page before its end
  };

  // Counts and measures the rows a page or image shows. On a page the data of
  // a transmit block that is carried out takes no row, as when it plays.
  Rows look_at_lines(size_t begin, size_t end, bool s1_page, bool page = true) {
    Rows rows;
    bool sending = false;
    for (size_t i = begin; i < end;) {
      if (sending) {
        while (i < end && base_[i] != CODE_TX_END) i++;
        if (i < end) i++;  // the rest of the line after the end is a row
        sending = false;
        if (i >= end) break;
      }
      rows.count++;
      if (s1_page && rows.count == S1_TEXT_ROWS + 1) {
        warn(line_begin(markup_, source_of(i)), "S1 page longer than " +
                                                    std::to_string(S1_TEXT_ROWS) +
                                                    " lines: the rest is not shown");
      }
      int columns = 0;
      uint8_t reported = 0;  // the wait or transmit code the line reports at its end
      for (; i < end && base_[i] != CODE_END_LINE; i++) {
        if (base_[i] == CODE_TX_BEGIN || base_[i] == CODE_WAIT) reported = base_[i];
        if (is_pause_code(base_[i])) {
          reported = 0;  // the line goes on with a fresh result
          rows.display_on = true;
        }
        if (!is_kept(base_[i])) continue;
        if (++columns == SCREEN_WIDTH + 1)
          warn(source_of(i), "line wider than " + std::to_string(SCREEN_WIDTH) + " columns");
      }
      if (i < end) {
        i++;  // the line end
        sending = page && reported == CODE_TX_BEGIN;
        if (reported == CODE_WAIT) rows.display_on = true;
      }
    }
    return rows;
  }

  void look_at_transmits(size_t begin, size_t end, bool s3_page) {
    for (size_t i = begin; i < end; i++) {
      if (base_[i] != CODE_TX_BEGIN) continue;
      // Each line of such a page begins with a colour byte, which goes out
      // with the data; and the data lines, skipped when the page is first
      // drawn, come in as text when it is scrolled.
      if (s3_page)
        warn(source_of(i),
             "transmit block on an S3 page: its data lines are sent with the colour byte "
             "that begins each, cut to 0x01 to 0x04 on the 7-bit line, and scrolling shows "
             "them as text");
      size_t line_end = i;
      while (line_end < end && base_[line_end] != CODE_END_LINE) line_end++;
      for (size_t j = i + 1; j < line_end; j++) {
        if (base_[j] == CODE_WAIT || is_pause_code(base_[j])) {
          warn(source_of(j), "a wait or pause after ~TX on its line: the block is never sent");
          break;
        }
      }
      bool ended = false;
      for (size_t j = line_end; j < end && !ended; j++) ended = base_[j] == CODE_TX_END;
      if (!ended)
        warn(source_of(i), "transmit block without its end: no ~ET on a later line of the page");
    }
  }

  std::string show_topic() const {
    auto quoted = [](const char* text) { return std::string("\"") + text + "\""; };
    auto lines = [](std::string text) {
      if (!text.empty() && text.back() != '\n') text += '\n';
      return text;
    };
    size_t length = static_cast<size_t>(text_ptr - doc_base);
    std::string out = "topic " + quoted(topic_title) + "\n";
    size_t first = toc[0].text ? static_cast<size_t>(toc[0].text - doc_base) : length;
    if (first > 0)
      out += "before the first page, shown nowhere:\n" +
             lines(dump_compiled(doc_base, doc_base + first));
    for (int i = 0; i < MAX_PAGES && toc[i].text; i++) {
      const uint8_t* end = toc[i + 1].text ? toc[i + 1].text : doc_base + length;
      out += "page " + std::to_string(i + 1) + " " + static_cast<char>(toc[i].kind >> 8) +
             static_cast<char>(toc[i].kind & 0xFF) + " " + quoted(toc[i].title) + "\n";
      out += lines(dump_compiled(toc[i].text + 2, end));
    }
    if (!toc[0].text) out += "no pages\n";
    return out;
  }

  struct Write {
    const uint8_t* at;
    size_t offset;
  };

  std::string_view markup_;
  bool image_;
  CheckResult result_;
  std::vector<Write> writes_;
  long first_refused_ = -1;
  std::vector<size_t> header_offsets_;
  Phase phase_ = IN_TOPIC_TITLE;
  bool title_at_eof_ = false;
  const uint8_t* base_ = nullptr;
  std::vector<size_t> source_;
};

// --- Commands ---

int usage(PackStreams& io) {
  io.err += USAGE;
  return 2;
}

}  // namespace

bool is_image_name(std::string name) {
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".TXT") == 0)
    name.resize(name.size() - 4);
  return name == "LOGO.SCR" || name == "MENU.SCR" || name == "ORDER";
}

namespace {

int encode_or_decode(bool encode, const std::vector<std::string>& args, PackStreams& io) {
  if (args.size() != 3) return usage(io);
  std::string input;
  if (!read_input(args[1], io, input)) return 1;
  if (encode && refuse_eight_bit(display_name(args[1]), input, io)) return 1;
  return write_output(args[2], encode ? encode_text(input) : decode_text(input), io) ? 0 : 1;
}

struct CompileOptions {
  int kind = 0;  // 0 by the file's name, 1 image, 2 topic
  bool stored = false;
  bool strict = false;  // a warning fails too
  std::vector<std::string> files;
};

bool parse_compile_options(const std::vector<std::string>& args, CompileOptions& options) {
  for (size_t i = 1; i < args.size(); i++) {
    const std::string& a = args[i];
    if (a == "--image" || a == "--topic") {
      int kind = a == "--image" ? 1 : 2;
      if (options.kind && options.kind != kind) return false;
      options.kind = kind;
    } else if (a == "--stored") {
      options.stored = true;
    } else if (a == "--strict") {
      options.strict = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return false;
    } else {
      options.files.push_back(a);
    }
  }
  return !options.files.empty();
}

// Checks one file; gives 1 when it could not be read or holds an error.
int check_file(const std::string& path, const CompileOptions& options, PackStreams& io,
               std::string* show) {
  std::string data;
  if (!read_input(path, io, data)) return 1;
  bool image = options.kind ? options.kind == 1 : is_image_name(path);
  return check_contents(display_name(path), data, options.stored, image, options.strict, io, show);
}

int check_command(const std::vector<std::string>& args, PackStreams& io) {
  CompileOptions options;
  if (!parse_compile_options(args, options)) return usage(io);
  int status = 0;
  for (const std::string& path : options.files) status |= check_file(path, options, io, nullptr);
  return status;
}

int show_command(const std::vector<std::string>& args, PackStreams& io) {
  CompileOptions options;
  if (!parse_compile_options(args, options) || options.files.size() != 1) return usage(io);
  std::string shown;
  int status = check_file(options.files[0], options, io, &shown);
  io.out += shown;
  return status;
}

}  // namespace

int check_contents(const std::string& name, const std::string& data, bool stored, bool image,
                   bool strict, PackStreams& io, std::string* show, std::string* stored_form) {
  std::string stored_text, markup;
  if (stored) {
    stored_text = data;
    markup = decode_text(stored_text);
  } else {
    if (refuse_eight_bit(name, data, io)) return 1;
    markup = data;
    stored_text = encode_text(markup);
  }
  CheckResult result = check_stored(stored_text, markup, image, show);
  for (const Finding& f : result.findings) {
    if (show && !f.error) continue;
    io.err += located(name, markup, f.offset, f.error, f.message);
  }
  if (stored_form) *stored_form = std::move(stored_text);
  bool failed = result.has_error() || (strict && !result.findings.empty());
  return failed ? 1 : 0;
}

bool CheckResult::has_error() const {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

CheckResult check_stored(std::string_view stored, std::string_view markup, bool image,
                         std::string* show) {
  return Checker(markup, image).run(stored, show);
}

int run_pack_command(const std::vector<std::string>& args, PackStreams& io) {
  if (args.empty()) return usage(io);
  const std::string& command = args[0];
  if (command == "encode") return encode_or_decode(true, args, io);
  if (command == "decode") return encode_or_decode(false, args, io);
  if (command == "check") return check_command(args, io);
  if (command == "show") return show_command(args, io);
  if (command == "--help" || command == "-h") {
    io.out += USAGE;
    return 0;
  }
  return usage(io);
}

}  // namespace tutor
