// The content files of the web page: those the page fetched from its own folder at the start.
#pragma once

#include <string>

#include "platform/content_files.h"

namespace tutor {

// Reads the files the page holds by name (Module.tutorPage.file). A file the
// page could not fetch is missing, with the page's reason.
class WebContentFiles : public ContentFiles {
 public:
  bool open(const char* name, std::string* why) override;
  size_t read(uint8_t* buffer, size_t size) override;
  void close() override;

 private:
  std::string data_;
  size_t at_ = 0;
};

}  // namespace tutor
