// The editor's help file: it reads without error, and topic n is about the
// field whose F1 opens it (1..14 for fields 0..13, 15 for the seven days).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"
#include "ui/help_file.h"

namespace kaliven {
namespace {

TEST(HelpFileTopicsTest, EveryFieldHasItsTopic) {
  const std::string bytes = test::ReadFile(std::string(KALIVEN_SOURCE_DIR) + "/editor/KALIVEN.HLP");
  ui::HelpFile file;
  std::string message;
  ASSERT_EQ(ui::ParseHelpFile(bytes, "KALIVEN.HLP", file, message), 0) << message;
  const char* const kTitles[] = {
      "Destination Screen Name", "Set Number",     "Destination Path",    "Screens To Rotate",
      "Active",                  "Theme Rotation", "Start Rotation Date", "Rotation Type",
      "End Rotation Date",       "Priority",       "Start Rotation Time", "Rotate Yearly",
      "End Rotation Time",       "All Days",       "Days To Rotate",
  };
  ASSERT_EQ(file.topics.size(), std::size(kTitles));
  for (int topic = 1; topic <= 15; ++topic) {
    bool found = false;
    for (const ui::HelpTopic& entry : file.topics) {
      if (entry.number != topic) continue;
      found = true;
      EXPECT_EQ(entry.title, kTitles[topic - 1]) << "topic " << topic;
      EXPECT_FALSE(entry.pages.empty() || entry.pages.front().empty()) << "topic " << topic << " has text";
    }
    EXPECT_TRUE(found) << "topic " << topic;
  }
}

}  // namespace
}  // namespace kaliven
