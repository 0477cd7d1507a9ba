// LPT1 and COM1 of the run: the printer chosen at each printout, and the faults told at the end.
#include "linux/device_ports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testing/env_scope.h"
#include "testing/temp_dir.h"

namespace tutor {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The file TUTOR_LPT1 names, else (with no /dev/lp0) the print spooler.
TEST(DevicePorts, LptOneIsTheNamedFileElseTheSpooler) {
  TempDir dir;
  DeviceOnlyWait wait;
  {
    EnvScope lpt1("TUTOR_LPT1", dir.file("printout").c_str());
    DevicePorts ports(wait);
    PrinterPort& printer = ports.open_printer();
    EXPECT_NE(dynamic_cast<LinuxPrinter*>(&printer), nullptr);
    printer.output('x');
    printer.close();
    EXPECT_EQ(file_text(dir.file("printout")), "x");
  }
  if (is_character_device("/dev/lp0")) GTEST_SKIP() << "this machine has a /dev/lp0";
  EnvScope unset("TUTOR_LPT1", nullptr);
  DevicePorts ports(wait);
  EXPECT_NE(dynamic_cast<SpoolPrinter*>(&ports.open_printer()), nullptr);
}

// A fault is told with the program's name, and whoever keeps the exit text
// ready hears of it; the printer's message is its reason.
TEST(DevicePorts, FaultsAreToldWithTheProgramsName) {
  TempDir dir;
  std::string missing = dir.file("no-such-folder/printer");
  EnvScope lpt1("TUTOR_LPT1", missing.c_str());
  EnvScope com1("TUTOR_COM1", dir.file("download").c_str());
  DeviceOnlyWait wait;
  DevicePorts ports(wait);
  int changes = 0;
  ports.on_change([&] { changes++; });
  EXPECT_EQ(ports.exit_text("tutor"), "");
  ports.open_printer().output('x');
  std::string reason = "printer " + missing + ": No such file or directory";
  EXPECT_EQ(ports.printer_message(), reason);
  EXPECT_EQ(ports.exit_text("tutor"), "tutor: " + reason + "\n");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ports.print_command(), 0);
  // COM1 is the file TUTOR_COM1 names.
  ports.serial().init(0xA6);  // 2400 baud, 7N2: a file takes any
  ports.serial().send('y');
  ports.serial().drain();
  EXPECT_EQ(file_text(dir.file("download")), "y");
}

}  // namespace
}  // namespace tutor
