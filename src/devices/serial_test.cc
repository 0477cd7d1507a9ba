// Transmit blocks on the fake serial port: the bytes sent, the readiness check, the download error.
#include "devices/serial.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/compiled_text.h"
#include "console/console.h"
#include "content/topic.h"
#include "testing/fake_session.h"
#include "testing/topic_fixture.h"

namespace tutor {
namespace {

const std::string DOWNLOAD_ERROR = "Error -- download not completed. ";

class TransmitTest : public ::testing::Test {
 protected:
  FakeSession s;
  ContentDir dir;

  // Loads the topic and draws its first page from row 2 on, as the page play
  // does, up to the line that reports CODE_TX_BEGIN; gives that line's row.
  int draw_to_block(std::string_view markup) {
    load_markup(dir, markup);
    text_ptr = cur_page->text + 1;
    cur_attr = CODE_COLOR_0;
    for (int row = 2; row <= 22; row++) {
      uint8_t result = render_line(row);
      if (result == CODE_TX_BEGIN) return row;
      if (result == CODE_END_PAGE || result == CODE_END_TEXT) break;
    }
    ADD_FAILURE() << "no line reported CODE_TX_BEGIN";
    return 0;
  }

  void expect_port_set_up() {
    EXPECT_EQ(s.fake.serial_params, std::vector<uint8_t>{0xA6});
    EXPECT_EQ(s.fake.modem_lines_out, MODEM_DTR | MODEM_RTS);
  }

