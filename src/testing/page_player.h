// For the viewer's tests: one page framed and played on a fresh fake, with keys typed at it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "content/topic.h"
#include "frame/frame.h"
#include "testing/fake_session.h"
#include "testing/topic_fixture.h"
#include "viewer/viewer.h"

namespace tutor {

// One page played as the topic loop plays it, on a fresh fake.
struct PagePlayer {
  FakeSession s;
  uint32_t due = 0;

  // Each key comes 10 hundredths after the one before: typed once the page
  // is showing, so it is not discarded as type-ahead.
  void type(std::string_view keys) {
    for (char k : keys) s.fake.add_key(static_cast<uint8_t>(k), due += 10);
  }
  // Loads the topic, frames page `index` and plays it; gives the command that ended it.
  int play(std::string_view markup, int index = 0) {
    load_markup(markup);
    cur_page = &toc[index];
    draw_page_frame();
    text_ptr = cur_page->text;
    return play_page();
  }
  std::string text(int row) const { return trimmed(s.fake.row(row)); }
};

}  // namespace tutor
