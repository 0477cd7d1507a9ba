// The fake platform: keys come due on a virtual clock that runs only when the program waits.
#include "testing/fake_platform.h"

#include <algorithm>
#include <cstring>

namespace tutor {

// Answers every call from fields and queues that a test sets beforehand and reads back afterwards.
// Time moves through advance(), which steps an unwrapped count for the keys and a wrapped time of
// day together. Reading a key steps it to that key's due time, so nothing sleeps. Just the front
// of the key queue is looked at, so keys must be added in order of due time.
FakePlatform::FakePlatform() = default;

void FakePlatform::add_key(uint8_t byte, uint32_t due) { keys_.push_back({byte, due}); }

void FakePlatform::add_keys(std::string_view bytes, uint32_t due) {
  for (char c : bytes) add_key(static_cast<uint8_t>(c), due);
}

void FakePlatform::add_extended(uint8_t second, uint32_t due) {
  add_key(0, due);
  add_key(second, due);
}

// Due times are relative to the fake's own start, not to the wrapped clock.
bool FakePlatform::key_available() { return !keys_.empty() && keys_.front().due <= elapsed_; }

uint8_t FakePlatform::read_key_byte() {
  present();
  if (keys_.empty()) throw KeysExhausted();
  // A key due at 50 and read at 10 moves the time by 40; an overdue key moves nothing.
  if (keys_.front().due > elapsed_) advance(static_cast<uint32_t>(keys_.front().due - elapsed_));
  uint8_t b = keys_.front().byte;
  keys_.pop_front();
  return b;
}

void FakePlatform::wait_for_key(uint32_t hundredths) {
  present();
  if (key_available()) return;
  uint64_t until = elapsed_ + hundredths;
  // The wait ends at whichever comes first: at 100, a wait of 400 with a key due at 150 ends at
  // 150.
  if (!keys_.empty() && keys_.front().due < until) until = keys_.front().due;
  // Always let time pass, so a caller that waits cannot loop for ever.
  if (until <= elapsed_) until = elapsed_ + 1;
  advance(static_cast<uint32_t>(until - elapsed_));
}

void FakePlatform::advance(uint32_t hundredths) {
  elapsed_ += hundredths;
  // The sum is taken in 64 bits so that it cannot overflow before the remainder. The unwrapped
  // count goes on past midnight, so due times keep their order.
  clock = static_cast<uint32_t>((clock + static_cast<uint64_t>(hundredths)) % HUNDREDTHS_PER_DAY);
}

void FakePlatform::present() {
  if (video_memory().display_enabled) presents++;
}

std::string FakePlatform::row(int r) const {
  std::string s(SCREEN_COLS, ' ');
  for (int c = 0; c < SCREEN_COLS; c++) s[c] = static_cast<char>(video_memory().char_at(r, c));
  return s;
}

std::string FakePlatform::screen() const {
  std::string s;
  for (int r = 0; r < SCREEN_ROWS; r++) s += row(r) + "\n";
  return s;
}

void FakePlatform::printer_open() {
  printer_is_open = true;
  printer_opens++;
}

uint8_t FakePlatform::printer_status() {
  if (printer_fault_status) return printer_fault_status;
  return PRINTER_HEALTHY;
}

uint8_t FakePlatform::printer_output(uint8_t byte) {
  // The size plus one is the number of the byte now offered. A refused byte is not recorded, so
  // the number stays and a retry fails too.
  if (printer_fault_at_byte > 0 && static_cast<int>(printed.size()) + 1 >= printer_fault_at_byte)
    return PRINTER_IO_ERROR | PRINTER_SELECTED;
  if (printer_stuck_at_byte > 0 && static_cast<int>(printed.size()) + 1 >= printer_stuck_at_byte)
    return key_available() ? (PRINTER_KEY_WAITING | PRINTER_SELECTED) : PRINTER_TIMEOUT;
  printed.push_back(static_cast<char>(byte));
  return PRINTER_HEALTHY;
}

uint8_t FakePlatform::printer_submit() {
  printer_submits++;
  if (printer_submit_waits) {
    advance(1);
    // A waiting key is reported ahead of printer_submit_status.
    if (key_available()) return PRINTER_KEY_WAITING | PRINTER_SELECTED;
  }
  return printer_submit_status ? printer_submit_status : PRINTER_HEALTHY;
}

uint16_t FakePlatform::serial_init(uint8_t params) {
  serial_params.push_back(params);
  return serial_status;
}

uint8_t FakePlatform::modem_status() {
  modem_status_reads++;
  return modem_lines_in;
}

FakeContentFiles::FakeContentFiles() { set_content_files(this); }

FakeContentFiles::~FakeContentFiles() {
  // Content files installed by another object since then stay in place.
  if (content_files() == this) set_content_files(nullptr);
}

bool FakeContentFiles::open(const char* name, std::string* why) {
  close();
  opens++;
  if (auto r = refused.find(name); r != refused.end()) {
    *why = std::string(name) + ": " + r->second;
    return false;
  }
  auto f = stored.find(name);
  if (f == stored.end()) {
    *why = std::string(name) + " not found";
    return false;
  }
  // This points into the map's own string, so the entry must stay in stored while the file is
  // open.
  open_ = &f->second;
  at_ = 0;
  return true;
}

size_t FakeContentFiles::read(uint8_t* buffer, size_t size) {
  if (!open_) return 0;
  size_t n = std::min(size, open_->size() - at_);
  std::memcpy(buffer, open_->data() + at_, n);
  at_ += n;
  given_ += n;
  return n;
}

}  // namespace tutor
