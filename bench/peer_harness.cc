// The peer benchmark's harness: the text both programs show, their sessions, and reading them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "console/compiled_text.h"
#include "content/compile_text.h"
#include "content/topic.h"
#include "peer.h"
#include "testing/fake_session.h"

namespace peer {

// Given a session, the message ends with its dump, so the error carries the state that a timeout
// or an unexpected screen left behind. Callers put nothing after it, as it always throws.
[[noreturn]] void fail(const std::string& what, const e2e::PtySession* s) {
  throw Failure(what + (s ? "\n" + s->dump() : ""));
}

std::string slurp(const std::string& path) { return e2e::read_file(path); }

std::string fmt(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// Takes its own copy, so the sort leaves the caller's order alone. An even count gives the mean of
// the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. No values give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The result is empty both when the command cannot be started and when it prints nothing;
// count_instructions takes that as "not installed". The exit status is not reported.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// --- The text. ---

// The visible lines of each page of a packed topic, codes left out; the
// PC's glyphs of STX and ETX as the tutor shows them.
std::vector<std::vector<std::string>> topic_pages(const std::string& packed_path) {
  std::string stored = slurp(packed_path);
  if (stored.empty()) fail("cannot read " + packed_path);
  tutor::FakeSession session;
  // Fills the shared table tutor::toc, which the loop below reads up to its first entry without
  // text. The lines are copied into strings, so the pages outlive release_topic.
  tutor::compile_topic_stored(stored);
  std::vector<std::vector<std::string>> pages;
  for (int i = 0; i < tutor::MAX_PAGES && tutor::toc[i].text; i++) {
    std::vector<std::string>& lines = pages.emplace_back();
    std::string line;
    // The loop has no bound of its own: only an end-of-page or end-of-text code stops it.
    for (const uint8_t* p = tutor::toc[i].text + 1;; p++) {
      uint8_t b = *p;
      if (b == tutor::CODE_END_PAGE || b == tutor::CODE_END_TEXT) break;
      if (b == tutor::CODE_END_LINE) {
        lines.push_back(line);
        line.clear();
      } else if (b >= 0x20 && b <= 0x7E) {
        line += static_cast<char>(b);
      } else if (b == 0x02) {
        line += "\u263B";
      } else if (b == 0x03) {
        line += "\u2665";
      }
    }
    // Keeps a last line that has no end-of-line code before the page's end.
    if (!line.empty()) lines.push_back(line);
  }
  tutor::release_topic();
  return pages;
}

std::vector<std::string> topic_lines(const std::string& packed_path) {
  std::vector<std::string> lines;
  for (const auto& page : topic_pages(packed_path))
    lines.insert(lines.end(), page.begin(), page.end());
  return lines;
}

// An empty line counts as blank too, since the search then finds nothing.
bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

namespace {

// Deals the pool out in order, no line used twice, into the markup for the tutor and the plain
// text for less. Titles, pause codes and the two closing pages go into the markup only, so line
// numbers in the plain text count just the dealt lines.
Fixture make_fixture(const std::vector<std::string>& pool) {
  Fixture f;
  size_t next = 0;
  int line_number = 0;
  // A page's first line is never blank: the tutor drops blank lines there.
  auto take = [&](int n) {
    while (next < pool.size() && blank(pool[next])) next++;
    if (next + static_cast<size_t>(n) > pool.size()) fail("the bundled topics are too short");
    std::vector<std::string> lines(pool.begin() + static_cast<long>(next),
                                   pool.begin() + static_cast<long>(next) + n);
    next += static_cast<size_t>(n);
    // Counted from 1 in the plain text, not in the pool, because skipped blank lines never reach
    // it: after 46 dealt lines the next block starts at 47, however many were skipped.
    int first = line_number + 1;
    for (const auto& l : lines) f.plain += l + "\n";
    line_number += n;
    return std::make_pair(lines, first);
  };
  f.markup = "Peer Benchmark\n";
  for (int p = 0; p < S1_PAGES; p++) {
    f.s1[p] = take(S1_LINES).first;
    f.markup += "~S1 Plain page " + std::to_string(p + 1) + "\n";
    for (const auto& l : f.s1[p]) f.markup += l + "\n";
  }
  std::tie(f.s3, f.s3_first) = take(S3_LINES);
  f.markup += "~S3 Scrolled by the reader\n";
  for (const auto& l : f.s3) f.markup += l + "\n";
  std::tie(f.s2, f.s2_first) = take(S2_LINES);
  f.markup += "~S2 Lines that scroll in\n";
  // The first REGION_ROWS lines carry no pause; each later one ends with a pause code, which the
  // plain text lacks.
  for (size_t i = 0; i < f.s2.size(); i++)
    f.markup += f.s2[i] + (i >= REGION_ROWS ? "~P1" : "") + "\n";
  f.markup += "~S1 A pause\nFour seconds of pause~P4 and the page waits for a key.\n";
  f.markup += "~S1 The end\nThe last page.\n";
  return f;
}

}  // namespace

void make_workspace(Workspace& w, Fixture& f) {
  w.tutorial = w.dir.file("fixture");
  w.bundled = w.dir.file("bundled");
  w.terminfo = w.dir.file("terminfo");
  std::filesystem::create_directories(w.tutorial);
  std::filesystem::create_directories(w.terminfo);
  // Without the recursive option this creates the folder and copies the files directly in it, but
  // not the contents of subfolders. It must come before the topics are read from the copy below.
  std::filesystem::copy(TUTORIAL_DIR, w.bundled);
  for (const char* name : {"LOGO.SCR", "MENU.SCR", "ORDER"})
    std::filesystem::copy_file(std::string(TUTORIAL_DIR) + "/" + name, w.tutorial + "/" + name);

  std::vector<std::string> pool;
  for (const char* topic : {"INTRO", "LOGICDES", "ALARMDES", "GLOSSARY"}) {
    auto lines = topic_lines(w.bundled + "/" + topic);
    pool.insert(pool.end(), lines.begin(), lines.end());
  }
  f = make_fixture(pool);
  // The glossary's longest page, and the glossary's lines for less.
  f.glossary_pages = topic_pages(w.bundled + "/GLOSSARY");
  const auto& glossary = f.glossary_pages;
  std::string glossary_text;
  int line_number = 0;
  for (size_t p = 0; p < glossary.size(); p++) {
    if (glossary[p].size() > f.glossary.size()) {
      f.glossary = glossary[p];
      f.glossary_page = static_cast<int>(p) + 1;
      f.glossary_first = line_number + 1;
    }
    for (const auto& l : glossary[p]) glossary_text += l + "\n";
    line_number += static_cast<int>(glossary[p].size());
  }
  if (static_cast<int>(f.glossary.size()) < REGION_ROWS + S3_SCROLLS ||
      f.glossary_first + REGION_ROWS - LESS_ROWS < 1)
    fail("the glossary's longest page is too short, or is its first");
  w.glossary = w.dir.file("glossary.txt");
  w.dir.write("glossary.txt", glossary_text);
  w.dir.write("fixture/INTRO", tutor::encode_text(f.markup));
  w.text = w.dir.file("fixture.txt");
  w.dir.write("fixture.txt", f.plain);
  w.dir.write("sync.ti",
              "xterm-256color-sync|xterm-256color announcing synchronized output,\n"
              "\tSync=\\E[?2026%?%p1%{1}%-%tl%eh%;,\n\tuse=xterm-256color,\n");
  // The -x option makes tic keep Sync, which is not a standard capability name; -o puts the entry
  // in the workspace instead of the user's own database.
  if (std::system(("tic -x -o '" + w.terminfo + "' '" + w.dir.file("sync.ti") + "'").c_str()) != 0)
    fail("tic could not compile the terminfo entry");
}

// --- The programs. ---

e2e::SessionOptions tutor_options(const std::string& cwd) {
  e2e::SessionOptions o;
  o.program = TUTOR_BINARY;
  o.cwd = cwd;
  return o;
}

e2e::SessionOptions less_options(const Paths& paths, const std::string& file) {
  e2e::SessionOptions o;
  o.program = paths.less;
  o.args = {file};
  o.before = "$ less";
  // Clears options, preprocessors and key files the user may have set for less, and turns its
  // history file off, so that runs do not depend on the user's setup.
  o.env = {{"LESS", ""},          {"LESSOPEN", ""}, {"LESSCLOSE", ""},
           {"LESSHISTFILE", "-"}, {"LESSKEY", ""},  {"LESSKEYIN", ""}};
  return o;
}

// Runs a session's program under a wrapper (strace, time): the program and
// its arguments go after the wrapper's.
e2e::SessionOptions wrapped(e2e::SessionOptions o, const std::string& wrapper,
                            std::vector<std::string> wrapper_args) {
  // Only the program and arguments change; the folder, environment and other options stay. Program
  // less with argument f under strace -c becomes strace with -c, less, f.
  wrapper_args.push_back(o.program);
  wrapper_args.insert(wrapper_args.end(), o.args.begin(), o.args.end());
  o.program = wrapper;
  o.args = wrapper_args;
  return o;
}

void tutor_to_menu(e2e::PtySession& s) {
  wait_text(s, "Press M");
  s.send("c");
  if (!s.wait_until([&] { return !s.contains("Press M"); })) fail("no logo", &s);
  s.send(" ");
  wait_text(s, MENU_TEXT);
}

// --- Reading a session's output. ---

double wall_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Waits in rounds of `quiet` until one passes without output. With 20 ms and output at 5 and 12
// ms, the first round ends at 20, the second at 40, and `last` is still 12. Without any output,
// both times stay at `since`.
Quiet read_until_quiet(e2e::PtySession& s, Clock::time_point since, milliseconds quiet) {
  Quiet q;
  size_t seen = s.output().size();
  q.last = q.first = since;
  auto note = [&] {
    if (s.output().size() != seen) {
      seen = s.output().size();
      q.last = Clock::now();
      q.last_s = wall_now();
      if (q.first_s == 0) {
        q.first_s = q.last_s;
        q.first = q.last;
      }
    }
    // Never true, so the wait is not cut short by output and each round lasts its full time.
    return false;
  };
  for (;;) {
    size_t at = seen;
    s.wait_until(note, quiet);
    if (seen == at) break;
  }
  q.end = seen;
  return q;
}

// Latency runs from just before the key is sent to the last output seen, so the quiet wait that
// follows is not counted in it.
Change press(e2e::PtySession& s, std::string_view key) {
  Change c;
  read_until_quiet(s, Clock::now(), 20ms);  // nothing of an earlier change counts
  c.begin = s.output().size();
  auto sent = Clock::now();
  s.send(key);
  Quiet q = read_until_quiet(s, sent);
  c.end = q.end;
  c.latency_ms = std::chrono::duration<double, std::milli>(q.last - sent).count();
  c.first_byte_ms = std::chrono::duration<double, std::milli>(q.first - sent).count();
  c.first_s = q.first_s;
  c.last_s = q.last_s;
  if (c.bytes() == 0) fail("no output after the key \"" + std::string(key) + "\"", &s);
  return c;
}

void wait_text(e2e::PtySession& s, const std::string& text, milliseconds limit) {
  if (!s.wait_for_text(text, limit)) fail("waiting for \"" + text + "\"", &s);
}

// The closing space keeps page 1 from matching page 12.
std::string header_page(int n) { return "page " + std::to_string(n) + " "; }

bool row_is(const e2e::PtySession& s, int row, const std::string& text) {
  std::string r = s.row(row);
  // Trailing spaces are dropped from the expected text before comparing. For a blank line the
  // search gives npos, which plus 1 wraps to 0, so an empty row is expected.
  std::string t = text.substr(0, text.find_last_not_of(' ') + 1);
  return r == t;
}

}  // namespace peer
