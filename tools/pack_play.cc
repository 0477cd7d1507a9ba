// tutor-pack play: the tutor's topic loop on the terminal, fed from a source file and its saves.
#include "pack_play.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/compiled_text.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/keyboard.h"
#include "console/screen_layout.h"
#include "content/compile_text.h"
#include "content/topic.h"
#include "content/topic_snapshot.h"
#include "driver/driver.h"
#include "file_watch.h"
#include "frame/frame.h"
#include "linux/linux_content.h"
#include "linux/terminal.h"
#include "pack_commands.h"
#include "pack_findings.h"
#include "pack_sources.h"
#include "platform/content_files.h"
#include "platform/quiet_platform.h"
#include "viewer/viewer.h"

namespace tutor {

namespace {

struct PlayOptions {
  std::string file;
  int page = 1;
  bool page_given = false;
  bool stored = false;
  bool watch = false;
};

// Gives -1 to go on, else the status: 0 after --help, 2 for a bad command line.
int parse_play_options(const std::vector<std::string>& args, PlayOptions& options) {
  PackStreams io;
  ArgScan scan = scan_arguments(args, {"--page", "--stored", "--watch"}, io);
  for (size_t i = 0; scan.status < 0 && i < scan.options.size(); i++) {
    const std::string& a = scan.options[i];
    if (a == "--page") {
      const std::string n = ++i < scan.options.size() ? scan.options[i] : "";
      options.page = std::atoi(n.c_str());
      options.page_given = true;
      if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos ||
          options.page < 1 || options.page > MAX_PAGES)
        scan.status = bad_command_line(
            "play", "--page takes a page number from 1 to " + std::to_string(MAX_PAGES), io);
    } else if (a == "--stored") {
      options.stored = true;
    } else if (a == "--watch") {
      options.watch = true;
    }
  }
  if (scan.status < 0 && scan.operands.size() != 1) scan.status = bad_command_line("play", "", io);
  if (scan.status < 0) options.file = scan.operands[0];
  std::fputs(io.out.c_str(), stdout);
  std::fputs(io.err.c_str(), stderr);
  return scan.status;
}

// A source as check found it: the stored form when it plays, and the finding
// that leads check's (the first error, else the first warning) as one line,
// with how many more there are.
struct Source {
  bool compiles = false;
  std::string stored;
  std::string finding;
  size_t more = 0;
  std::string findings;  // all of them, as check writes them
};

Source read_source(const PlayOptions& options, bool image) {
  Source source;
  PackStreams io;
  std::string data;
  CheckTotals totals;
  if (read_input(options.file, io, data)) {
    int status = check_contents(display_name(options.file), data, options.stored, image, false, io,
                                nullptr, &source.stored, &totals);
    source.compiles = status == 0;
  }
  source.findings = io.err;
  // The status row has no room for the program's name.
  source.finding = leading_finding(source.findings, totals, &source.more);
  return source;
}

// A finding as the status row shows it: cut after a word, where one ends in
// the row's second half, so that it and the count of the rest fit the row.
std::string status_row_text(const std::string& finding, size_t more) {
  const std::string rest = more ? " (+" + std::to_string(more) + " more)" : "";
  const size_t width = SCREEN_COLS;
  if (finding.size() + rest.size() <= width) return finding + rest;
  const std::string cut_mark = "...";
  size_t room = width - rest.size() - cut_mark.size();
  size_t cut = finding.rfind(' ', room);
  if (cut == std::string::npos || cut < room / 2) cut = room;
  return finding.substr(0, cut) + cut_mark + rest;
}

int page_count() {
  int n = 0;
  while (n < MAX_PAGES && toc[n].text) n++;
  return n;
}

// The pages of a topic in its stored form, compiled aside (0 where the
// compiler stops).
int count_pages(const std::string& stored) {
  QuietPlatform quiet;
  PlatformScope on_quiet(quiet);
  TopicSnapshot aside;
  int pages = 0;
  try {
    compile_topic_stored(stored);
    pages = page_count();
  } catch (const CompilerExit&) {
  }
  return pages;
}

// Thrown from a wait when the file was saved and compiles cleanly: the play
// stops where it is and begins again with the new text.
struct Reload {};
// Thrown from a key read when Q ends the preview.
struct EndPreview {};

// The tutor's terminal, with the preview's own ends: Q ends it wherever a key
// is read, except while the printer is held (there Q stops the printing, as
// in the tutor), and a finding stands on the status row once the display is on.
class PreviewTerminal : public TerminalPlatform {
 public:
  uint8_t read_key_byte() override {
    uint8_t byte = TerminalPlatform::read_key_byte();
    // The second byte of an extended key (0x51 is PgDn) is no letter.
    bool letter = !after_extended_;
    after_extended_ = byte == KEY_EXTENDED && letter;
    if (letter && !printing_ && (byte == 'q' || byte == 'Q')) throw EndPreview{};
    return byte;
  }
  void present() override {
    if (finding_shown_ && video_memory().display_enabled) {
      show_row(STATUS_ROW, status_row_text(finding_, more_));
      finding_shown_ = false;
    }
    TerminalPlatform::present();
  }
  void printer_open() override {
    printing_ = true;
    TerminalPlatform::printer_open();
  }
  void printer_close() override {
    TerminalPlatform::printer_close();
    printing_ = false;
  }
  // Shown on the status row at the next present() with the display on,
  // with the count of the findings after it; empty for none.
  void show_finding(const std::string& text, size_t more = 0) {
    finding_ = text;
    more_ = more;
    finding_shown_ = !text.empty();
  }

