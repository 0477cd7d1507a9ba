// The tutor in a web page: the tutorial on the page's terminal, its content the page's files.
#include "driver/driver.h"
#include "platform/content_files.h"
#include "web/web_content.h"
#include "web/web_platform.h"

int main() {
  static tutor::WebContentFiles files;
  tutor::set_content_files(&files);
  static tutor::WebPlatform page;
  page.start();
  tutor::set_platform(&page);
  tutor::run_program();
}
