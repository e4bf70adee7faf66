#include "editor/bbs_colour_codes.h"

#include <gtest/gtest.h>

#include "platform/screen.h"

namespace kaliven {
namespace {

class BbsColourCodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetPlainOutputForTesting([](std::string_view) {});
    platform::ResetScreenForTesting();
    platform::SetTextAttribute(0x07);
  }
  void TearDown() override {
    platform::ResetScreenForTesting();
    platform::SetPlainOutputForTesting({});
  }
};

TEST_F(BbsColourCodesTest, ColourCodesSetTheAttributeOfTheTextAfterThem) {
  struct Case {
    const char* line;
    const char* shown;
    uint8_t attr;  // of the shown text's first cell
  } cases[] = {
      {"@0E@HELLO", "HELLO", 0x0E},  // yellow on black
      {"@1F@HELLO", "HELLO", 0x1F},  // white on blue
      {"@9C@HELLO", "HELLO", 0x9C},  // blinking light red on blue
      {"@1f@HELLO", "HELLO", 0x1F},  // hex digits in either case
      {"@XZ@HELLO", "HELLO", 0x00},  // not hex: counts as 0
      {"@USER@ HI", "@USER@ HI", 0x07},
      {"50@ off", "50@ off", 0x07},  // a code to the end of the line is shown
  };
  for (const Case& c : cases) {
    platform::ResetScreenForTesting();
    platform::SetTextAttribute(0x07);
    WriteBbsLine(c.line, {});
    EXPECT_EQ(platform::Screen().RowText(1, 1, static_cast<int>(std::string_view(c.shown).size())), c.shown) << c.line;
    EXPECT_EQ(platform::Screen().At(1, 1).attr, c.attr) << c.line;
  }
  EXPECT_FALSE(ColourCodeAttribute("@CLS@").has_value());
}

TEST_F(BbsColourCodesTest, ClearAndPauseCodes) {
  WriteBbsLine("old text", {});
  int pauses = 0;
  WriteBbsLine("@CLS@new@PAUSE@!", [&] { ++pauses; });
  EXPECT_EQ(pauses, 1);
  // The clear comes after the code's own text, so the screen starts afresh.
  EXPECT_EQ(platform::Screen().RowText(1, 1, 16), "new@PAUSE@!     ");
}

}  // namespace
}  // namespace kaliven