 private:
  void show_row(int row, std::string_view text) {
    uint8_t attr = active_attributes()[1];
    for (int c = 0; c < SCREEN_COLS; c++) {
      char ch = c < static_cast<int>(text.size()) ? text[static_cast<size_t>(c)] : ' ';
      video_memory().store_cell((row * SCREEN_COLS + c) * 2, static_cast<uint8_t>(ch), attr);
    }
  }

  bool after_extended_ = false;
  bool printing_ = false;
  std::string finding_;
  size_t more_ = 0;
  bool finding_shown_ = false;  // finding_ waits for the next present()
};

class Preview {
 public:
  Preview(const PlayOptions& options, bool image, Source first)
      : options_(options), image_(image), current_(std::move(first)) {}

  // Plays until R or Q; gives the exit status.
  int run() {
    std::string problem;
    if (options_.watch && !watch_.open(options_.file, &problem)) {
      std::fprintf(stderr, "tutor-pack: %s\n", problem.c_str());
      return 1;
    }
    terminal_.set_program_name("tutor-pack");
    if (!terminal_.start(&problem)) {
      std::fprintf(stderr, "tutor-pack: %s\n", problem.c_str());
      return 1;
    }
    PlatformScope on_terminal(terminal_);
    // The display question is left out: colour wherever the terminal has it.
    color_adapter =
        (terminal_.equipment_word() & EQUIPMENT_VIDEO_MASK) == EQUIPMENT_MONOCHROME ? 0 : 1;
    hide_cursor();
    if (options_.watch) terminal_.set_wait_descriptor(watch_.fd(), [this] { on_watch(); });
    terminal_.show_finding(current_.finding, current_.more);
    int page = options_.page;
    for (;;) {
      try {
        if (image_)
          play_image();
        else
          play_topic(page);
        break;
      } catch (const Reload&) {
        if (cur_page != nullptr) page = static_cast<int>(cur_page - toc) + 1;
        release_topic();
        current_ = std::move(next_);
      } catch (const EndPreview&) {
        break;
      }
    }
    release_topic();
    restore_console();
    terminal_.tell_device_faults();
    if (!watch_.ended().empty())
      std::fprintf(stderr, "tutor-pack: watching stopped: %s\n", watch_.ended().c_str());
    return 0;
  }

 private:
  void play_image() {
    uint8_t* image = compile_image_stored(current_.stored);
    show_screen(image);
    std::free(image);
    read_key();
  }

  void play_topic(int page) {
    compile_topic_stored(current_.stored);
    play_loaded_topic(page - 1);
  }

  // The watch descriptor is readable: a save that compiles ends the wait it
  // came in and plays with its findings; any other leaves the page as it is,
  // with what stops it on the status row.
  void on_watch() {
    bool saved = !watch_.saved().empty();
    if (!watch_.ended().empty()) {
      // The page plays on; no save can be seen any more.
      terminal_.show_finding("watching stopped: " + watch_.ended());
      return;
    }
    if (!saved) return;
    // check compiles aside: the topic playing is as it was after it.
    Source source = read_source(options_, image_);
    terminal_.show_finding(source.finding, source.more);
    if (!source.compiles) return;
    next_ = std::move(source);
    throw Reload{};
  }

  PlayOptions options_;
  bool image_;
  Source current_;
  Source next_;
  FileWatch watch_;
  PreviewTerminal terminal_;
};

// The whole tutorial from a folder of sources, as the tutor plays its packed
// folder: the display question, the logo, the menu and what it opens. With
// --watch a save that compiles plays the screen or topic it belongs to again
// when that shows, and is taken at its next showing otherwise.
class FolderPreview {
 public:
  FolderPreview(const PlayOptions& options, SourceFolder& folder)
      : options_(options), folder_(folder) {}

  int run() {
    std::string problem;
    std::vector<std::string> sources;
    for (const char* name : CONTENT_NAMES) sources.push_back(std::string(name) + ".txt");
    if (options_.watch && !watch_.open(options_.file, sources, &problem)) {
      std::fprintf(stderr, "tutor-pack: %s\n", problem.c_str());
      return 1;
    }
    terminal_.set_program_name("tutor-pack");
    if (!terminal_.start(&problem)) {
      std::fprintf(stderr, "tutor-pack: %s\n", problem.c_str());
      return 1;
    }
    PlatformScope on_terminal(terminal_);
    ContentFiles* before = content_files();
    set_content_files(&folder_);
    folder_.on_open = [this](const std::string& name) { showing(name); };
    static FolderPreview* active = nullptr;
    active = this;
    menu_hook = [] { active->menu_drawn(); };
    if (options_.watch) terminal_.set_wait_descriptor(watch_.fd(), [this] { on_watch(); });
    play();
    release_topic();
    reset_driver_state();
    set_content_files(before);
    restore_console();
    terminal_.tell_device_faults();
    if (!watch_.ended().empty())
      std::fprintf(stderr, "tutor-pack: watching stopped: %s\n", watch_.ended().c_str());
    return 0;
  }

