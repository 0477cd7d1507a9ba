// The program's LPT1 and COM1: the printer chosen at each printout, and the faults of the run.
#include "linux/device_ports.h"

namespace tutor {

namespace {

constexpr const char PRINTOUT_CUT_SHORT[] =
    "printer: the run ended while lp was handing the printout on";

}  // namespace

// An empty TUTOR_LPT1 counts as unset, since device_path() then gives the fallback "", so
// lpt1_named_ stays false.
DevicePorts::DevicePorts(DeviceWait& wait)
    : lpt1_named_(device_path("TUTOR_LPT1", "") != ""),
      printer_(device_path("TUTOR_LPT1", LP0), wait),
      spool_(wait),
      serial_(device_path("TUTOR_COM1", "/dev/ttyS0"), wait) {
  printer_.report_faults_to(&faults_);
  spool_.report_faults_to(&faults_);
  serial_.report_faults_to(&faults_);
  // changed_ is looked up at each call, so on_change() may set it after construction; until then a
  // change goes unreported.
  faults_.on_change([this] {
    if (changed_) changed_();
  });
  spool_.on_child([this](pid_t pid) {
    print_command_ = pid;
    if (changed_) changed_();
  });
}

PrinterPort& DevicePorts::open_printer() {
  lpt1_ = lpt1_named_ || is_character_device(LP0) ? static_cast<PrinterPort*>(&printer_) : &spool_;
  // This comes before open(), which notes its own faults: clearing afterwards would lose the
  // reason a failed open gave.
  lpt1_->forget_fault();
  lpt1_->open();
  return *lpt1_;
}

std::string DevicePorts::printer_message() const {
  return lpt1_->last_fault().empty() ? lpt1_->receipt() : lpt1_->last_fault();
}

void DevicePorts::end_print_command() {
  // busy() is asked before close() ends the command, while it can still tell that the printout was
  // cut short.
  if (spool_.busy()) faults_.note(PRINTOUT_CUT_SHORT);
  spool_.close();
}

std::string DevicePorts::exit_text(std::string_view program) const {
  std::string text = faults_.told(program);
  if (spool_.busy()) text += std::string(program) + ": " + PRINTOUT_CUT_SHORT + "\n";
  return text;
}

}  // namespace tutor
