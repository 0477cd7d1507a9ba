// Content files from markup sources: each compiled as encode would pack it, else taken packed.
#include "pack_sources.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "linux/linux_content.h"
#include "pack_commands.h"
#include "pack_findings.h"
#include "pack_io.h"
#include "platform/shown_text.h"

namespace tutor {

// Keeps the stored bytes of the seven content files in memory and serves them through open, read
// and close. load_all fills the entries first, taking each from its markup source, then a packed
// file beside it, then the installed folders. After a save, reload compiles one source again and
// swaps its bytes in only on success. open points at an entry's bytes, and read copies them out
// from a shared position that close resets.
const char* const CONTENT_NAMES[7] = {"LOGO.SCR", "MENU.SCR", "ORDER",   "INTRO",
                                      "LOGICDES", "ALARMDES", "GLOSSARY"};

namespace {

// An empty folder gives the bare name, and "src" and "src/" both give "src/INTRO".
std::string path_in(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Whether the file at `path` is plainly not there; one that is there but
// cannot be read is no reason to look elsewhere.
bool missing(const std::string& path) {
  std::string reason;
  bool absent = false;
  int fd = open_regular_file(path, &reason, &absent);
  if (fd >= 0) ::close(fd);
  return fd < 0 && absent;
}

}  // namespace

SourceFolder::SourceFolder(std::string folder, std::vector<std::string> installed)
    : folder_(std::move(folder)), installed_(std::move(installed)) {
  for (const char* name : CONTENT_NAMES) entries_.push_back({name, "", "", 0});
}

SourceFolder::Entry* SourceFolder::find(const std::string& name) {
  for (Entry& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

bool SourceFolder::read_source(Entry& e, std::string* written, std::string* finding, size_t* more) {
  PackStreams io;
  std::string source = path_in(folder_, e.name + ".txt");
  std::string data, stored;
  CheckTotals totals;
  // The bytes are compiled into a local string, so a source that cannot be read or does not
  // compile leaves what the entry already plays untouched.
  bool compiles = read_input(source, io, data) &&
                  check_contents(display_name(source), data, false, is_image_name(e.name), false,
                                 io, nullptr, &stored, &totals) == 0;
  *written = io.err;
  *finding = leading_finding(io.err, totals, more);
  if (compiles) e.stored = std::move(stored);
  return compiles;
}

bool SourceFolder::load(Entry& e, std::string* problem) {
  const std::string source = path_in(folder_, e.name + ".txt");
  // A source that exists but is broken fails here and does not fall through to a packed file,
  // which would hide the error.
  if (!missing(source)) {
    std::string written;
    if (read_source(e, &written, &e.note, &e.more)) return true;
    *problem += written;
    return false;
  }
  // No source: the packed file beside it, else the installed one.
  std::vector<std::string> places = {folder_};
  places.insert(places.end(), installed_.begin(), installed_.end());
  // Index 0 is the source folder itself, the rest are installed ones. With INTRO only in the
  // second installed folder, i ends at 2 and the note omits "the packed".
  for (size_t i = 0; i < places.size(); i++) {
    std::string packed = path_in(places[i], e.name);
    if (missing(packed)) continue;
    PackStreams io;
    if (!read_input(packed, io, e.stored)) {
      *problem += io.err;
      return false;
    }
    e.note = "no " + e.name + ".txt: playing " + (i == 0 ? "the packed " : "") + shown_text(packed);
    e.more = 0;
    return true;
  }
  std::string looked = shown_text(source) + ", " + shown_text(path_in(folder_, e.name));
  for (const std::string& place : installed_) looked += ", " + shown_text(path_in(place, e.name));
  *problem += "tutor-pack: " + e.name + " is nowhere: not " + looked + "\n";
  return false;
}

bool SourceFolder::load_all(std::string* problem) {
  problem->clear();
  bool all = true;
  // load stands before && so that it runs even after a failure, and *problem gathers the findings
  // of all bad files.
  for (Entry& e : entries_) all = load(e, problem) && all;
  return all;
}

bool SourceFolder::reload(const std::string& name, std::string* finding, size_t* more) {
  Entry* e = find(name);
  if (!e) return false;
  std::string written;
  // On failure the entry's note and count stay with the bytes still playing; the new finding goes
  // only to the caller.
  if (!read_source(*e, &written, finding, more)) return false;
  e->note = *finding;
  e->more = *more;
  return true;
}

std::string SourceFolder::note(const std::string& name, size_t* more) const {
  for (const Entry& e : entries_) {
    if (e.name != name) continue;
    *more = e.more;
    return e.note;
  }
  *more = 0;
  return "";
}

bool SourceFolder::open(const char* name, std::string* why) {
  // Closing first rewinds to 0 and means a failed open leaves nothing to read.
  close();
  if (on_open) on_open(name);
  Entry* e = find(name);
  if (!e) {
    *why = shown_text(name) + " is none of the tutorial's files";
    return false;
  }
  // Borrowed, not copied: entries_ grows only in the constructor, so the address holds.
  open_ = &e->stored;
  return true;
}

size_t SourceFolder::read(uint8_t* buffer, size_t size) {
  if (!open_) return 0;
  // With 10 bytes stored and a buffer of 7, successive calls give 7, 3 and then 0, which marks the
  // end.
  size_t n = std::min(size, open_->size() - at_);
  std::memcpy(buffer, open_->data() + at_, n);
  at_ += n;
  return n;
}

void SourceFolder::close() {
  open_ = nullptr;
  at_ = 0;
}

}  // namespace tutor