 private:
  enum Stage { LOGO, MENU, ORDER, TOPIC };

  void play() {
    try {
      setup_display();
    } catch (const EndPreview&) {
      return;
    }
    Stage stage = LOGO;
    int page = 0;
    for (;;) {
      try {
        switch (stage) {
          case LOGO:
            doc_base = load_screen_image("LOGO.SCR");
            show_screen(doc_base);
            std::free(doc_base);
            doc_base = nullptr;
            logo_wait();
            std::free(menu_image);
            menu_image = load_screen_image("MENU.SCR");
            break;
          case ORDER: show_order_screen(); break;
          case TOPIC:
            open_content_file(showing_.c_str());
            load_topic();
            close_content_file();
            play_loaded_topic(page);
            release_topic();
            break;
          case MENU: break;
        }
        stage = MENU;
        menu_loop();  // ends by Q, or by a save of what shows
      } catch (const Reload&) {
        // What showed is played again from its new text. Images are freed
        // as soon as they are drawn; a topic is let go here.
        if (showing_ == "LOGO.SCR") {
          stage = LOGO;
        } else if (showing_ == "ORDER") {
          stage = ORDER;
        } else if (showing_ == "MENU.SCR") {
          stage = MENU;
        } else {
          stage = TOPIC;
          page = cur_page ? static_cast<int>(cur_page - toc) : 0;
          release_topic();
        }
      } catch (const EndPreview&) {
        return;
      }
    }
  }

  // `name` is about to show: its note goes on the status row with it.
  void showing(const std::string& name) {
    showing_ = name;
    size_t more = 0;
    std::string note = folder_.note(name, &more);
    terminal_.show_finding(note, more);
  }

  void menu_drawn() {
    if (menu_changed_) {
      menu_changed_ = false;
      std::free(menu_image);
      menu_image = load_screen_image("MENU.SCR");
    }
    showing("MENU.SCR");
  }

  void on_watch() {
    std::vector<std::string> saved = watch_.saved();
    if (!watch_.ended().empty()) {
      terminal_.show_finding("watching stopped: " + watch_.ended());
      return;
    }
    bool again = false;
    for (const std::string& source : saved) {
      std::string name = source.substr(0, source.size() - 4);  // without ".txt"
      std::string finding;
      size_t more = 0;
      bool plays = folder_.reload(name, &finding, &more);
      terminal_.show_finding(finding, more);
      if (!plays) continue;
      if (name == showing_) again = true;
      if (name == "MENU.SCR") menu_changed_ = true;
    }
    if (again) throw Reload{};
  }

  PlayOptions options_;
  SourceFolder& folder_;
  std::string showing_;  // the content file that shows
  bool menu_changed_ = false;
  FileWatch watch_;
  PreviewTerminal terminal_;
};

// Where the tutorial is found when a folder lacks a file: the tutor's own
// look-up without the current folder (the build's tutorial beside the
// program, then the installed one).
std::vector<std::string> installed_folders() {
  std::vector<std::string> folders = tutorial_folders();
  folders.erase(std::remove(folders.begin(), folders.end(), "."), folders.end());
  return folders;
}

int run_folder_play(const PlayOptions& options) {
  if (options.page_given || options.stored) {
    std::fputs("tutor-pack: --page and --stored are for one file, not a folder\n", stderr);
    return 2;
  }
  SourceFolder folder(options.file, installed_folders());
  std::string problem;
  if (!folder.load_all(&problem)) {
    std::fputs(problem.c_str(), stderr);
    return 1;
  }
  return FolderPreview(options, folder).run();
}

}  // namespace

int run_play_command(const std::vector<std::string>& args) {
  PlayOptions options;
  if (int status = parse_play_options(args, options); status >= 0) return status;
  struct stat st;
  if (stat(options.file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return run_folder_play(options);
  bool image = is_image_name(options.file);
  if (image && options.page_given) {
    std::fputs("tutor-pack: --page is for topics; a screen image has no pages\n", stderr);
    return 2;
  }
  Source source = read_source(options, image);
  if (!source.compiles) {
    std::fputs(source.findings.c_str(), stderr);
    return 1;
  }
  if (!image) {
    // check has refused a topic with no page.
    int pages = count_pages(source.stored);
    if (options.page > pages) {
      std::fprintf(stderr, "tutor-pack: %s has %d page%s: there is no page %d\n",
                   display_name(options.file).c_str(), pages, pages == 1 ? "" : "s", options.page);
      return 1;
    }
  }
  return Preview(options, image, std::move(source)).run();
}

}  // namespace tutor
