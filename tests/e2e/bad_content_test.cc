// The real tutor on bad content files: missing, empty, random bytes. The documented internal
// error with the terminal restored, or the run goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "tutor_run.h"

namespace e2e {
namespace {

enum class Contents { missing, empty, random };

struct BadFileCase {
  const char* name;
  const char* file;
  Contents contents;
  const char* key;    // pressed on the menu; empty where the file is needed before it
  const char* error;  // the message of the internal error, or null when the run goes on
};
void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.name; }

std::string random_bytes(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

class BadFile : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadFile, EndsWithTheDocumentedErrorOrGoesOn) {
  const BadFileCase& c = GetParam();
  const std::string file = c.file;
  TempDir dir;
  add_content(dir, SCREEN_FILES);
  add_content(dir, {"INTRO"});
  std::filesystem::remove(dir.file(file));
  if (c.contents == Contents::empty) dir.write(file, "");
  if (c.contents == Contents::random) dir.write(file, random_bytes(7, 4000));
  PtySession s(tutor_in(dir));

  ASSERT_TEXT(s, "Press M");
  s.send("c ");
  const bool menu_known = file != "MENU.SCR";
  if (*c.key != '\0') {
    if (menu_known) {
      ASSERT_TEXT(s, "E2E MENU");
    } else {
      s.settle();
    }
    s.send(c.key);
  }

  if (c.error != nullptr) {
    int status = s.wait_exit();
    EXPECT_TRUE(exited_with(status, 1)) << "status " << status << "\n" << s.dump();
    std::string line = std::string("  Internal error: ") + c.error;
    EXPECT_EQ(s.row(1), line) << s.dump();
    EXPECT_NE(s.output().find(line + " \r\n"), std::string::npos);
    expect_terminal_restored(s);
    return;
  }

  if (file == "ORDER") {
    // The ordering screen as it came out; any key leaves it.
    ASSERT_SCREEN(s, !s.contains("E2E MENU"));
    s.settle();
    s.send("x");
  } else if (file == "INTRO") {
    // No page in random bytes: a beep, and the menu stays.
    ASSERT_SCREEN(s, s.bells() == 1);
  } else if (!menu_known) {
    // H still leads from the menu that came out to the ordering screen.
    ASSERT_TEXT(s, "E2E ORDER SCREEN");
    s.send("x");
    s.settle();
  }
  if (menu_known) {
    ASSERT_TEXT(s, "E2E MENU");
  }
  s.settle();
  EXPECT_EQ(s.output().find("Internal error"), std::string::npos) << s.dump();
  s.send("q");
  int status = s.wait_exit();
  EXPECT_TRUE(exited_with(status, 0)) << "status " << status << "\n" << s.dump();
  expect_terminal_restored(s);
}

constexpr const char* NOT_FOUND = "required file not found.";
constexpr const char* PREMATURE_END = "premature end of file encountered.";

INSTANTIATE_TEST_SUITE_P(
    Files, BadFile,
    testing::Values(BadFileCase{"LOGO_missing", "LOGO.SCR", Contents::missing, "", NOT_FOUND},
                    BadFileCase{"LOGO_empty", "LOGO.SCR", Contents::empty, "", nullptr},
                    BadFileCase{"MENU_random", "MENU.SCR", Contents::random, "h", nullptr},
                    BadFileCase{"ORDER_empty", "ORDER", Contents::empty, "h", nullptr},
                    BadFileCase{"ORDER_random", "ORDER", Contents::random, "h", nullptr},
                    BadFileCase{"INTRO_missing", "INTRO", Contents::missing, "1", NOT_FOUND},
                    BadFileCase{"INTRO_empty", "INTRO", Contents::empty, "1", PREMATURE_END},
                    BadFileCase{"INTRO_random", "INTRO", Contents::random, "1", nullptr}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
