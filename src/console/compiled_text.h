// The compiled text: the one byte stream every screen, page, printout and download is made of.
//
//   byte        name              meaning
//   0x00        CODE_END_LINE     ends a line
//   0x02, 0x03  (STX, ETX)        text characters; printed as "<STX>", "<ETX>"
//   0x20..0x7E  (characters)      text
//   0x80        CODE_END_PAGE     first byte of every page; ends the page before it
//   0x81..0x84  CODE_COLOR_0..3   the characters after it in colour 0..3; 0x81 also
//                                 second byte of every page, and after each line end
//                                 of an S3 page the colour in force there
//   0x85        CODE_TX_BEGIN     begins a transmit block (data from the next line on)
//   0x86        CODE_WAIT         wait for Enter; the cursor stands where it is
//   0x87..0x8A  CODE_PAUSE_1..4   timed pauses of 0.5, 1, 2 and 4 seconds
//   0x8B        CODE_TX_END       ends a transmit block
//   0xFF        CODE_END_TEXT     end of a topic
//
// No other byte value occurs in compiled content.
#pragma once

#include <cstdint>

namespace tutor {

constexpr uint8_t CODE_END_LINE = 0x00;
constexpr uint8_t CHAR_STX = 0x02;
constexpr uint8_t CHAR_ETX = 0x03;
constexpr uint8_t CODE_END_PAGE = 0x80;
constexpr uint8_t CODE_COLOR_0 = 0x81;
constexpr uint8_t CODE_COLOR_1 = 0x82;
constexpr uint8_t CODE_COLOR_2 = 0x83;
constexpr uint8_t CODE_COLOR_3 = 0x84;
constexpr uint8_t CODE_TX_BEGIN = 0x85;
constexpr uint8_t CODE_WAIT = 0x86;
constexpr uint8_t CODE_PAUSE_1 = 0x87;
constexpr uint8_t CODE_PAUSE_2 = 0x88;
constexpr uint8_t CODE_PAUSE_3 = 0x89;
constexpr uint8_t CODE_PAUSE_4 = 0x8A;
constexpr uint8_t CODE_TX_END = 0x8B;
constexpr uint8_t CODE_END_TEXT = 0xFF;

inline bool is_color_code(int b) { return b >= CODE_COLOR_0 && b <= CODE_COLOR_3; }
inline bool is_pause_code(int b) { return b >= CODE_PAUSE_1 && b <= CODE_PAUSE_4; }
// The bytes that end a page's text: the next page's start, or the topic's end.
inline bool is_end_code(int b) { return b == CODE_END_PAGE || b == CODE_END_TEXT; }

// Page kinds, the header's two characters as one word.
constexpr uint16_t KIND_S1 = 0x5331;
constexpr uint16_t KIND_S2 = 0x5332;
constexpr uint16_t KIND_S3 = 0x5333;

// Fixed block sizes.
constexpr int SCREEN_IMAGE_SIZE = 2080;
// The last bytes of a screen image always stay 0x00: show_screen draws 26
// rows, each up to the next 0x00, so it never reads past the block. The
// compiled text of an image has the room before them.
constexpr int IMAGE_ZERO_TAIL = 26;
constexpr int IMAGE_ROOM = SCREEN_IMAGE_SIZE - IMAGE_ZERO_TAIL;
constexpr int TOPIC_BLOCK_SIZE = 53000;
constexpr int MAX_PAGES = 24;
constexpr int TOC_SIZE = 26;
constexpr int TOPIC_TITLE_SIZE = 22;  // 21 characters and NUL
constexpr int PAGE_TITLE_SIZE = 36;   // 35 characters and NUL

}  // namespace tutor
