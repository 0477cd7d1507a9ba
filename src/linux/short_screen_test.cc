// The bundled tutorial on a terminal one row short: every frame of every page, played to its end,
// has a blank row to leave out and draws as a full redraw does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "content/content.h"
#include "frame/frame.h"
#include "navigation/navigation.h"
#include "testing/draw_check.h"
#include "testing/topic_fixture.h"
#include "viewer/viewer.h"

namespace tutor {
namespace {

std::string bundled(const std::string& name) {
  std::ifstream in(std::string(TUTORIAL_SOURCE_DIR) + "/" + name + ".txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fake whose every present is drawn, as the terminal platform draws it,
// on an 80 x 24 terminal; counts the frames that had no row to leave out.
class ShortScreen : public FakePlatform {
 public:
  DrawCheck check{DrawSetup{24, 80, ColorMode::sixteen, OPT_ALL, true, false}};
  int frames = 0;
  int without_row = 0;
  std::string fault;
  std::string where;

  void present() override {
    FakePlatform::present();
    if (!video_memory().display_enabled) return;
    check.fake.video_memory() = video_memory();
    video_memory().scrolled = {};
    int compared = check.compared_short();
    std::string diff = check.check();
    frames++;
    if (check.compared_short() == compared) {
      if (without_row++ == 0) fault += where + ": no blank row\n" + screen();
    } else if (!diff.empty() && fault.empty()) {
      fault = where + ":\n" + diff;
    }
  }
};

TEST(ShortScreen, EveryBundledFramePlayedToItsEndHasARowToLeaveOut) {
  FakeSession session;
  ShortScreen screen;
  set_platform(&screen);
  color_adapter = 1;
  ContentDir dir;
  for (const char* image : {"LOGO.SCR", "MENU.SCR", "ORDER"}) {
    screen.where = image;
    dir.write(image, bundled(image));
    uint8_t* block = load_screen_image(image);
    show_screen(block);
    std::free(block);
    screen.present();
  }
  for (const char* topic : {"INTRO", "LOGICDES", "ALARMDES", "GLOSSARY"}) {
    ASSERT_NO_FATAL_FAILURE(load_markup(dir, bundled(topic)));
    for (int index = 0; toc[index].text != nullptr; index++) {
      screen.where = std::string(topic) + " page " + std::to_string(index + 1);
      cur_page = &toc[index];
      draw_page_frame();
      text_ptr = cur_page->text;
      // Enter for each wait, far apart so that none falls in a pause; D
      // to the end of a scrolling page. The play ends when the keys do.
      uint32_t due = screen.clock;
      for (int k = 0; k < 4; k++) screen.add_key('\r', due += 100000);
      for (int k = 0; k < 40; k++) screen.add_key('d', due += 10);
      EXPECT_THROW(play_page(), KeysExhausted) << screen.where;
    }
    screen.where = std::string(topic) + " directory";
    screen.add_key('\r', screen.clock + 10);
    go_to_page();
    screen.present();
  }
  set_platform(&session.fake);
  EXPECT_GT(screen.frames, 200);
  EXPECT_EQ(screen.without_row, 0);
  EXPECT_EQ(screen.fault, "");
}

}  // namespace
}  // namespace tutor
