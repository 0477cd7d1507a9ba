// The peer benchmark's instructions per change, both programs counted by callgrind the same way.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "peer.h"

namespace peer {
namespace {

// Under callgrind a change takes many times as long: the quiet that tells
// that it is drawn whole is longer.
constexpr milliseconds SLOW_QUIET = 300ms;
constexpr milliseconds SLOW_LIMIT = 60s;
constexpr int TURNS = 2 * 2 * (S1_PAGES - 1);  // forth and back through the S1 pages, twice

// A key, and what the screen shows once its change is drawn.
struct Step {
  std::string key;
  std::function<bool(const e2e::PtySession&)> shown;
};
using Steps = std::vector<Step>;

// How a program is started and ended in a counted run.
struct Counted {
  e2e::SessionOptions options;
  std::string first_text;  // on the first screen
  Steps start;             // to where every run begins
  Steps finish;            // before the key that ends it
  std::string quit;
};

// The instructions a run executed in user space: the summary line of
// callgrind's output file.
long long callgrind_total(const std::string& path) {
  std::ifstream in(path);
  long long total = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("summary:", 0) == 0) return std::atoll(line.c_str() + 8);
    if (line.rfind("totals:", 0) == 0) total = std::atoll(line.c_str() + 7);
  }
  return total;
}

// Runs the program under callgrind through the steps, each key sent only
// once the change before it is drawn (a key read together with the one
// before would spare a drawing), and gives the instructions of the run.
long long run_counted(const Counted& p, const std::string& valgrind, const Steps& steps,
                      const std::string& out_file) {
  e2e::PtySession s(
      wrapped(p.options, valgrind, {"--tool=callgrind", "-q", "--callgrind-out-file=" + out_file}));
  wait_text(s, p.first_text, SLOW_LIMIT);
  read_until_quiet(s, Clock::now(), SLOW_QUIET);
  for (const Step& step : steps) {
    s.send(step.key);
    if (!s.wait_until([&] { return step.shown(s); }, SLOW_LIMIT))
      fail("under callgrind, no change after the key \"" + step.key + "\"", &s);
    read_until_quiet(s, Clock::now(), SLOW_QUIET);
  }
  s.send(p.quit);
  int status = s.wait_exit(SLOW_LIMIT);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail("a program under callgrind did not end cleanly", &s);
  long long total = callgrind_total(out_file);
  if (total <= 0) fail("no instruction count in " + out_file);
  return total;
}

// The instructions of each of the `counted` changes: a run through `before`
// and them, less a run through `before` alone, over their number.
double per_change(const Counted& p, const std::string& valgrind, const Steps& before,
                  const Steps& counted, const std::string& out_file) {
  Steps with = p.start;
  with.insert(with.end(), before.begin(), before.end());
  Steps without = with;
  with.insert(with.end(), counted.begin(), counted.end());
  with.insert(with.end(), p.finish.begin(), p.finish.end());
  without.insert(without.end(), p.finish.begin(), p.finish.end());
  long long a = run_counted(p, valgrind, with, out_file + ".with");
  long long b = run_counted(p, valgrind, without, out_file + ".without");
  return static_cast<double>(a - b) / static_cast<double>(counted.size());
}

// Where a program's callgrind output goes: the workspace, or with
// PEER_BENCH_CALLGRIND set, that folder, kept for callgrind_annotate.
std::string callgrind_file(const Workspace& w, const std::string& program) {
  const char* keep = std::getenv("PEER_BENCH_CALLGRIND");
  if (keep == nullptr || *keep == 0) return w.dir.file(program + ".callgrind");
  std::filesystem::create_directories(keep);
  return std::string(keep) + "/" + program + ".callgrind";
}

// The keys of the three changes, as each program takes them: the page turns
// from the start, the scrolls down after the keys that show the S3 page's
// top, the scrolls up after those that show its end.
struct ChangeKeys {
  Steps turns, to_s3, down, to_s3_end, up;
};

// Both programs are counted the same way; callgrind's files are named `out`.*.
Instructions count_changes(const Counted& p, const std::string& valgrind, const ChangeKeys& k,
                           const std::string& out) {
  Instructions n;
  n.page_turn = per_change(p, valgrind, {}, k.turns, out + ".page_turn");
  n.scroll_down = per_change(p, valgrind, k.to_s3, k.down, out + ".scroll_down");
  n.scroll_up = per_change(p, valgrind, k.to_s3_end, k.up, out + ".scroll_up");
  return n;
}

// Rows first_row on show `count` lines from `lines[from]` on.
bool shows_lines(const e2e::PtySession& s, int first_row, const std::vector<std::string>& lines,
                 int from, int count) {
  if (from < 0 || static_cast<size_t>(from) + static_cast<size_t>(count) > lines.size())
    return false;
  for (int i = 0; i < count; i++)
    if (!row_is(s, first_row + i, lines[static_cast<size_t>(from) + static_cast<size_t>(i)]))
      return false;
  return true;
}

