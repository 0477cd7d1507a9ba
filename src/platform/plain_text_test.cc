// The printer's bytes as plain text: its codes left out, also where one is split between calls.
#include "platform/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tutor {
namespace {

// The printer's emphasis codes are left out, also where a code is split
// between two printouts' worth of bytes; the text and its line ends stay.
TEST(PlainText, DropsThePrinterCodes) {
  struct Case {
    std::vector<std::string> pieces;  // handed over one after the other
    std::string text;
  };
  for (const Case& c : {
           Case{{"\x1b"
                 "E\x1b"
                 "GLoud\x1b"
                 "F\x1b"
                 "H quiet\n\f\n"},
                "Loud quiet\n\f\n"},
           Case{{"a\x1b", "Eb"}, "ab"},
           Case{{"<STX>1\n"}, "<STX>1\n"},
       }) {
    SCOPED_TRACE(c.text);
    PlainText plain;
    for (const std::string& piece : c.pieces)
      for (char ch : piece) plain.add(static_cast<uint8_t>(ch));
    EXPECT_EQ(plain.text(), c.text);
  }
}

}  // namespace
}  // namespace tutor
