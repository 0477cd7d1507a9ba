// LPT1 through the print spooler without a spooler: the plain text of a printout, and the
// reasons a spooler that cannot be reached is told by.
#include "linux/linux_spool.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "testing/temp_dir.h"

namespace tutor {
namespace {

constexpr uint8_t FAULTS = PRINTER_TIMEOUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER;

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

// The spooler gets the printout up to its last form feed: no line feed after
// it to start an empty sheet; the form feeds between sheets stay as they are.
TEST(SpooledText, EndsAtTheLastFormFeed) {
  struct Case {
    std::string printout;
    std::string spooled;
  };
  for (const Case& c : {Case{"one\n\f\n", "one\n\f"}, Case{"one\n\f\ntwo\n\f\n", "one\n\f\ntwo\n\f"},
                        Case{"one\n", "one\n"}, Case{"", ""}}) {
    SCOPED_TRACE(testing::PrintToString(c.printout));
    EXPECT_EQ(spooled_text(c.printout), c.spooled);
  }
}

// A spooler that is not there: a printer fault at the status test, with the
// reason the socket gives; nothing is kept.
TEST(SpoolPrinter, SpoolerThatCannotBeReachedIsAFault) {
  TempDir dir;
  dir.write("not-a-socket", "");
  std::string quiet = dir.file("quiet.sock");  // bound, nobody accepts
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, quiet.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    std::string server;
    const char* reason;
  };
  for (const Case& c : {Case{dir.file("missing.sock"), "No such file or directory"},
                        Case{dir.file("not-a-socket"), "Socket operation on non-socket"},
                        Case{quiet, "Connection refused"}}) {
    SCOPED_TRACE(c.server);
    setenv("CUPS_SERVER", c.server.c_str(), 1);
    cupsSetServer(nullptr);  // the library reads CUPS_SERVER again
    DeviceFaults faults;
    SpoolPrinter spool;
    spool.report_faults_to(&faults);
    spool.open();
    EXPECT_EQ(spool.status() & FAULTS, PRINTER_TIMEOUT);
    EXPECT_EQ(spool.output('x') & FAULTS, PRINTER_TIMEOUT);
    EXPECT_EQ(spool.submit() & FAULTS, PRINTER_TIMEOUT);
    spool.close();
    EXPECT_EQ(faults.reasons(),
              std::vector<std::string>{"printer: print spooler " + c.server + ": " + c.reason});
  }
  close(fd);
  unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
}

}  // namespace
}  // namespace tutor
