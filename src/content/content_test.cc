// Tests of the stored form, the line compiler and screen images.
#include "content/content.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "content/compile_text.h"
#include "content/topic.h"
#include "testing/fake_session.h"

namespace tutor {
namespace {

// Content files in memory, stored from their markup.
struct Files : FakeContentFiles {
  void write(const char* name, std::string_view markup) { stored[name] = encode_text(markup); }
};

// Compiles markup line by line at a scratch buffer, as the line compiler
// would inside a topic; gives the bytes written, visibly.
struct LineCompile {
  // The constructor sets no compile_limit, so the markup given here has to compile to 512 bytes or
  // fewer.
  uint8_t buffer[512] = {};
  std::string stored;
  std::string dump;
  int lines = 0;  // compile_line calls that ended at a line end

  explicit LineCompile(std::string_view markup) : stored(encode_text(markup)) {
    // The stored text is read in place, not copied, so it sits in a member that lives past
    // close_content_file.
    open_stored_text(stored);
    text_ptr = buffer;
    while (compile_line()) lines++;
    close_content_file();
    dump = dump_compiled(buffer, text_ptr);
  }
};

TEST(StoredForm, RoundTripOfEveryCharacter) {
  FakeSession s;
  std::string markup;
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 128; c++) markup.push_back(static_cast<char>(c));
  // A character is doubled before the key is applied, which leaves bit 0 to the key alone. 'A'
  // (0x41) at position 0 becomes 0x82 ^ 0x6B = 0xE9, and decoding gives 0x82 >> 1 = 0x41 again.
  std::string stored = encode_text(markup);
  ASSERT_EQ(stored.size(), markup.size());
  EXPECT_EQ(decode_text(stored), markup);
  // Each stored byte's lowest bit is the key's at that position.
  for (size_t j = 0; j < stored.size(); j++)
    EXPECT_EQ(static_cast<uint8_t>(stored[j]) & 1, ScrambleKey[j % 8] & 1) << j;
}

TEST(StoredForm, KeyPositionsRepeatEveryEightBytesAndRestartPerFile) {
  FakeSession s;
  std::string stored = encode_text("AAAAAAAAAAAAAAAA");
  // Positions are taken modulo 8, so bytes 0 and 8 meet the same key byte.
  EXPECT_EQ(stored.substr(0, 8), stored.substr(8, 8));
  // The key is not one repeated byte: neighbouring positions differ.
  EXPECT_NE(stored[0], stored[1]);
  // A second call gives the same bytes only if no key position is carried over from the first.
  EXPECT_EQ(encode_text("AAAAAAAAAAAAAAAA"), stored);
}

TEST(StoredForm, LowestBitIsIgnored) {
  FakeSession s;
  std::string stored = encode_text("Hello, world");
  std::string flipped = stored;
  // decode_byte shifts bit 0 out after applying the key, so flipping it in each byte cannot change
  // the text.
  for (char& b : flipped) b = static_cast<char>(b ^ 1);
  EXPECT_EQ(decode_text(flipped), "Hello, world");
}

TEST(StoredForm, EndOfFileStaysAndKeepsKeyIndex) {
  FakeSession s;
  std::string stored = encode_text("abc");
  open_stored_text(stored);
  EXPECT_EQ(read_content_char(), 'a');
  EXPECT_EQ(read_content_char(), 'b');
  EXPECT_EQ(read_content_char(), 'c');
  EXPECT_EQ(key_index, 3);
  EXPECT_EQ(read_content_char(), -1);
  EXPECT_EQ(read_content_char(), -1);
  // The reader returns -1 before it moves the key on, so repeated reads at the end leave the
  // position at 3.
  EXPECT_EQ(key_index, 3);
  close_content_file();
}

TEST(StoredForm, FileIsReadWithoutTranslation) {
  FakeSession s;
  Files dir;
  // Reading in a text mode could turn CR LF into LF or take 0x1A for the end of the file. The
  // literal is split because "\x1a" would otherwise take the 'a' of "after" as one more hex digit.
  std::string markup =
      "line\r\n\x1a"
      "after\n";
  dir.write("FILE", markup);
  open_content_file("FILE");
  // open_content_file leaves the key position alone, unlike open_stored_text, so the caller starts
  // it at 0 before reading.
  key_index = 0;
  std::string got;
  for (int c = read_content_char(); c != -1; c = read_content_char())
    got.push_back(static_cast<char>(c));
  close_content_file();
  EXPECT_EQ(got, markup);
}

TEST(StoredForm, AFileThatCannotBeReadEndsTheProgramAndSaysWhy) {
  struct Case {
    const char* refused;  // the reason the files give, or null for a missing file
    const char* said;     // on standard error
  } cases[] = {
      {nullptr, "tutor: NOFILE not found\n"},
      {"Is a directory", "tutor: NOFILE: Is a directory\n"},
  };
  for (const Case& c : cases) {
    FakeSession s;
    Files dir;
    if (c.refused) dir.refused["NOFILE"] = c.refused;
    try {
      open_content_file("NOFILE");
      // internal_error leaves by throwing ProgramExit under the fake platform, so this line is
      // reached only if the open wrongly succeeds.
      ADD_FAILURE() << "no exit";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_TRUE(s.fake.restored);
    // Standard output is the same for both cases; only standard error tells a missing file from a
    // refused one.
    EXPECT_EQ(s.fake.stdout_text, "  Internal error: required file not found. \n");
    EXPECT_EQ(s.fake.stderr_text, c.said);
    // The previous file is closed first and content_file is set only after a successful open, so a
    // failure leaves it null.
    EXPECT_EQ(content_file, nullptr);
  }
}

// A content file's name in a message shows its control bytes: no escape
// acts on the terminal, no newline splits the message.
TEST(StoredForm, ANameInAMessageShowsItsControlBytes) {
  {
    FakeSession s;
    Files dir;
    dir.write("T\x1b[2J\n", "x");
    open_content_file("T\x1b[2J\n");
    EXPECT_THROW(content_error(ERROR_PREMATURE_END), ProgramExit);
    EXPECT_TRUE(s.fake.stderr_text.starts_with("tutor: T<0x1b>[2J<0x0a>: ")) << s.fake.stderr_text;
    EXPECT_EQ(s.fake.stderr_text.find('\x1b'), std::string::npos);
  }
  {
    FakeSession s;
    // With no content files at all, open_content_file makes the "not found" text itself, and the
    // name must pass through shown_text there too.
    set_content_files(nullptr);
    EXPECT_THROW(open_content_file("T\x1b"), ProgramExit);
    EXPECT_EQ(s.fake.stderr_text, "tutor: T<0x1b> not found\n");
  }
}

TEST(StoredForm, ReadingStopsAtTheLimitOfAFile) {
  FakeSession s;
  Files dir;
  // Tabs compile to nothing: only the limit ends the reading.
  dir.write("TABS", std::string(MAX_CONTENT_BYTES + 5000, '\t'));
  // A file of exactly the limit must not count as cut. At the limit refill asks for one byte more,
  // and only getting it sets content_cut.
  dir.write("FULL", std::string(MAX_CONTENT_BYTES, '\t'));
  open_content_file("TABS");
  size_t n = 0;
  while (read_content_char() != -1) n++;
  EXPECT_EQ(n, MAX_CONTENT_BYTES);
  // The offset is what was taken less what is still unread; here the buffer is used up, so the two
  // are equal.
  EXPECT_EQ(content_offset(), MAX_CONTENT_BYTES);
  EXPECT_TRUE(content_cut);
  // Opening closes the file before it and clears content_cut, so the flag checked below belongs to
  // this file alone.
  open_content_file("FULL");
  while (read_content_char() != -1) {
  }
  EXPECT_FALSE(content_cut);
  close_content_file();
  EXPECT_FALSE(dir.is_open());
  // A text in memory alike: it is cut once the reading gets there.
  std::string& stored = dir.stored["TABS"];
  open_stored_text(stored);
  // Opening already knows that the text is too long, but the flag is raised only when a read
  // passes the last kept byte.
  EXPECT_FALSE(content_cut);
  for (n = 0; read_content_char() != -1;) n++;
  EXPECT_EQ(n, MAX_CONTENT_BYTES);
  EXPECT_TRUE(content_cut);
  close_content_file();
}

TEST(LineCompiler, Cases) {
  struct Case {
    const char* markup;
    const char* compiled;
  } cases[] = {
      {"plain text\n", "plain text\n"},
      {"~c1a~C1b~wi~WI\n", "{C1}a{C1}b{WI}{WI}\n"},
      {"~TX~P1~P2~P3~P4~ET~C0~C2~C3\n", "{TX}{P1}{P2}{P3}{P4}{ET}{C0}{C2}{C3}\n"},
      {"in~P2side\n", "in{P2}side\n"},
      {"~~C1\n", "1\n"},                        // "~" takes "~C": no code
      {"ab~\ncd\n", "abd\n"},                   // "~" takes the line end and "c"
      {"x~zzy ~C9 ~P5 ~S4 ~tq\n", "xy    \n"},  // unknown pairs vanish
      {"a\tb\n", "ab\n"},                       // a tab is dropped
      {"one\r\ntwo\r\n", "one\ntwo\n"},         // CR LF compiles as LF
      {"\x02"
       "data\x03\n",
       "<STX>data<ETX>\n"},
      {"\x01\x04\x1b\x7f"
       "a\n",
       "a\n"},           // other control characters vanish
      {"last", "last"},  // no line end at the end
      {"end~", "end"},   // end of file inside a code
      {"end~C", "end"},
      {"\n\n", "\n\n"},
  };
  for (const Case& c : cases) {
    FakeSession s;
    EXPECT_EQ(LineCompile(c.markup).dump, c.compiled) << c.markup;
  }
}

TEST(LineCompiler, CompileLineTellsALineEndFromEndOfFile) {
  FakeSession s;
  // The third call writes the 'c' and then meets the end of the file, so it returns false and is
  // not counted although it compiled a character.
  EXPECT_EQ(LineCompile("a\nb\nc").lines, 2);
  EXPECT_EQ(LineCompile("a\nb\n").lines, 2);
  EXPECT_EQ(LineCompile("").lines, 0);
}

TEST(LineCompiler, CompileCodeResults) {
  struct Case {
    const char* pair;
    int result;
  } cases[] = {
      {"C0", CODE_COLOR_0}, {"c3", CODE_COLOR_3}, {"TX", CODE_TX_BEGIN}, {"wi", CODE_WAIT},
      {"P1", CODE_PAUSE_1}, {"p4", CODE_PAUSE_4}, {"Et", CODE_TX_END},
  };
  for (const Case& c : cases) {
    FakeSession s;
    uint8_t out[4] = {};
    std::string stored = encode_text(c.pair);
    open_stored_text(stored);
    text_ptr = out;
    // compile_code is called once the "~" has been read, so the stored text holds just the pair.
    // Its two characters become one byte, which is also the result.
    EXPECT_EQ(compile_code(), c.result) << c.pair;
    EXPECT_EQ(text_ptr, out + 1);
    EXPECT_EQ(out[0], c.result);
    close_content_file();
  }
  // The last two cases end inside the pair: the missing characters read as -1, match no code and
  // write nothing.
  for (const char* pair : {"C4", "X1", "~C", "", "P"}) {
    FakeSession s;
    uint8_t out[4] = {};
    std::string stored = encode_text(pair);
    open_stored_text(stored);
    text_ptr = out;
    EXPECT_FALSE(is_color_code(compile_code())) << pair;
    EXPECT_EQ(text_ptr, out) << pair;
    close_content_file();
  }
}

TEST(LineCompiler, ColourCodesSetTheRememberedColour) {
  FakeSession s;
  // The unknown pair and the pause come after the colour and must not disturb it, since
  // compile_char keeps a result only if it is a colour code.
  LineCompile first("~C2a~zz~P1\n");
  EXPECT_EQ(compile_color, CODE_COLOR_2);
  LineCompile second("~C3~C1\n");
  EXPECT_EQ(compile_color, CODE_COLOR_1);
}

TEST(LineCompiler, LineEndsOfAnS3PageCarryTheColour) {
  FakeSession s;
  toc[0].kind = KIND_S3;
  cur_page = &toc[0];
  // Each line end is followed by the colour in force at that moment: C0 after "a", then C2 after
  // "b" because ~C2 came first. The "c" has no line end and so no colour byte.
  EXPECT_EQ(LineCompile("a\n~C2b\nc").dump, "a\n{C0}{C2}b\n{C2}c");
  toc[0].kind = KIND_S2;
  EXPECT_EQ(LineCompile("a\nb\n").dump, "a\nb\n");
}

TEST(LineCompiler, NothingIsWrittenAtTheLimitAndReadingStops) {
  FakeSession s;
  uint8_t out[8];
  // The filler differs from the letters compiled here, so a write past the limit would show in
  // out[4].
  std::memset(out, 0xEE, sizeof out);
  std::string stored = encode_text("abcdef\n");
  open_stored_text(stored);
  text_ptr = out;
  compile_limit = out + 4;
  EXPECT_FALSE(compile_line());
  // Nothing is read after the refused 'e'.
  EXPECT_EQ(content_offset(), 5u);
  EXPECT_EQ(read_content_char(), -1);
  close_content_file();
  EXPECT_TRUE(compile_overflow);
  EXPECT_EQ(text_ptr, out + 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "abcd");
  EXPECT_EQ(out[4], 0xEE);
}

TEST(ClassesOfCharacters, BlankKeptVisible) {
  FakeSession s;
  // The range starts at -1 because the end of file value can reach these functions too, and must
  // fall in none of the classes.
  for (int c = -1; c < 256; c++) {
    EXPECT_EQ(is_blank(c), c == ' ' || c == '\t' || c == '\n') << c;
    EXPECT_EQ(is_kept(c), (c >= 0x20 && c <= 0x7E) || c == 2 || c == 3) << c;
    EXPECT_EQ(is_visible(c), c >= 0x21 && c <= 0x7E) << c;
  }
}

TEST(PutText, LeavesTheBytesAfterTheText) {
  char line[] = "..........";
  // put_text copies no terminating zero. "abc" fills positions 2 to 4 and the dots from position 5
  // stay, as a screen row needs.
  put_text(line + 2, "abc");
  EXPECT_STREQ(line, "..abc.....");
}

// The fixture owns the block that load returns and frees it at the end. load replaces the pointer
// without freeing, so a test calls it once.
struct ScreenImageTest : ::testing::Test {
  FakeSession s;
  Files dir;
  uint8_t* image = nullptr;
  ~ScreenImageTest() override { std::free(image); }

  uint8_t* load(std::string_view markup) {
    dir.write("IMAGE.SCR", markup);
    image = load_screen_image("IMAGE.SCR");
    return image;
  }
  // Bytes of the image from `from` on that are not 0x00.
  int nonzero_from(int from) const {
    int n = 0;
    for (int i = from; i < SCREEN_IMAGE_SIZE; i++) n += image[i] != 0;
    return n;
  }
};

TEST_F(ScreenImageTest, EmptyFileGivesAnEmptyImage) {
  load("");
  EXPECT_EQ(nonzero_from(0), 0);
  EXPECT_EQ(content_file, nullptr);
}

TEST_F(ScreenImageTest, FullScreenFitsWhole) {
  std::string markup;
  // Each row takes 80 letters and a line end, 81 bytes, so 25 rows make 2025. The last row starts
  // at 24 * 81 = 1944 and its final 'Y' is at 2023.
  for (int r = 0; r < 25; r++) markup += std::string(80, static_cast<char>('A' + r)) + "\n";
  load(markup);
  EXPECT_EQ(image[0], 'A');
  EXPECT_EQ(image[80], CODE_END_LINE);
  EXPECT_EQ(image[2023], 'Y');
  EXPECT_EQ(nonzero_from(2024), 0);
  EXPECT_EQ(text_ptr, image + 2025);
}

TEST_F(ScreenImageTest, OverlongImageIsCutAndKeepsItsZeroTail) {
  std::string markup;
  // A row compiles to 82 bytes: 80 letters, a colour code and a line end. The room of 2054 bytes
  // thus ends four letters into the 26th row.
  for (int r = 0; r < 40; r++) markup += std::string(80, 'x') + "~C1\n";
  load(markup);
  EXPECT_EQ(text_ptr, image + SCREEN_IMAGE_SIZE - 26);
  EXPECT_NE(image[SCREEN_IMAGE_SIZE - 27], 0);
  // The last 26 bytes are never written and keep the zeros the block was filled with.
  EXPECT_EQ(nonzero_from(SCREEN_IMAGE_SIZE - 26), 0);
  EXPECT_EQ(content_file, nullptr);
  // The limit points into this block, so it has to be gone before anything else is compiled.
  EXPECT_EQ(compile_limit, nullptr);
}

TEST_F(ScreenImageTest, ReadingStopsWhenTheBlockIsFull) {
  // A line far longer than the block and than one read of the file.
  std::string markup(400000, 'x');
  load(markup);
  EXPECT_EQ(text_ptr, image + SCREEN_IMAGE_SIZE - 26);
  // The 2054 bytes of room fill within the first refill, which asks for at most 65536 bytes, well
  // under the 200000 allowed here.
  EXPECT_LT(dir.bytes_given(), markup.size() / 2);
  EXPECT_FALSE(dir.is_open());
}

TEST_F(ScreenImageTest, LastLineWithoutLineEnd) {
  load("top\nbottom");
  EXPECT_EQ(dump_image(image), "top\nbottom");
  // "top", its line end and "bottom" take bytes 0 to 9. Byte 10 is a line end only because the
  // block was filled with that value beforehand.
  EXPECT_EQ(image[10], CODE_END_LINE);
}

TEST_F(ScreenImageTest, NoColourBytesAndNoPagesInAnImage) {
  toc[0].kind = KIND_S3;
  toc[0].text = nullptr;
  // An S3 page is current, so line ends would gain colour bytes if the image compiler did not set
  // cur_page to null while it works.
  cur_page = &toc[0];
  compile_color = CODE_COLOR_3;
  load("~C1a\nb~S2 title\nc\n");
  // The header's three characters are consumed but start no page, which leaves " title" as plain
  // text on the line.
  EXPECT_EQ(dump_image(image), "{C1}a\nb title\nc");
  EXPECT_EQ(cur_page, &toc[0]);
  EXPECT_EQ(toc[0].text, nullptr);
  // ~C1 does change the remembered colour during compiling; the value saved beforehand is put back
  // at the end.
  EXPECT_EQ(compile_color, CODE_COLOR_3);
}

TEST_F(ScreenImageTest, MissingImageEndsTheProgram) {
  try {
    // The open fails before a block is allocated, so image stays null and the fixture has nothing
    // to free.
    load_screen_image("NONE.SCR");
    FAIL() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(s.fake.stdout_text, "  Internal error: required file not found. \n");
}

}  // namespace
}  // namespace tutor