// The page turns go forth through the S1 pages and back, twice: whether a
// turn goes forth, and the page it leads to.
bool turns_forth(int turn) { return turn % (2 * (S1_PAGES - 1)) < S1_PAGES - 1; }
int turned_to(int turn) {
  int i = turn % (2 * (S1_PAGES - 1));
  return turns_forth(turn) ? i + 2 : 2 * (S1_PAGES - 1) - i;
}

Instructions tutor_instructions(const Workspace& w, const Fixture& f, const std::string& valgrind) {
  Counted p;
  p.options = tutor_options(w.tutorial);
  p.first_text = "Press M";
  auto page = [&f](int n) {
    return [&f, n](const e2e::PtySession& s) {
      return s.contains(header_page(n)) && row_is(s, 2, f.s1[n - 1].front()) &&
             row_is(s, 22, f.s1[n - 1].back());
    };
  };
  auto menu = [](const e2e::PtySession& s) { return s.contains(MENU_TEXT); };
  p.start = {{"c", [](const e2e::PtySession& s) { return !s.contains("Press M"); }},
             {" ", menu},
             {"1", page(1)}};
  p.finish = {{"r", menu}};
  p.quit = "q";

  Steps turns;
  for (int i = 0; i < TURNS; i++) turns.push_back({turns_forth(i) ? " " : "b", page(turned_to(i))});
  // To the S3 page, whose rows 2 to 21 show its lines from `top` on.
  auto s3_from = [&f](int top) {
    return [&f, top](const e2e::PtySession& s) {
      return s.contains("U or PgUp") && row_is(s, 2, f.s3[top]) &&
             row_is(s, 21, f.s3[top + REGION_ROWS - 1]);
    };
  };
  Steps to_s3;
  for (int n = 2; n <= S1_PAGES; n++) to_s3.push_back({" ", page(n)});
  to_s3.push_back({" ", s3_from(0)});
  Steps down, up;
  for (int i = 1; i <= S3_SCROLLS; i++) down.push_back({"d", s3_from(i)});
  for (int i = S3_SCROLLS - 1; i >= 0; i--) up.push_back({"u", s3_from(i)});
  Steps to_s3_end = to_s3;
  to_s3_end.insert(to_s3_end.end(), down.begin(), down.end());

  std::string out = callgrind_file(w, "tutor");
  Instructions n = count_changes(p, valgrind, {turns, to_s3, down, to_s3_end, up}, out);

  // The glossary's longest page in the bundled tutorial, the fourth topic of
  // the menu, each page before it shown whole before the next key (the
  // first pauses).
  Counted g = p;
  g.options = tutor_options(w.bundled);
  auto glossary_from = [&f](int top) {
    return [&f, top](const e2e::PtySession& s) {
      return s.contains("U or PgUp") && shows_lines(s, 2, f.glossary, top, REGION_ROWS);
    };
  };
  g.start.pop_back();
  for (int k = 1; k < f.glossary_page; k++) {
    const auto& lines = f.glossary_pages[static_cast<size_t>(k - 1)];
    auto last = std::find_if(lines.rbegin(), lines.rend(), [](const auto& l) { return !blank(l); });
    if (last == lines.rend()) fail("a page of the glossary is blank");
    auto shown = [k, end = *last](const e2e::PtySession& s) {
      return s.contains(header_page(k)) && s.contains(end);
    };
    g.start.push_back({k == 1 ? "4" : " ", shown});
  }
  g.start.push_back({" ", glossary_from(0)});
  Steps g_down, g_up;
  for (int i = 1; i <= S3_SCROLLS; i++) g_down.push_back({"d", glossary_from(i)});
  for (int i = S3_SCROLLS - 1; i >= 0; i--) g_up.push_back({"u", glossary_from(i)});
  n.glossary_down = per_change(g, valgrind, {}, g_down, out + ".glossary_down");
  n.glossary_up = per_change(g, valgrind, g_down, g_up, out + ".glossary_up");
  return n;
}

