// LPT1 through the print spooler: the default destination, the printout as one text/plain job.
#include "linux/linux_spool.h"

#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace tutor {

namespace {

constexpr uint8_t ESCAPE = 0x1B;
constexpr const char JOB_TITLE[] = "tutor";
// How long the spooler may take to answer a connection.
constexpr int CONNECT_MS = 10'000;

// The spooler's own words for its last failure.
std::string spooler_error() {
  const char* text = cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : "the print spooler failed";
}

// Why the spooler at `server` took no connection. The library tells no
// reason of its own; for a local socket the file tells it.
std::string unreachable_reason(const char* server) {
  if (server[0] != '/') return "cannot be reached";
  struct stat st;
  if (::stat(server, &st) != 0) return std::strerror(errno);
  if (!S_ISSOCK(st.st_mode)) return std::strerror(ENOTSOCK);
  if (access(server, W_OK) != 0) return std::strerror(errno);
  return std::strerror(ECONNREFUSED);  // no spooler listens there
}

// The destination the user's environment names, as the library reads it:
// LPDEST, else PRINTER; empty for none.
std::string named_destination() {
  for (const char* variable : {"LPDEST", "PRINTER"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') return name;
  }
  return "";
}

}  // namespace

void PlainText::clear() {
  text_.clear();
  after_escape_ = false;
}

void PlainText::add(uint8_t byte) {
  if (after_escape_) {
    after_escape_ = false;
  } else if (byte == ESCAPE) {
    after_escape_ = true;
  } else {
    text_.push_back(static_cast<char>(byte));
  }
}

std::string_view spooled_text(std::string_view printout) {
  size_t last = printout.rfind('\f');
  return last == std::string_view::npos ? printout : printout.substr(0, last + 1);
}

void SpoolPrinter::open() {
  close();
  // One connection for the printout, made within a bound: a spooler that
  // cannot be reached is a printer that does not answer.
  http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, CONNECT_MS,
                       nullptr);
  if (http_ == nullptr) {
    note_fault(std::string("printer: print spooler ") + cupsServer() + ": " +
               unreachable_reason(cupsServer()));
    return;
  }
  cups_dest_t* dest = cupsGetNamedDest(http_, nullptr, nullptr);
  if (dest == nullptr) {
    ipp_status_t error = cupsLastError();
    std::string named = named_destination();
    if (error != IPP_STATUS_OK && error != IPP_STATUS_ERROR_NOT_FOUND)
      note_fault(std::string("printer: print spooler ") + cupsServer() + ": " + spooler_error());
    else if (named.empty())
      note_fault("printer: no default destination");
    else
      note_fault("printer " + named + ": no such destination");
    return;
  }
  destination_ = dest->name;
  cupsFreeDests(1, dest);
}

uint8_t SpoolPrinter::status() { return destination_.empty() ? PRINTER_TIMEOUT : PRINTER_HEALTHY; }

uint8_t SpoolPrinter::output(uint8_t byte) {
  if (destination_.empty()) return PRINTER_TIMEOUT;
  job_.add(byte);
  return PRINTER_HEALTHY;
}

uint8_t SpoolPrinter::submit() {
  if (destination_.empty()) return PRINTER_TIMEOUT;
  const char* name = destination_.c_str();
  auto refused = [&] {
    note_fault("printer " + destination_ + ": " + spooler_error());
    return static_cast<uint8_t>(PRINTER_IO_ERROR | PRINTER_SELECTED);
  };
  int job = cupsCreateJob(http_, name, JOB_TITLE, 0, nullptr);
  if (job == 0) return refused();
  std::string_view text = spooled_text(job_.text());
  bool sent =
      cupsStartDocument(http_, name, job, JOB_TITLE, CUPS_FORMAT_TEXT, 1) == HTTP_STATUS_CONTINUE &&
      cupsWriteRequestData(http_, text.data(), text.size()) == HTTP_STATUS_CONTINUE;
  // The document is closed either way; its status tells whether the job was taken.
  ipp_status_t finished = cupsFinishDocument(http_, name);
  if (!sent || finished >= IPP_STATUS_REDIRECTION_OTHER_SITE) {
    uint8_t status = refused();
    cupsCancelJob2(http_, name, job, 0);
    return status;
  }
  job_.clear();
  return PRINTER_HEALTHY;
}

void SpoolPrinter::close() {
  job_.clear();
  destination_.clear();
  if (http_ != nullptr) httpClose(http_);
  http_ = nullptr;
}

}  // namespace tutor
