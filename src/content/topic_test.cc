// Tests of the topic compiler and the table of contents.
#include "content/topic.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "content/compile_text.h"
#include "content/content.h"
#include "testing/fake_session.h"

namespace tutor {
namespace {

int page_count() {
  int n = 0;
  while (n < TOC_SIZE && toc[n].text) n++;
  return n;
}

std::string padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// The exit status of a load that ends the program, or -1 when it loads.
int load_status(std::string_view markup) {
  try {
    compile_topic_text(markup);
  } catch (const ProgramExit& e) {
    return e.status;
  }
  return -1;
}

std::string pages(int count) {
  std::string markup = "Many pages\n";
  for (int i = 0; i < count; i++) markup += "~S1 P" + std::to_string(i + 1) + "\nline\n";
  return markup;
}

TEST(LoadTopic, CompiledText) {
  struct Case {
    const char* name;
    const char* markup;
    const char* compiled;
    int pages;
  } cases[] = {
      {"one page", "Topic\n~S1 First\nhello\nworld\n", "{S1}{C0}hello\nworld\n{END}", 1},
      {"no final line end", "T\n~S1 A\nx\ny", "{S1}{C0}x\ny{END}", 1},
      {"header right after the title", "T\n~S2 A\nx\n~s3 B\ny\n", "{S2}{C0}x\n{S3}{C0}y\n{C0}{END}",
       2},
      {"blank lines at a page start dropped, later kept",
       "T\n\n  \n~S1 A\n\n  \t\n~P1 ~WI\nhello\n\n\nbye\n\n", "{S1}{C0}hello\n\n\nbye\n\n{END}", 1},
      {"a title-less header takes the next line", "T\n~S2\n\n   Later title\nx\n",
       "{S2}{C0}x\n{END}", 1},
      {"text before a header ends the page before it", "T\n~S1 A\nfirst\nlast ~S1 B\nx\n",
       "{S1}{C0}first\nlast {S1}{C0}x\n{END}", 2},
      {"visible text before a header in the first line", "T\n~S1 A\nhi ~S1 B\nx\n",
       "{S1}{C0}hi {S1}{C0}x\n{END}", 2},
      {"text before the first header", "T\nintro ~C2\n~S1 A\nx\n", "intro {C2}\n{S1}{C0}x\n{END}",
       1},
      {"no page header at all", "T\nsome text\n", "some text\n{END}", 0},
      {"empty page between headers", "T\n~S1 A\n\n~S1 B\nx\n", "{S1}{C0}{S1}{C0}x\n{END}", 2},
      {"empty page, blanks before the next header", "T\n~S1 A\n \t~C1 ~S2 B\nx\n",
       "{S1}{C0}{S2}{C0}x\n{END}", 2},
      {"two empty pages in a row", "T\n~S1 A\n~S1 B\n\n~S3 C\nx\n~S1 D\ny\n",
       "{S1}{C0}{S1}{C0}{S3}{C0}x\n{C0}{S1}{C0}y\n{END}", 4},
      {"header in the line after an empty page's successor", "T\n~S1 A\n~S1 B\nx ~S1 C\ny\n",
       "{S1}{C0}{S1}{C0}x {S1}{C0}y\n{END}", 3},
      {"S3 colour bytes", "T\n~S3 A\nx\n~C2y\nz\n", "{S3}{C0}x\n{C0}{C2}y\n{C2}z\n{C2}{END}", 1},
      // A page start begins in colour 0, and a colour code in a dropped line goes with it.
      {"colour restarts at a page start", "T\n~S1 A\n~C3x\n~S3 B\ny\n",
       "{S1}{C0}{C3}x\n{S3}{C0}y\n{C0}{END}", 2},
      {"colour of a dropped line", "T\n~S3 A\n~C2\nx\ny\n", "{S3}{C0}x\n{C0}y\n{C0}{END}", 1},
  };
  for (const Case& c : cases) {
    FakeSession s;
    compile_topic_text(c.markup);
    EXPECT_EQ(dump_topic(), c.compiled) << c.name;
    EXPECT_EQ(page_count(), c.pages) << c.name;
    EXPECT_EQ(*text_ptr, CODE_END_TEXT) << c.name;
    EXPECT_EQ(content_file, nullptr) << c.name;
  }
}

TEST(LoadTopic, TitlesAreCutOrFilled) {
  FakeSession s;
  compile_topic_text(
      "A topic title of thirty chars\n"
      "~S1 Page title of 11\nx\n"
      "~s1   " +
      std::string(40, 'L') +
      "\nx\n"
      "~S2 Tab\there and ~C1\r\nx\n"
      "~S3\r\nNot a title\n");
  EXPECT_STREQ(topic_title, "A topic title of thir");
  EXPECT_EQ(toc[0].kind, KIND_S1);
  EXPECT_EQ(toc[0].title, padded("Page title of 11", 35));
  EXPECT_EQ(toc[1].kind, KIND_S1);
  EXPECT_EQ(toc[1].title, std::string(35, 'L'));
  // The tab and the CR are dropped and make the filled title shorter; "~" is plain text here.
  EXPECT_EQ(toc[2].title, padded("Tabhere and ~C1", 33));
  // title[0] is stored whatever it is: here the CR of a bare header.
  EXPECT_EQ(toc[3].kind, KIND_S3);
  EXPECT_EQ(toc[3].title, padded("\r", 35));
  EXPECT_EQ(dump_compiled(toc[3].text, text_ptr), "{S3}{C0}Not a title\n{C0}");

  FakeSession s2;
  compile_topic_text("Short title\n~S1 A\nx\n");
  EXPECT_EQ(topic_title, padded("Short title", 21));
}

TEST(LoadTopic, TableOfContents) {
  FakeSession s;
  compile_topic_text("T\ntext\n~S1 A\nx\n~S2 B\ny\n");
  ASSERT_EQ(page_count(), 2);
  EXPECT_EQ(toc[0].text, doc_base + 5);
  EXPECT_EQ(*toc[0].text, CODE_END_PAGE);
  EXPECT_EQ(toc[1].kind, KIND_S2);
  EXPECT_EQ(cur_page, &toc[1]);
  EXPECT_EQ(compile_color, CODE_COLOR_0);

  EXPECT_EQ(find_page(0), &toc[0]);
  EXPECT_EQ(find_page(1), &toc[1]);
  EXPECT_EQ(find_page(2), nullptr);
  EXPECT_EQ(find_page(7), nullptr);
  EXPECT_EQ(find_page(-1), nullptr);

  // The next topic writes over the table; its end mark is entry 0.
  compile_topic_text("T\nno pages\n");
  EXPECT_EQ(cur_page, nullptr);
  EXPECT_EQ(toc[0].text, nullptr);
  EXPECT_EQ(find_page(0), nullptr);
}

TEST(LoadTopic, TwentyFourPagesLoadATwentyFifthEndsTheProgram) {
  {
    FakeSession s;
    compile_topic_text(pages(24));
    EXPECT_EQ(page_count(), 24);
    EXPECT_EQ(toc[24].text, nullptr);
    EXPECT_EQ(find_page(23), &toc[23]);
    EXPECT_EQ(find_page(24), nullptr);
  }
  FakeSession s;
  EXPECT_EQ(load_status(pages(25)), 1);
  EXPECT_EQ(s.fake.stdout_text, "  Internal error: table of contents array exceeded.  \n");
}

TEST(LoadTopic, PrematureEndOfFile) {
  const char* cases[] = {
      "Title only",      // end of file in the title line
      "Title\n",         // nothing after the title
      "Title\n \n\t\n",  // only blanks
      "T\n~S1",          // a header and no title
      "T\n~S1 \n\n",
      "T\n~S1 Title",            // end of file in the page title
      "T\n~S1 A\n\n  \n~C1\n",   // no visible line
      "T\n~S1 A\nx",             // the only visible line has no line end
      "T\n~S1 A\nx\n~S1 B\n\n",  // the second page has no line
      "T\n~S1 A\n\n~S1 B\nx",    // after an empty page, the same
  };
  for (const char* markup : cases) {
    FakeSession s;
    EXPECT_EQ(load_status(markup), 1) << markup;
    EXPECT_EQ(s.fake.stdout_text, "  Internal error: premature end of file encountered. \n")
        << markup;
  }
}

TEST(LoadTopic, SizeLimit) {
  // The page start, the text, its line end and the final 0xFF: N + 4 bytes.
  auto topic = [](size_t n) { return "T\n~S1 A\n" + std::string(n, 'x') + "\n"; };
  {
    FakeSession s;
    compile_topic_text(topic(TOPIC_BLOCK_SIZE - 4));
    EXPECT_EQ(text_ptr, doc_base + TOPIC_BLOCK_SIZE - 1);
    EXPECT_EQ(*text_ptr, CODE_END_TEXT);
  }
  for (const std::string& markup : {topic(TOPIC_BLOCK_SIZE - 3), topic(3 * TOPIC_BLOCK_SIZE),
                                    "T\n~S1 A\n" + std::string(TOPIC_BLOCK_SIZE, ' ') + "\nx\n"}) {
    FakeSession s;
    EXPECT_EQ(load_status(markup), 1);
    EXPECT_EQ(s.fake.stdout_text, "  Internal error: topic file too large. \n");
  }
}

TEST(LoadTopic, ReadingStopsAsSoonAsTheTopicIsKnownTooLarge) {
  struct Case {
    const char* name;
    std::string markup;
    size_t most_read;  // stored bytes the reader may take
  } cases[] = {
      {"block full", "T\n~S1 A\n" + std::string(20 * TOPIC_BLOCK_SIZE, 'x') + "\n", 2 * 65536},
      {"title line without an end", std::string(3 * MAX_CONTENT_BYTES, 'T'), MAX_CONTENT_BYTES + 1},
      {"blank lines after a header",
       "T\n~S1 A\n" + std::string(3 * MAX_CONTENT_BYTES, '\n') + "x\n", MAX_CONTENT_BYTES + 1},
  };
  for (const Case& c : cases) {
    FakeSession s;
    FakeContentFiles files;
    files.stored["TOPIC"] = encode_text(c.markup);
    try {
      open_content_file("TOPIC");
      load_topic();
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1) << c.name;
    }
    EXPECT_EQ(s.fake.stdout_text, "  Internal error: topic file too large. \n") << c.name;
    EXPECT_LE(files.bytes_given(), c.most_read) << c.name;
  }
}

TEST(ReleaseTopic, FreesTheBlock) {
  FakeSession s;
  compile_topic_text("T\n~S1 A\nx\n");
  ASSERT_NE(doc_base, nullptr);
  release_topic();
  EXPECT_EQ(doc_base, nullptr);
  release_topic();
  EXPECT_EQ(doc_base, nullptr);
}

}  // namespace
}  // namespace tutor
