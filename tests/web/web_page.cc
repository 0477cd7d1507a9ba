// The tutor's web page in headless Chromium: the driver started with pipes, its answers read.
#include "web_page.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace web {

namespace {

// How long the driver may take over one command, past its own time-outs.
constexpr int ANSWER_MS = 120'000;

// Two hex digits make one byte, so "4869" gives "Hi". A lone "-" stands for an empty text, which
// keeps an empty field visible between separators.
std::string from_hex(const std::string& hex) {
  if (hex == "-") return "";
  std::string text;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return text;
}

// Empty parts in the middle are kept but none comes after a last separator: "a,,b" gives three
// parts, "a,b," two. An empty text gives no parts, so an empty answer becomes an empty list.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

}  // namespace

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

WebPage::WebPage(const std::string& site) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the parent's pipe ends out of the driver; the copies dup2 makes on 0 and 1
  // lose the flag and stay open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    setenv("NODE_MODULES", WEB_NODE_MODULES, 1);
    execlp("node", "node", WEB_DRIVER, site.c_str(), static_cast<char*>(nullptr));
    // _exit leaves the parent's copied stdio buffers unflushed and its exit handlers unrun in the
    // child.
    _exit(127);
  }
  // The parent must drop its copy of the driver's write end, or read would never report the end of
  // output when the driver exits.
  close(in[0]);
  close(out[1]);
  to_ = in[1];
  from_ = out[0];
}

WebPage::~WebPage() {
  if (to_ >= 0) {
    command("{\"quit\":1}");
    close(to_);
  }
  if (from_ >= 0) close(from_);
  if (pid_ > 0) {
    // The driver closes the browser on quit; one that does not is stopped.
    for (int i = 0; i < 100; i++) {
      // A hundred tries 50 ms apart give the driver about 5 seconds; the poll on no descriptors is
      // only a sleep.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      poll(nullptr, 0, 50);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// One line out, then one line back: the call blocks until the reply is whole, so commands never
// overlap.
bool WebPage::command(const std::string& json, std::string* answer) {
  std::string line = json + "\n";
  if (to_ < 0 || write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    error_ = "the driver is gone";
    return false;
  }
  for (;;) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string reply = pending_.substr(0, end);
      // A read may bring part of a line or more than one; what follows the newline stays for the
      // next call.
      pending_.erase(0, end + 1);
      if (reply.rfind("ok", 0) == 0) {
        // "ok 3" gives "3" and a bare "ok" gives an empty answer. Any other line becomes the error
        // as a whole.
        if (answer != nullptr) *answer = reply.size() > 3 ? reply.substr(3) : "";
        return true;
      }
      error_ = reply;
      return false;
    }
    pollfd p{from_, POLLIN, 0};
    // The time limit starts again with each piece that arrives.
    if (poll(&p, 1, ANSWER_MS) <= 0) {
      error_ = "no answer to " + json;
      return false;
    }
    char buffer[65536];
    ssize_t n = read(from_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = "the driver ended";
      return false;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

// An empty `content` is sent as null, not as an empty string. A failure shows only in error().
void WebPage::open(const std::string& content, const std::vector<std::string>& missing,
                   const std::string& prefix) {
  std::string names;
  for (const std::string& name : missing) names += (names.empty() ? "" : ",") + json_string(name);
  command("{\"open\":{\"content\":" + (content.empty() ? "null" : json_string(content)) +
          ",\"missing\":[" + names + "],\"prefix\":" + json_string(prefix) + "}}");
}

void WebPage::type(const std::string& text) { command("{\"type\":" + json_string(text) + "}"); }
void WebPage::press(const std::string& key) { command("{\"press\":" + json_string(key) + "}"); }

bool WebPage::idle(int ms) { return command("{\"idle\":" + std::to_string(ms) + "}"); }

bool WebPage::wait_for_text(const std::string& text, int ms) {
  return command("{\"text\":" + json_string(text) + ",\"ms\":" + std::to_string(ms) + "}");
}

std::vector<std::vector<e2e::Cell>> WebPage::screen() {
  std::string answer;
  std::vector<std::vector<e2e::Cell>> rows;
  if (!command("{\"screen\":1}", &answer)) return rows;
  std::vector<std::string> cells = split(answer, ' ');
  for (size_t i = 0; i < cells.size(); i++) {
    if (i % 80 == 0) rows.emplace_back();
    std::vector<std::string> f = split(cells[i], ',');
    // A malformed cell is skipped, leaving its row shorter than 80, which callers can check.
    if (f.size() != 5) continue;
    e2e::Cell cell;
    cell.text = from_hex(f[0]);
    cell.fg = std::stoi(f[1]);
    cell.bg = std::stoi(f[2]);
    cell.bold = f[3] == "1";
    cell.reverse = f[4] == "1";
    rows.back().push_back(cell);
  }
  return rows;
}

// Fetches the whole screen and cuts trailing blanks; a blank row, a row out of range and a failed
// command all give "".
std::string WebPage::row(int r) {
  std::vector<std::vector<e2e::Cell>> rows = screen();
  if (r < 0 || static_cast<size_t>(r) >= rows.size()) return "";
  std::string text;
  for (const e2e::Cell& cell : rows[r]) text += cell.text;
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::string WebPage::status() {
  std::string answer;
  return command("{\"status\":1}", &answer) ? from_hex(answer) : "";
}

// Spaces part the printouts and commas their sheets: "41,42 43" is one printout of A and B, then
// one of C.
std::vector<std::vector<std::string>> WebPage::prints() {
  std::string answer;
  std::vector<std::vector<std::string>> printouts;
  if (!command("{\"prints\":1}", &answer)) return printouts;
  for (const std::string& printout : split(answer, ' ')) {
    printouts.emplace_back();
    for (const std::string& sheet : split(printout, ','))
      printouts.back().push_back(from_hex(sheet));
  }
  return printouts;
}

std::vector<LogEntry> WebPage::log() {
  std::string answer;
  std::vector<LogEntry> entries;
  if (!command("{\"log\":1}", &answer)) return entries;
  for (const std::string& item : split(answer, ' ')) {
    std::vector<std::string> f = split(item, ':');
    LogEntry e{};
    if (f.size() == 2 && f[0] == "d") {
      e.kind = LogEntry::key_data;
      e.time = std::stod(f[1]);
    } else if (f.size() == 3 && f[0] == "w") {
      // A wait carries its length before its time: "w:500:1200" is a wait of 500 ms logged at
      // 1200.
      e.kind = LogEntry::wait;
      e.wait_ms = std::stod(f[1]);
      e.time = std::stod(f[2]);
    } else if (f.size() == 3 && f[0] == "o") {
      e.kind = LogEntry::written;
      e.time = std::stod(f[1]);
      e.text = from_hex(f[2]);
    } else {
      continue;
    }
    entries.push_back(e);
  }
  return entries;
}

// -1 tells a failed command from a count of zero, so a test expecting 0 fails if the driver has
// ended.
int WebPage::violations() {
  std::string answer;
  return command("{\"violations\":1}", &answer) ? std::stoi(answer) : -1;
}

}  // namespace web
