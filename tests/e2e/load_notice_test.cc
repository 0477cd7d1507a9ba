// The load notice: "please wait ..." reaches the terminal before a file is read, and is gone
// once the page is drawn.
#include <gtest/gtest.h>

#include <string>

#include "tutor_run.h"

namespace e2e {
namespace {

constexpr const char* NOTICE = "please wait ...";

// The notice goes out after the menu and before what loading the topic
// brings: its first page, or the error of a topic that is not there. The
// display question's answer gets it too, before the logo is read.
TEST(LoadNotice, ShowsBeforeTheTopicIsReadAndGoesWithThePage) {
  for (bool topic_there : {true, false}) {
    TutorRun run(topic_there ? INTRO_TOPIC : std::vector<Fixture>{});
    PtySession& s = run.s();
    ASSERT_NO_FATAL_FAILURE(run.to_menu());
    const std::string& out = s.output();
    size_t logo = out.find("E2E LOGO SCREEN");
    size_t first = out.find(NOTICE);
    EXPECT_LT(first, logo) << "the notice after the display question";
    size_t menu = out.size();
    s.send("1");
    if (topic_there) {
      ASSERT_TEXT(s, "Page one text.");
      EXPECT_FALSE(s.contains(NOTICE)) << s.dump();
    } else {
      EXPECT_NE(s.wait_exit(), -1);
      ASSERT_NE(out.find("Internal error", menu), std::string::npos) << s.dump();
    }
    size_t notice = out.find(NOTICE, menu);
    size_t loaded = out.find(topic_there ? "Page one text." : "Internal error", menu);
    EXPECT_NE(notice, std::string::npos) << "topic there: " << topic_there;
    EXPECT_LT(notice, loaded) << "topic there: " << topic_there;
  }
}

}  // namespace
}  // namespace e2e
