// Direct colour read from terminfo entries compiled for the test, and its colours expanded.
#include "linux/terminfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "screen/glyphs.h"
#include "testing/temp_dir.h"

namespace tutor {
namespace {

// An entry compiled with tic into a folder of its own, set up as the
// terminal's description for the test's while (TERM and TERMINFO put back
// after).
class CompiledEntry {
 public:
  explicit CompiledEntry(const std::string& caps) {
    // A capability written before "use=" wins over the one inherited, so the case's own colors and
    // setaf replace those of xterm-256color and the rest of that entry fills in.
    dir_.write("entry.src",
               "tutor-test|an entry of the test,\n\t" + caps + ",\n\tuse=xterm-256color,\n");
    // With -x tic keeps names outside the standard set; without it RGB would be dropped from the
    // compiled entry.
    std::string tic = "tic -x -o '" + dir_.file("db") + "' '" + dir_.file("entry.src") + "' 2>'" +
                      dir_.file("tic.err") + "'";
    compiled_ = std::system(tic.c_str()) == 0;
    save("TERM", term_);
    save("TERMINFO", terminfo_);
    setenv("TERM", "tutor-test", 1);
    setenv("TERMINFO", dir_.file("db").c_str(), 1);
    int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    set_up_ = compiled_ && set_up_terminal_description(fd);
    close(fd);
    if (set_up_) load_terminal_caps(caps_);
  }
  // Only the environment goes back: the description stays current until the next successful set-up
  // frees it. The strings in caps_ point into it, so two entries must not be in use at once.
  ~CompiledEntry() {
    put_back("TERM", term_);
    put_back("TERMINFO", terminfo_);
  }
  // A copy would restore the environment a second time, and its ich1 could point into the other
  // object's ich1_filled.
  CompiledEntry(const CompiledEntry&) = delete;
  CompiledEntry& operator=(const CompiledEntry&) = delete;

  bool set_up() const { return set_up_; }
  const TerminalCaps& caps() const { return caps_; }

 private:
  static void save(const char* name, std::optional<std::string>& into) {
    if (const char* v = std::getenv(name)) into = v;
  }
  static void put_back(const char* name, const std::optional<std::string>& value) {
    // An empty optional means the variable was not set at all, which differs from set to an empty
    // string.
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }

  TempDir dir_;
  bool compiled_ = false;
  bool set_up_ = false;
  TerminalCaps caps_;
  std::optional<std::string> term_;
  std::optional<std::string> terminfo_;
};

struct DirectCase {
  const char* name;
  const char* caps;
  bool direct;
  RgbBits bits;
};

void PrintTo(const DirectCase& c, std::ostream* out) { *out << c.name; }

class DirectColourEntry : public testing::TestWithParam<DirectCase> {};

TEST_P(DirectColourEntry, IsToldByItsRgbOrItsColours) {
  CompiledEntry entry(GetParam().caps);
  ASSERT_TRUE(entry.set_up()) << GetParam().caps;
  EXPECT_EQ(entry.caps().direct_color, GetParam().direct);
  // The bits of a case that is not direct are never compared, so the palette case leaves them
  // empty.
  if (GetParam().direct) {
    const RgbBits& b = entry.caps().rgb_bits;
    EXPECT_EQ(b, GetParam().bits) << b.red << "/" << b.green << "/" << b.blue;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DirectColourEntry,
    testing::Values(DirectCase{"flag", "RGB, colors#0x1000000", true, {8, 8, 8}},
                    DirectCase{"number", "RGB#5, colors#0x8000", true, {5, 5, 5}},
                    DirectCase{"string", "RGB=5/6/5, colors#0x10000", true, {5, 6, 5}},
                    DirectCase{"palette", "colors#256", false, {}}),
    [](const testing::TestParamInfo<DirectCase>& info) { return std::string(info.param.name); });

// The colours of a direct-colour setaf, kept once made: each colour its own.
TEST(DirectColourEntry, ExpandsEachColourToItsOwnRgb) {
  // Numbers below 8 take the short form 3N; others are split into bytes. 0xFFFF55 gives
  // 0xFFFF55/65536 = 255, (0xFFFF55/256)&255 = 255 and 0xFFFF55&255 = 85.
  CompiledEntry entry(
      "RGB, colors#0x1000000, "
      "setaf=\\E[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/"
      "%{255}%&%d:%p1%{255}%&%d%;m");
  ASSERT_TRUE(entry.set_up());
  // Holds a reference to the entry's caps, so the entry must outlive it.
  TerminfoParams params(entry.caps());
  const RgbBits& bits = entry.caps().rgb_bits;
  // The first round makes each string and the second gets it from the slots kept by colour; a slot
  // matched wrongly would return another colour's bytes.
  for (int round = 0; round < 2; round++) {
    EXPECT_EQ(params.expand(CapParams::SETAF, direct_color(10, bits)), "\x1b[38:2::85:255:85m");
    EXPECT_EQ(params.expand(CapParams::SETAF, direct_color(14, bits)), "\x1b[38:2::255:255:85m");
    EXPECT_EQ(params.expand(CapParams::SETAF, direct_color(0, bits)), "\x1b[30m");
  }
}

}  // namespace
}  // namespace tutor
