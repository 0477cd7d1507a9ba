// The tutorial's content files served from a folder of their markup sources, for tutor-pack play
// DIR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/content_files.h"

namespace tutor {

// The seven content files by the names the tutor opens them.
extern const char* const CONTENT_NAMES[7];

// Each content file NAME is the source NAME.txt in the folder, packed as
// encode packs it; where that is missing, the packed NAME in the folder;
// where that is missing too, NAME in the first of `installed` that has it.
class SourceFolder : public ContentFiles {
 public:
  SourceFolder(std::string folder, std::vector<std::string> installed);

  // Reads every content file; false, with *problem the findings or the
  // names not found, when one cannot be played.
  bool load_all(std::string* problem);
  // Reads the source of `name` again (after a save). When it compiles it
  // plays from now on and true is given; otherwise the last that compiled
  // stays. Either way *finding is check's leading finding (empty for none)
  // and *more the count of the others.
  bool reload(const std::string& name, std::string* finding, size_t* more);
  // What the status row says while `name` shows: where it comes from, when
  // not from its source, or the leading finding of its source.
  std::string note(const std::string& name, size_t* more) const;

  bool open(const char* name, std::string* why) override;
  size_t read(uint8_t* buffer, size_t size) override;
  void close() override;

  // Called with the name at each open, when set: the caller learns what
  // is about to show.
  std::function<void(const std::string&)> on_open;

 private:
  struct Entry {
    std::string name;
    std::string stored;  // what plays
    std::string note;    // where it comes from, or the source's leading finding
    size_t more = 0;
  };
  // Loads `e` from the first place that has it; false with *problem where
  // its source does not compile or it is nowhere.
  bool load(Entry& e, std::string* problem);
  // Reads the source of `e`; false when it does not compile, with the
  // findings in *written and the totals' leading finding set in the entry
  // only on success.
  bool read_source(Entry& e, std::string* written, std::string* finding, size_t* more);
  Entry* find(const std::string& name);

  std::string folder_;
  std::vector<std::string> installed_;
  std::vector<Entry> entries_;
  const std::string* open_ = nullptr;  // the stored bytes of the open file
  size_t at_ = 0;
};

}  // namespace tutor
