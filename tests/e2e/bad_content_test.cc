// The real tutor on bad content files: missing, empty, random bytes, devices, a FIFO, a folder, a
// huge file. The documented internal error with the terminal restored, or the run goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "content/compile_text.h"
#include "nobody.h"
#include "tutor_run.h"

namespace e2e {
namespace {

enum class Contents {
  missing,
  empty,
  random,
  zero,
  urandom,
  fifo,
  folder,
  unreadable,
  loop,
  sparse,
  unended,  // a topic whose only page has no line end
};

struct BadFileCase {
  const char* name;
  const char* file;
  Contents contents;
  const char* key;            // pressed on the menu; empty where the file is needed before it
  const char* error;          // the message of the internal error, or null when the run goes on
  const char* why = nullptr;  // what standard error says after the file's name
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
  const std::string path = dir.file(file);
  std::filesystem::remove(path);
  switch (c.contents) {
    case Contents::missing: break;
    case Contents::empty: dir.write(file, ""); break;
    case Contents::random: dir.write(file, random_bytes(7, 4000)); break;
    case Contents::zero: std::filesystem::create_symlink("/dev/zero", path); break;
    case Contents::urandom: std::filesystem::create_symlink("/dev/urandom", path); break;
    case Contents::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case Contents::folder: std::filesystem::create_directory(path); break;
    case Contents::unreadable:
      if (is_root() && !can_become_nobody()) GTEST_SKIP() << "root here cannot become uid 65534";
      dir.write(file, "x");
      ASSERT_EQ(chmod(path.c_str(), 0), 0);
      break;
    case Contents::loop: std::filesystem::create_symlink(file, path); break;
    case Contents::sparse:
      dir.write(file, "");
      std::filesystem::resize_file(path, uintmax_t{4} << 30);
      break;
    case Contents::unended:
      dir.write(file, tutor::encode_text("E2E TOPIC\n~S1 Page\nits only line, unended"));
      break;
  }
  SessionOptions options = tutor_in(dir);
  if (c.contents == Contents::unreadable) {
    // Root reads a file of mode 000: as root, the tutor runs as nobody.
    give_to_nobody(dir.path());
    options.program = runnable_by_nobody(TUTOR_BINARY);
    options.as_nobody = true;
  }
  PtySession s(options);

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
    // Standard error, after the message: the file and the reason, or where
    // the file was looked for.
    std::string said = "tutor: " + file + ": " + (c.why ? c.why : "") + "\r\n";
    if (c.contents == Contents::missing) said = "tutor: " + file + " not found in .\r\n";
    if (c.why != nullptr || c.contents == Contents::missing) {
      EXPECT_NE(s.output().find(line + " \r\n" + said), std::string::npos)
          << "no \"" << said << "\"\n"
          << s.dump();
    }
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
constexpr const char* TOO_LARGE = "topic file too large.";
constexpr const char* NOT_REGULAR = "not a regular file";

// Devices, FIFOs and a huge file end in an error or a display at once: a run
// that spun or blocked on them would miss every deadline here.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFile,
    testing::Values(
        BadFileCase{"LOGO_empty", "LOGO.SCR", Contents::empty, "", nullptr},
        BadFileCase{"LOGO_zero", "LOGO.SCR", Contents::zero, "", NOT_FOUND, NOT_REGULAR},
        BadFileCase{"LOGO_urandom", "LOGO.SCR", Contents::urandom, "", NOT_FOUND, NOT_REGULAR},
        BadFileCase{"LOGO_fifo", "LOGO.SCR", Contents::fifo, "", NOT_FOUND, NOT_REGULAR},
        BadFileCase{"LOGO_folder", "LOGO.SCR", Contents::folder, "", NOT_FOUND, "Is a directory"},
        BadFileCase{"LOGO_loop", "LOGO.SCR", Contents::loop, "", NOT_FOUND,
                    "Too many levels of symbolic links"},
        BadFileCase{"LOGO_sparse", "LOGO.SCR", Contents::sparse, "", nullptr},
        BadFileCase{"MENU_random", "MENU.SCR", Contents::random, "h", nullptr},
        BadFileCase{"MENU_fifo", "MENU.SCR", Contents::fifo, "", NOT_FOUND, NOT_REGULAR},
        BadFileCase{"MENU_sparse", "MENU.SCR", Contents::sparse, "h", nullptr},
        BadFileCase{"ORDER_empty", "ORDER", Contents::empty, "h", nullptr},
        BadFileCase{"ORDER_random", "ORDER", Contents::random, "h", nullptr},
        BadFileCase{"ORDER_urandom", "ORDER", Contents::urandom, "h", NOT_FOUND, NOT_REGULAR},
        BadFileCase{"ORDER_sparse", "ORDER", Contents::sparse, "h", nullptr},
        BadFileCase{"INTRO_missing", "INTRO", Contents::missing, "1", NOT_FOUND},
        // A topic that does not compile is named on standard error.
        BadFileCase{"INTRO_empty", "INTRO", Contents::empty, "1", PREMATURE_END, PREMATURE_END},
        BadFileCase{"INTRO_unended", "INTRO", Contents::unended, "1", PREMATURE_END, PREMATURE_END},
        BadFileCase{"INTRO_random", "INTRO", Contents::random, "1", nullptr},
        BadFileCase{"INTRO_zero", "INTRO", Contents::zero, "1", NOT_FOUND, NOT_REGULAR},
        BadFileCase{"INTRO_urandom", "INTRO", Contents::urandom, "1", NOT_FOUND, NOT_REGULAR},
        BadFileCase{"INTRO_fifo", "INTRO", Contents::fifo, "1", NOT_FOUND, NOT_REGULAR},
        BadFileCase{"INTRO_folder", "INTRO", Contents::folder, "1", NOT_FOUND, "Is a directory"},
        BadFileCase{"INTRO_unreadable", "INTRO", Contents::unreadable, "1", NOT_FOUND,
                    "Permission denied"},
        // Any reason the open gives, also where root reads every file.
        BadFileCase{"INTRO_loop", "INTRO", Contents::loop, "1", NOT_FOUND,
                    "Too many levels of symbolic links"},
        BadFileCase{"INTRO_sparse", "INTRO", Contents::sparse, "1", TOO_LARGE, TOO_LARGE}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
