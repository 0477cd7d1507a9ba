// Tests of the decimal conversions of page and sheet numbers.
#include "frame/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace tutor {
namespace {

// One call of format_decimal. The length of text doubles as the expected return value, so a row
// with an empty text expects 0 digits.
struct FormatCase {
  unsigned value;
  int size;
  std::string text;
};

TEST(FormatDecimal, KeepsTheLastDigitsThatFit) {
  // In 3 bytes only two digits fit beside the NUL: 1234 is collected as 4, 3, 2, 1 and the first
  // two, turned round, give "34".
  const FormatCase cases[] = {
      {0, 3, "0"},     {7, 3, "7"},        {24, 3, "24"},       {1234, 3, "34"},
      {123, 3, "23"},  {100, 3, "00"},     {65535, 6, "65535"}, {65535, 9, "65535"},
      {65536, 6, "0"}, {70000, 6, "4464"},  // the value is taken as 16 bits
      {5, 2, "5"},     {42, 2, "2"},       {42, 1, ""},         {42, 0, ""},
  };
  for (const FormatCase& c : cases) {
    char buffer[10];
    // Filled with a visible character, so a NUL that was not written shows up as trailing x's in
    // the comparison.
    std::memset(buffer, 'x', sizeof buffer);
    int digits = format_decimal(buffer, c.value, c.size);
    EXPECT_EQ(std::string(buffer), c.text) << c.value << " in " << c.size;
    EXPECT_EQ(digits, static_cast<int>(c.text.size())) << c.value << " in " << c.size;
  }
}

TEST(FormatDecimal, WritesNothingBeyondItsSize) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // 987 becomes "87" and a NUL in bytes 0 to 2; byte 3 is the first one outside.
  format_decimal(buffer, 987, 3);
  EXPECT_EQ(buffer[3], 'x');
}

// The read count includes the sign, so "-" alone gives value 0 with 1 character read.
struct ParseCase {
  std::string text;
  int value;
  int read;
};

TEST(ParseDecimal, ReadsSignAndDigits) {
  const ParseCase cases[] = {
      {"-12", -12, 3},       {"+7", 7, 2},         {"", 0, 0},      {"7", 7, 1},
      {"12", 12, 2},         {"05", 5, 2},         {"3x4", 3, 1},   {"x3", 0, 0},
      {"-", 0, 1},           {"+", 0, 1},          {"+-1", 0, 1},   {" 1", 0, 0},
      {"32767", 32767, 5},   {"32768", -32768, 5}, {"65537", 1, 5},  // 16-bit wrap
      {"-32768", -32768, 6},
  };
  for (const ParseCase& c : cases) {
    // Starts at a value no row expects, which proves that 0 is stored even when no digit is read.
    int16_t value = 99;
    EXPECT_EQ(parse_decimal(c.text.c_str(), &value), c.read) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace tutor
