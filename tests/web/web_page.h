// The tutor's web page in headless Chromium, driven through page_driver.mjs, for the tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "pty_session.h"

namespace web {

// One event of the page's log, in the page's clock (milliseconds).
struct LogEntry {
  enum Kind { key_data, wait, written } kind;
  double time = 0;
  double wait_ms = 0;  // of a wait: how long it may last, -1 with no end
  std::string text;    // of a write: what was written
};

class WebPage {
 public:
  // Starts the driver, and with it the browser, on the site in `site`.
  explicit WebPage(const std::string& site);
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // Serves the site under `prefix` (the content files from `content` where
  // not empty, those in `missing` not found) and loads the page.
  void open(const std::string& content = "", const std::vector<std::string>& missing = {},
            const std::string& prefix = "/");
  void type(const std::string& text);
  // A named key, as the browser names it ("PageDown", "F1").
  void press(const std::string& key);
  // Until the program waits for a key with no end and the terminal shows all
  // it was given; false when `ms` pass first.
  bool idle(int ms = 60'000);
  // Until the terminal shows `text` on a row; false when `ms` pass first.
  bool wait_for_text(const std::string& text, int ms = 10'000);
  // Cells as the pty session gives them.
  std::vector<std::vector<e2e::Cell>> screen();
  std::string row(int r);
  std::string status();
  // Each printout, as its sheets.
  std::vector<std::vector<std::string>> prints();
  std::vector<LogEntry> log();
  int violations();
  // The last failure the driver told, for messages.
  const std::string& error() const { return error_; }

 private:
  // Sends one command; gives its answer after "ok", or sets error_.
  bool command(const std::string& json, std::string* answer = nullptr);

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string pending_;
  std::string error_;
};

// A text as JSON writes it.
std::string json_string(const std::string& text);

}  // namespace web
