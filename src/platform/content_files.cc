// The content files in use.
#include "platform/content_files.h"

namespace tutor {

namespace {
ContentFiles* current_files = nullptr;
}

ContentFiles* content_files() { return current_files; }
void set_content_files(ContentFiles* files) { current_files = files; }

}  // namespace tutor
