// The platform of the web page: draws through the screen layer, waits by suspending to the page.
//
// The page (page.js) hands the program an object, Module.tutorPage, with the
// terminal's input and output, the content files, the print dialog and the
// serial port; the functions below are the program's only calls into it.
#include "web/web_platform.h"

#include <emscripten.h>

#include "screen/key_intake.h"
#include "screen/setup.h"

namespace tutor {

namespace {

// How long the start of a longer key waits for the rest.
constexpr double ESCAPE_DELAY_MS = 25;
// A serial block may take its time on the line and this much more.
constexpr double SERIAL_MARGIN_MS = 1000;

// The page's side, in JavaScript, as it is written there.
// clang-format off
// NOLINTBEGIN
EM_JS(void, page_write, (const char* bytes, int length),
      { Module.tutorPage.write(HEAPU8.slice(bytes, bytes + length)); });
EM_JS(int, page_input_length, (), { return Module.tutorPage.inputLength(); });
EM_JS(void, page_take_input, (char* into, int length),
      { HEAPU8.set(Module.tutorPage.takeInput(length), into); });
EM_ASYNC_JS(int, page_wait_input, (double timeout_ms),
            { return (await Module.tutorPage.waitInput(timeout_ms)) ? 1 : 0; });
EM_JS(double, page_clock_ms, (), { return performance.now(); });
EM_JS(double, page_local_ms_since_midnight, (), {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 +
         now.getMilliseconds();
});
EM_JS(int, page_print, (const char* text, int length),
      { return Module.tutorPage.print(UTF8ToString(text, length)) ? 1 : 0; });
EM_JS(void, page_tell, (const char* text, int length),
      { Module.tutorPage.tell(UTF8ToString(text, length)); });
EM_JS(void, page_ended, (int status), { Module.tutorPage.ended(status); });
EM_ASYNC_JS(int, page_serial_open, (int baud, int data_bits, int stop_bits, int parity),
            { return await Module.tutorPage.serialOpen(baud, data_bits, stop_bits, parity); });
EM_ASYNC_JS(int, page_serial_signals, (), { return await Module.tutorPage.serialSignals(); });
EM_ASYNC_JS(void, page_serial_set_signals, (int dtr, int rts),
            { await Module.tutorPage.serialSetSignals(dtr != 0, rts != 0); });
EM_ASYNC_JS(int, page_serial_write, (const uint8_t* bytes, int length, double timeout_ms), {
  return await Module.tutorPage.serialWrite(HEAPU8.slice(bytes, bytes + length), timeout_ms);
});
// The program has ended: it stays suspended for good, so that nothing of it runs again.
EM_ASYNC_JS(void, page_halt, (), { await new Promise(() => {}); });
// NOLINTEND
// clang-format on

// What the page's serial port answers, as page.js gives it.
constexpr int SIGNAL_CTS = 1;
constexpr int SIGNAL_DSR = 2;

}  // namespace

WebPlatform::WebPlatform() : caps_(xterm_caps()) {
  // UTF-8; no tty between: a line feed only moves down.
  draw_caps_ = draw_caps_for(caps_, params_, color_mode_for(caps_, false), true, false);
  key_bytes_.set_sequences(xterm_key_sequences());
  key_bytes_.set_utf8(true);
  term_.rows = SCREEN_ROWS;
  term_.cols = SCREEN_COLS;
}

void WebPlatform::start() {
  day_clock_.start(static_cast<int64_t>(page_local_ms_since_midnight() * 1e6), clock_ns());
  out_ += caps_[Cap::smcup];
  out_ += caps_[Cap::smkx];
  flush_output();
  active_ = true;
}

void WebPlatform::flush_output() {
  if (out_.empty()) return;
  page_write(out_.data(), static_cast<int>(out_.size()));
  out_.clear();
}

int64_t WebPlatform::clock_ns() const { return static_cast<int64_t>(page_clock_ms() * 1e6); }

void WebPlatform::take_in_keys() {
  size_t room = keys_.room();
  if (room == 0) return;
  KeyIntake intake(keys_, key_bytes_, room);
  // Keys held back for want of room come first; the page's are taken in
  // only once they are all in.
  intake.decode(false);
  for (;;) {
    if (key_bytes_.held_back()) break;
    int length = page_input_length();
    if (length > 0) {
      std::string bytes(static_cast<size_t>(length), '\0');
      page_take_input(bytes.data(), length);
      key_bytes_.add(bytes.data(), bytes.size());
    }
    intake.decode(false);
    if (!intake.awaiting_rest()) break;
    // The page hands a key's bytes over together; what waits for more gets
    // the escape delay, as on a terminal.
    if (!wait_input(ESCAPE_DELAY_MS)) {
      intake.decode(true);
      break;
    }
  }
  intake.end(bell_gate_, clock_ns());
}

bool WebPlatform::wait_input(double timeout_ms) { return page_wait_input(timeout_ms) != 0; }

bool WebPlatform::key_available() {
  take_in_keys();
  return !keys_.empty();
}

uint8_t WebPlatform::read_key_byte() {
  for (;;) {
    if (!keys_.empty()) return keys_.pop();
    // Keys held back in the decoder come in before any wait.
    take_in_keys();
    if (!keys_.empty()) continue;
    present();
    wait_input(-1);
    take_in_keys();
  }
}

void WebPlatform::wait_for_key(uint32_t hundredths) {
  int64_t deadline = day_clock_.after(clock_ns(), hundredths);
  for (;;) {
    present();
    take_in_keys();
    if (!keys_.empty()) return;
    int64_t now = clock_ns();
    if (now >= deadline) return;
    wait_input(static_cast<double>(deadline - now) / 1e6);
  }
}

uint32_t WebPlatform::time_of_day() { return day_clock_.hundredths(clock_ns()); }

// Sent with the next drawing, as the terminal does, so that it sounds while
// the screen it belongs to shows.
// A burst of keys that each beep rings once in a while (bell_gate.h).
void WebPlatform::bell() {
  if (active_ && bell_gate_.ring(clock_ns())) out_ += caps_[Cap::bel];
}

void WebPlatform::present() {
  if (!active_) return;
  VideoMemory& memory = video_memory();
  if (!memory.display_enabled) {
    flush_output();  // a bell, say; nothing of the screen
    return;
  }
  frames_.make(frame_, memory, SCREEN_ROWS, -1);
  out_ += new_frame(term_, frame_, draw_caps_, memory.scrolled);
  memory.scrolled = {};
  flush_output();
}

void WebPlatform::restore_terminal() {
  if (!active_) return;
  active_ = false;
  out_ += give_back_bytes(caps_, params_, SCREEN_ROWS);
  flush_output();
}

void WebPlatform::write_stdout(std::string_view text) {
  // A terminal's tty returns the carriage at each line feed.
  for (char c : text) {
    if (c == '\n') out_ += '\r';
    out_ += c;
  }
  flush_output();
}

void WebPlatform::write_stderr(std::string_view text) {
  page_tell(text.data(), static_cast<int>(text.size()));
}

void WebPlatform::printer_open() {
  present();
  printout_.clear();
}

uint8_t WebPlatform::printer_output(uint8_t byte) {
  printout_.add(byte);
  return PRINTER_HEALTHY;
}

uint8_t WebPlatform::printer_submit() {
  const std::string& text = printout_.text();
  bool printed = page_print(text.data(), static_cast<int>(text.size())) != 0;
  printout_.clear();
  return printed ? PRINTER_HEALTHY : static_cast<uint8_t>(PRINTER_IO_ERROR | PRINTER_SELECTED);
}

uint16_t WebPlatform::serial_init(uint8_t params) {
  present();
  static constexpr int SPEEDS[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  int baud = SPEEDS[params >> 5];
  int parity = (params >> 3) & 3;  // 1 odd, 3 even, else none
  int stop_bits = (params & 0x04) != 0 ? 2 : 1;
  int data_bits = (params & 0x03) == 0x03 ? 8 : 7;
  serial_out_.clear();
  if (page_serial_open(baud, data_bits, stop_bits, parity == 1 ? 1 : parity == 3 ? 2 : 0) == 0)
    return SERIAL_TIMEOUT;
  serial_baud_ = baud;
  serial_bits_per_byte_ = 1 + data_bits + (parity == 1 || parity == 3 ? 1 : 0) + stop_bits;
  return static_cast<uint16_t>(SERIAL_THR_EMPTY | modem_status());
}

void WebPlatform::modem_control(uint8_t lines) {
  page_serial_set_signals(lines & MODEM_DTR, lines & MODEM_RTS);
}

uint8_t WebPlatform::modem_status() {
  int signals = page_serial_signals();
  return static_cast<uint8_t>(((signals & SIGNAL_CTS) != 0 ? MODEM_CTS : 0) |
                              ((signals & SIGNAL_DSR) != 0 ? MODEM_DSR : 0));
}

void WebPlatform::serial_drain() {
  if (serial_out_.empty()) return;
  double line_ms = static_cast<double>(serial_out_.size()) *
                   static_cast<double>(serial_bits_per_byte_) * 1000 /
                   static_cast<double>(serial_baud_);
  page_serial_write(serial_out_.data(), static_cast<int>(serial_out_.size()),
                    line_ms + SERIAL_MARGIN_MS);
  serial_out_.clear();
}

void WebPlatform::end_program(int status) {
  restore_terminal();
  page_ended(status);
  page_halt();
}

}  // namespace tutor