Instructions less_instructions(const Workspace& w, const Fixture& f, const Paths& paths,
                               const std::string& valgrind) {
  std::vector<std::string> plain;
  std::istringstream in(f.plain);
  for (std::string line; std::getline(in, line);) plain.push_back(line);
  // Line `line` (1-based) of the text on the top row.
  auto top_is = [&plain](int line) {
    return [&plain, line](const e2e::PtySession& s) { return row_is(s, 0, plain[line - 1]); };
  };
  Counted p;
  p.options = less_options(paths, w.text);
  p.first_text = plain[0];
  p.quit = "q";

  Steps turns;
  for (int i = 0; i < TURNS; i++)
    turns.push_back({turns_forth(i) ? " " : "b", top_is(1 + LESS_ROWS * (turned_to(i) - 1))});
  // The S3 page's lines in the same rows as in the tutor: its line 20 on the
  // bottom row, and its first line on the top row.
  int s3_shown = f.s3_first + REGION_ROWS - LESS_ROWS;
  Steps to_s3 = {{std::to_string(s3_shown) + "g", top_is(s3_shown)}};
  Steps to_s3_end = {
      {std::to_string(f.s3_first + S3_SCROLLS) + "g", top_is(f.s3_first + S3_SCROLLS)}};
  Steps down, up;
  for (int i = 1; i <= S3_SCROLLS; i++) down.push_back({"j", top_is(s3_shown + i)});
  for (int i = S3_SCROLLS - 1; i >= 0; i--) up.push_back({"k", top_is(f.s3_first + i)});

  std::string out = callgrind_file(w, "less");
  Instructions n = count_changes(p, valgrind, {turns, to_s3, down, to_s3_end, up}, out);

  // The glossary's lines, its longest page in the same rows as in the tutor.
  // Its lines repeat (the blank ones): every row is compared.
  std::vector<std::string> glossary;
  std::istringstream g_in(slurp(w.glossary));
  for (std::string line; std::getline(g_in, line);) glossary.push_back(line);
  auto g_top_is = [&glossary](int line) {
    return [&glossary, line](const e2e::PtySession& s) {
      return shows_lines(s, 0, glossary, line - 1, LESS_ROWS);
    };
  };
  Counted g = p;
  g.options = less_options(paths, w.glossary);
  g.first_text = glossary[0];
  int g_shown = f.glossary_first + REGION_ROWS - LESS_ROWS;
  g.start = {{std::to_string(g_shown) + "g", g_top_is(g_shown)}};
  Steps g_down, g_up;
  for (int i = 1; i <= S3_SCROLLS; i++) g_down.push_back({"j", g_top_is(g_shown + i)});
  for (int i = S3_SCROLLS - 1; i >= 0; i--) g_up.push_back({"k", g_top_is(f.glossary_first + i)});
  Steps g_to_end = {{std::to_string(f.glossary_first + S3_SCROLLS) + "g",
                     g_top_is(f.glossary_first + S3_SCROLLS)}};
  n.glossary_down = per_change(g, valgrind, {}, g_down, out + ".glossary_down");
  n.glossary_up = per_change(g, valgrind, g_to_end, g_up, out + ".glossary_up");
  return n;
}

// The goal: instructions per change at most this share of less's.
constexpr double INSTRUCTIONS_OF_LESS = 0.5;

}  // namespace

void write_instructions(std::ostream& o, const Instructions& t, const Instructions& l,
                        bool& all_met) {
  o << "| change | tutor | less | tutor / less | goal (at most " << INSTRUCTIONS_OF_LESS
    << " x less) |\n|---|---|---|---|---|\n";
  auto row = [&](const std::string& what, double x, double y) {
    bool met = x <= INSTRUCTIONS_OF_LESS * y;
    all_met &= met;
    o << "| " << what << " | " << fmt("%.0f", x) << " | " << fmt("%.0f", y) << " | "
      << fmt("%.2f", x / y) << " | " << (met ? "met" : "**not met**") << " |\n";
  };
  row("a page turn: Space and B (tutor), Space and b (less), mean of " + std::to_string(TURNS),
      t.page_turn, l.page_turn);
  row("one line of S3 scrolling down: D (tutor), j (less), mean of " + std::to_string(S3_SCROLLS),
      t.scroll_down, l.scroll_down);
  row("one line of S3 scrolling up: U (tutor), k (less), mean of " + std::to_string(S3_SCROLLS),
      t.scroll_up, l.scroll_up);
  row("one line of the glossary's longest page scrolling down: D (tutor), j (less), mean of " +
          std::to_string(S3_SCROLLS),
      t.glossary_down, l.glossary_down);
  row("one line of the glossary's longest page scrolling up: U (tutor), k (less), mean of " +
          std::to_string(S3_SCROLLS),
      t.glossary_up, l.glossary_up);
}

void count_instructions(const Workspace& w, const Fixture& f, const Paths& paths, Instructions& t,
                        Instructions& l) {
  std::string valgrind = command_output("command -v valgrind");
  if (valgrind.empty()) fail("valgrind is not installed");
  std::fprintf(stderr, "peer_bench: instructions per change under callgrind ...\n");
  t = tutor_instructions(w, f, valgrind);
  l = less_instructions(w, f, paths, valgrind);
}

}  // namespace peer