  void expect_cursor_hidden() {
    EXPECT_FALSE(s.fake.video_memory().cursor_visible());
    EXPECT_EQ(s.fake.video_memory().cursor_row, 24);
    EXPECT_EQ(s.fake.video_memory().cursor_col, 79);
  }
};

struct SentCase {
  const char* name;
  const char* markup;
  std::string sent;
};
// Test names show the case's name, not its bytes.
void PrintTo(const SentCase& c, std::ostream* os) { *os << c.name; }

class TransmitSends : public TransmitTest, public ::testing::WithParamInterface<SentCase> {};

TEST_P(TransmitSends, DataLinesAsCompiledThenTheTextAfterTheEnd) {
  int row = draw_to_block(GetParam().markup);
  EXPECT_EQ(s.fake.row(row).substr(0, 9), "send now ");
  transmit_block();

  EXPECT_EQ(s.fake.sent, GetParam().sent);
  expect_port_set_up();
  EXPECT_EQ(s.fake.serial_drains, 1);
  expect_cursor_hidden();
  // The text after CODE_TX_END is the next row; the data took none.
  EXPECT_EQ(render_line(row + 1), 0);
  EXPECT_EQ(s.fake.row(row + 1).substr(0, 6), "after ");
  EXPECT_EQ(s.fake.row(row).find("Error"), std::string::npos);
  EXPECT_EQ(s.fake.stdout_text, "");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TransmitSends,
    ::testing::Values(
        SentCase{"S1", "T\n~S1 One\nsend ~TXnow\nAB\nCD~ETafter\n", std::string("AB\0CD", 5)},
        SentCase{"S2", "T\n~S2 Two\nsend ~TXnow\nAB\nCD~ETafter\n", std::string("AB\0CD", 5)},
        // Every data line of an S3 page starts with the colour in force.
        SentCase{"S3", "T\n~S3 Three\n~C1send ~TXnow\nAB\nCD~ETafter\n",
                 std::string("\x82"
                             "AB\0\x82"
                             "CD",
                             7)},
        // STX, ETX and codes inside the data go out as their byte values.
        SentCase{"CodesInData", "T\n~S1 One\nsend ~TXnow\n\x02~C3x~P1\x03~ETafter\n",
                 std::string("\x02\x84x\x87\x03", 5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransmitTest, EndAtTheStartOfTheNextLineSendsNothingButSetsUpThePort) {
  int row = draw_to_block("T\n~S1 One\nsend ~TXnow\n~ETafter\n");
  transmit_block();
  EXPECT_EQ(s.fake.sent, "");
  expect_port_set_up();
  EXPECT_EQ(render_line(row + 1), 0);
  EXPECT_EQ(s.fake.row(row + 1).substr(0, 6), "after ");
}

struct FailureCase {
  const char* name;
  uint16_t status;
  uint8_t lines;
  int modem_reads;  // 100 when the handshake was tried and failed
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TransmitFails : public TransmitTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TransmitFails, MessageAtTheCursorAndRestOfPageSkipped) {
  s.fake.serial_status = GetParam().status;
  s.fake.modem_lines_in = GetParam().lines;
  int row = draw_to_block("T\n~S1 One\nsend ~TXnow\nAB\n~ETafter\nmore\n~S1 Two\nnext page\n");
  EXPECT_EQ(s.fake.video_memory().cursor_col, 5);
  transmit_block();

  EXPECT_EQ(s.fake.sent, "");
  EXPECT_EQ(s.fake.modem_status_reads, GetParam().modem_reads);
  // Written over the row from the place of CODE_TX_BEGIN, not to standard output.
  EXPECT_EQ(s.fake.row(row),
            "send " + DOWNLOAD_ERROR + std::string(80 - 5 - DOWNLOAD_ERROR.size(), ' '));
  EXPECT_EQ(s.fake.stdout_text, "");
  expect_cursor_hidden();
  // Left on the next page's start byte: the drawing loop ends the page there.
  EXPECT_EQ(text_ptr, toc[1].text);
  EXPECT_EQ(render_line(row + 1), CODE_END_PAGE);
  EXPECT_EQ(text_ptr, toc[1].text);
  EXPECT_EQ(s.fake.row(row + 1), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(Causes, TransmitFails,
                         ::testing::Values(FailureCase{"NoDevice", SERIAL_THR_EMPTY, 0, 100},
                                           FailureCase{"CtsOnly", SERIAL_THR_EMPTY, MODEM_CTS, 100},
                                           FailureCase{"DsrOnly", SERIAL_THR_EMPTY, MODEM_DSR, 100},
                                           FailureCase{"TimeOut", SERIAL_TIMEOUT | SERIAL_THR_EMPTY,
                                                       MODEM_CTS | MODEM_DSR, 0},
                                           FailureCase{"Break", SERIAL_BREAK | SERIAL_THR_EMPTY,
                                                       MODEM_CTS | MODEM_DSR, 0},
                                           FailureCase{"TransmitterBusy", 0, MODEM_CTS | MODEM_DSR,
                                                       0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransmitTest, ModemStatusBitsBesideCtsAndDsrDoNotMatter) {
  s.fake.modem_lines_in = MODEM_CTS | MODEM_DSR | 0xC0;
  s.fake.serial_status = SERIAL_THR_EMPTY | 0x00FF;
  EXPECT_EQ(serial_ready(), MODEM_CTS | MODEM_DSR);
}

TEST_F(TransmitTest, BlockWithoutItsEndStopsAtTheNextPage) {
  draw_to_block("T\n~S1 One\nsend ~TXnow\nAB\nCD\n~S1 Two\nnext page\n");
  transmit_block();
  EXPECT_EQ(s.fake.sent, std::string("AB\0CD\0", 6));
  EXPECT_EQ(text_ptr, toc[1].text);
}

TEST_F(TransmitTest, BlockWithoutItsEndStopsAtTheEndOfTheTopic) {
  draw_to_block("T\n~S1 One\nsend ~TXnow\nAB\nCD");
  transmit_block();
  EXPECT_EQ(s.fake.sent, std::string("AB\0CD", 5));
  EXPECT_EQ(*text_ptr, CODE_END_TEXT);
}

TEST_F(TransmitTest, BlockOnThePagesLastLineSendsNothing) {
  draw_to_block("T\n~S1 One\nsend ~TXnow\n~S1 Two\nnext page\n");
  transmit_block();
  EXPECT_EQ(s.fake.sent, "");
  EXPECT_EQ(text_ptr, toc[1].text);
}

}  // namespace
}  // namespace tutor
