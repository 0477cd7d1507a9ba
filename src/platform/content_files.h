// The content files by name: the reader interface beside the platform, and the one in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tutor {

// Where the tutorial's content files come from. One file is open at a time.
class ContentFiles {
 public:
  virtual ~ContentFiles() = default;
  // Opens the named file, closing any open one. False when it cannot be
  // read; `why` then names the file and the reason, for standard error.
  virtual bool open(const char* name, std::string* why) = 0;
  // Up to `size` stored bytes of the open file; 0 at its end.
  virtual size_t read(uint8_t* buffer, size_t size) = 0;
  virtual void close() = 0;
};

// The content files in use, or null when none are installed (every file is
// then missing).
ContentFiles* content_files();
void set_content_files(ContentFiles* files);

}  // namespace tutor
