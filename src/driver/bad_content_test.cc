// The whole program on bad content: each content file missing, empty, cut short in a code, a
// title or a transmit block, or filled with random bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "driver/driver.h"
#include "testing/fake_session.h"
#include "testing/topic_fixture.h"

namespace tutor {
namespace {

constexpr const char* IMAGES[] = {"LOGO.SCR", "MENU.SCR", "ORDER"};
constexpr const char* TOPICS[] = {"INTRO", "LOGICDES", "ALARMDES", "GLOSSARY"};

// Sound content: every file ends its last line in a code, so that a cut
// can fall inside one.
std::string good_image(const std::string& name) { return "~C3" + name + " LINE\nsecond line~C0\n"; }

std::string good_topic() {
  std::string markup = "Topic Title\n~S1 First page\nPage one.~P1 More.\n~S3 Scroll page\n";
  markup += numbered_lines(1, 25);
  markup += "~S1 Send page\nData:~TX\nAB\nCD~ET\nafter\n";
  return markup;
}

// The markup up to the end of the first `mark`.
std::string cut_after(const std::string& markup, const std::string& mark) {
  size_t at = markup.find(mark);
  if (at == std::string::npos) throw std::logic_error("no " + mark + " in the markup");
  return markup.substr(0, at + mark.size());
}

constexpr const char LEAD[] = "  Internal error: ";
std::string message(const char* text) { return LEAD + std::string(text) + " \n"; }
const std::string NOT_FOUND = message("required file not found.");
const std::string PREMATURE_END = message("premature end of file encountered.");
const std::string TOC_EXCEEDED = message("table of contents array exceeded. ");

// What standard error says when a topic does not compile: the file, then the
// message that standard output gave.
std::string named(const std::string& file, const std::string& written) {
  std::string text = written.substr(sizeof LEAD - 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return "tutor: " + file + ": " + text + "\n";
}

enum class Outcome {
  error,    // ends with status 1 and `message`
  waiting,  // waits for a key with `rows` on the screen
  quit,     // plays through and quits with status 0, nothing on standard output
  any,      // quit, or one of the topic loader's documented errors
};

struct BadCase {
  std::string name;
  std::string file;
  bool missing = false;
  std::string markup;  // written in its stored form
  std::string stored;  // written as it stands, when not empty
  Outcome outcome;
  std::string message;
  std::vector<std::string> rows;  // waiting: the screen from row 0
  std::string sent;               // quit: what COM1 received
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

std::string menu_key(const std::string& file) {
  for (int i = 0; i < 4; i++)
    if (file == TOPICS[i]) return std::string(1, static_cast<char>('1' + i));
  return "";
}

// Stored bytes at random, or markup made of the characters markup is made
// of, so that codes, headers and line ends come often.
std::string random_bytes(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}
std::string random_markup(unsigned seed, size_t size) {
  static const std::string alphabet = "~~~~SSS123CPTXEWI0\n\n\n  \tab\r\x02";
  std::mt19937 random(seed);
  std::string markup(size, ' ');
  for (char& c : markup) c = alphabet[random() % alphabet.size()];
  return markup;
}

std::vector<BadCase> bad_cases() {
  std::vector<BadCase> cases;
  for (unsigned index = 0; index < 3; index++) {
    std::string file = IMAGES[index];
    std::string name = file == "LOGO.SCR" ? "LOGO" : file == "MENU.SCR" ? "MENU" : "ORDER";
    cases.push_back({name + "_missing", file, true, "", "", Outcome::error, NOT_FOUND, {}, ""});
    cases.push_back({name + "_empty", file, false, "", "", Outcome::waiting, "",
                     std::vector<std::string>(25, ""), ""});
    cases.push_back({name + "_cut_in_a_code",
                     file,
                     false,
                     cut_after(good_image(file), "second line~C"),
                     "",
                     Outcome::waiting,
                     "",
                     {file + " LINE", "second line", ""},
                     ""});
    unsigned seed = 1 + index;
    cases.push_back({name + "_random_bytes",
                     file,
                     false,
                     "",
                     random_bytes(seed, 3000),
                     Outcome::waiting,
                     "",
                     {},
                     ""});
    cases.push_back({name + "_random_markup",
                     file,
                     false,
                     random_markup(seed, 3000),
                     "",
                     Outcome::waiting,
                     "",
                     {},
                     ""});
  }
  const std::string topic = good_topic();
  const std::string data("AB\0CD", 5);
  const std::string data_thrice = data + data + data;
  const std::string cut_data("AB\0C", 4);
  const std::string cut_data_thrice = cut_data + cut_data + cut_data;
  for (unsigned index = 0; index < 4; index++) {
    std::string file = TOPICS[index];
    const std::string prefix = file + '_';
    auto add = [&](const std::string& what, const std::string& markup, Outcome outcome,
                   const std::string& text = "", const std::string& sent = "") {
      cases.push_back({prefix + what, file, false, markup, "", outcome, text, {}, sent});
    };
    cases.push_back({file + "_missing", file, true, "", "", Outcome::error, NOT_FOUND, {}, ""});
    add("sound", topic, Outcome::quit, "", data_thrice);
    add("empty", "", Outcome::error, PREMATURE_END);
    add("cut_in_the_topic_title", cut_after(topic, "Topic Ti"), Outcome::error, PREMATURE_END);
    add("cut_in_a_page_title", cut_after(topic, "~S3 Scroll pa"), Outcome::error, PREMATURE_END);
    // A page's first line must reach its line end.
    add("cut_in_a_code_of_a_first_line", cut_after(topic, "Page one.~P"), Outcome::error,
        PREMATURE_END);
    // The block runs to the end of the text; page 3 plays three times (Space,
    // the directory, the printout), and each play sends it.
    add("cut_in_the_end_code", cut_after(topic, "CD~E"), Outcome::quit, "", data_thrice);
    add("cut_in_a_transmit_block", cut_after(topic, "AB\nC"), Outcome::quit, "", cut_data_thrice);
    // Each file its own random contents.
    cases.push_back({file + "_random_bytes",
                     file,
                     false,
                     "",
                     random_bytes(10 + index, 6000),
                     Outcome::any,
                     "",
                     {},
                     ""});
    for (unsigned k = 0; k < 3; k++) {
      unsigned seed = 20 + 3 * index + k;
      add("random_markup_" + std::to_string(seed), random_markup(seed, 6000), Outcome::any);
    }
  }
  return cases;
}

// Writes the sound content, with the case's file in its bad form.
void write_content(ContentDir& dir, const BadCase& c) {
  for (const char* image : IMAGES) dir.write(image, good_image(image));
  for (const char* t : TOPICS) dir.write(t, good_topic());
  dir.remove(c.file);
  if (c.missing) return;
  if (c.stored.empty())
    dir.write(c.file, c.markup);
  else
    dir.write_stored(c.file, c.stored);
}

// Keys a tenth of a second apart: each one comes once the program waits.
struct Script {
  FakePlatform& fake;
  uint32_t due = 0;
  void type(std::string_view keys) {
    for (char k : keys) fake.add_key(static_cast<uint8_t>(k), due += 10);
  }
};

class BadContent : public testing::TestWithParam<BadCase> {};

TEST_P(BadContent, EndsWithTheDocumentedErrorOrShowsWhatItCan) {
  const BadCase& c = GetParam();
  ContentDir dir;
  write_content(dir, c);
  FakeSession s;
  Script script{s.fake};
  script.type("c");
  if (c.file == "LOGO.SCR") {
    script.type("\x13");  // Ctrl-S holds the logo: the run waits on it
  } else if (c.file == "MENU.SCR") {
    script.type(" ");
  } else if (c.file == "ORDER") {
    script.type(" h");
  } else {
    // The topic from the menu, then every kind of page command, R and Q.
    script.type(" ");
    script.type(menu_key(c.file));
    script.type("    g\rpyddurr");
    script.type("q");
  }

  int status = -1;
  bool waiting = false;
  try {
    run_program();
  } catch (const ProgramExit& e) {
    status = e.status;
  } catch (const KeysExhausted&) {
    waiting = true;
  }

  switch (c.outcome) {
    case Outcome::error:
      EXPECT_EQ(status, 1) << s.fake.screen();
      EXPECT_EQ(s.fake.stdout_text, c.message);
      if (c.message == PREMATURE_END) {
        EXPECT_EQ(s.fake.stderr_text, named(c.file, c.message));
      }
      EXPECT_TRUE(s.fake.restored);
      break;
    case Outcome::waiting:
      EXPECT_TRUE(waiting) << "status " << status << " " << s.fake.stdout_text;
      for (size_t r = 0; r < c.rows.size(); r++)
        EXPECT_EQ(trimmed(s.fake.row(static_cast<int>(r))), c.rows[r]) << s.fake.screen();
      break;
    case Outcome::quit:
      EXPECT_EQ(status, 0) << s.fake.stdout_text << s.fake.screen();
      EXPECT_EQ(s.fake.stdout_text, "");
      EXPECT_EQ(s.fake.sent, c.sent);
      break;
    case Outcome::any:
      if (status == 0) {
        EXPECT_EQ(s.fake.stdout_text, "");
      } else {
        EXPECT_EQ(status, 1) << (waiting ? "waiting for a key\n" : "") << s.fake.screen();
        EXPECT_TRUE(s.fake.stdout_text == PREMATURE_END || s.fake.stdout_text == TOC_EXCEEDED)
            << s.fake.stdout_text;
        EXPECT_EQ(s.fake.stderr_text, named(c.file, s.fake.stdout_text));
      }
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadContent, testing::ValuesIn(bad_cases()),
                         [](const testing::TestParamInfo<BadCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace tutor
