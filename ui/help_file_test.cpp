/*
 * Checks the help file reader through its two entry points. The first three tests feed literal
 * strings to ParseHelpFile and compare the topics, pages or exact message that come out; the last
 * one writes real files to a temporary folder and opens them by DOS path with LoadHelpFile. The
 * error cases also check that a failed read leaves no topics behind.
 */
#include "ui/help_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "ui/toolkit_errors.h"

namespace kaliven::ui {
namespace {

using Lines = std::vector<std::string>;

// Uses EXPECT_EQ because gtest's ASSERT macros need a function that returns void; a failed parse
// still returns the emptied file.
HelpFile Parsed(const std::string& bytes) {
  HelpFile file;
  std::string message;
  EXPECT_EQ(ParseHelpFile(bytes, "KALIVEN.HLP", file, message), 0) << message;
  return file;
}

TEST(HelpFileTest, ReadsTopicsAsTheSysopWroteThem) {
  const HelpFile file = Parsed(
      "; KALIVEN help, edited by the sysop\r\n"
      "\r\n"
      "#HELP scroll\r\n"
      "\r\n"
      "#TOPIC 10   Priority  \r\n"
      "The priority decides\r\n"
      "\r\n"
      "between sets.\tTabbed\r\n"
      "; a comment inside a topic\r\n"
      "#1 is not a directive\r\n"
      "#PAGE\r\n"
      "  indented   \r\n"
      "\r\n"
      "\r\n"
      "#topic 2\n"        // Linux line ends, lower case, no title
      "Set number.\r"     // a lone CR ends a line too
      "#TOPIC 999 Last\n"
      "end\x1A"
      "#TOPIC 3 after the end of the file\n");
  EXPECT_EQ(file.variant, HelpVariant::kScroll);
  // Three, not four: the Ctrl-Z after "end" hides #TOPIC 3, which Find(3) confirms below.
  ASSERT_EQ(file.topics.size(), 3u);
  EXPECT_EQ(file.topics[0].number, 2) << "in the order of the numbers";
  EXPECT_EQ(file.topics[0].title, "");
  EXPECT_EQ(file.topics[0].pages, std::vector<Lines>{{"Set number."}});
  EXPECT_EQ(file.topics[1].number, 10);
  EXPECT_EQ(file.topics[1].title, "Priority");
  // Blank lines inside are kept, at the end dropped; #PAGE has no meaning
  // in a SCROLL file; tabs expand to the next multiple of 8.
  const std::vector<Lines> priority = {
      {"The priority decides", "", "between sets.   Tabbed", "#1 is not a directive", "  indented"}};
  // "between sets." is 13 characters long, so its tab becomes three blanks, up to 16. The comment
  // line between the text lines leaves no gap.
  EXPECT_EQ(file.topics[1].pages, priority);
  EXPECT_EQ(file.topics[2].number, 999);
  EXPECT_EQ(file.topics[2].pages, std::vector<Lines>{{"end"}});
  // Compares addresses: Find must hand out the element itself, not a copy.
  EXPECT_EQ(file.Find(10), &file.topics[1]);
  EXPECT_EQ(file.Find(3), nullptr);
}

TEST(HelpFileTest, PagedFilesDivideTopicsIntoPages) {
  const HelpFile file = Parsed(
      "#HELP PAGED\n"
      "#TOPIC 1 Destination Screen Name\n"
      "#PAGE\n"            // an empty page: dropped
      "first page\n"
      "\n"
      "#PAGE of the first topic\n"
      "second page\n"
      "#PAGE\n"
      "#PAGE\n"
      "third page\n"
      "#TOPIC 2 Empty\n");
  EXPECT_EQ(file.variant, HelpVariant::kPaged);
  ASSERT_EQ(file.topics.size(), 2u);
  // The #PAGE right after #TOPIC and the doubled one later each leave a page without lines, which
  // FinishTopic erases; the blank line after "first page" goes as well.
  EXPECT_EQ(file.topics[0].pages, (std::vector<Lines>{{"first page"}, {"second page"}, {"third page"}}));
  EXPECT_EQ(file.topics[1].pages, std::vector<Lines>{{}}) << "a topic without text has one empty page";
}

TEST(HelpFileTest, ErrorsNameTheLine) {
  struct Case {
    std::string bytes;
    std::string message;
  } cases[] = {
      {"", "KALIVEN.HLP: no #HELP header"},
      {"; only a comment\r\n\r\n", "KALIVEN.HLP: no #HELP header"},
      {"\nWelcome!\n#HELP SCROLL\n", "KALIVEN.HLP line 2: no #HELP header"},
      {"#HELP\n", "KALIVEN.HLP line 1: #HELP needs SCROLL or PAGED"},
      {"; c\n#HELP SCROLLED\n", "KALIVEN.HLP line 2: #HELP needs SCROLL or PAGED"},
      {"#HELP SCROLL\n#TOPIC 1 a\n#HELP PAGED\n", "KALIVEN.HLP line 3: second #HELP line"},
      {"#HELP SCROLL\n#TOPIC\n", "KALIVEN.HLP line 2: #TOPIC needs a number 1 to 999"},
      {"#HELP SCROLL\n#TOPIC Priority\n", "KALIVEN.HLP line 2: #TOPIC needs a number 1 to 999"},
      {"#HELP SCROLL\n#TOPIC 0 Zero\n", "KALIVEN.HLP line 2: #TOPIC needs a number 1 to 999"},
      {"#HELP SCROLL\n#TOPIC 1000 Big\n", "KALIVEN.HLP line 2: #TOPIC needs a number 1 to 999"},
      {"#HELP SCROLL\n#TOPIC 0012 Four digits\n", "KALIVEN.HLP line 2: #TOPIC needs a number 1 to 999"},
      {"#HELP SCROLL\n#TOPIC 12a\n", "KALIVEN.HLP line 2: #TOPIC needs a number 1 to 999"},
      {"#HELP SCROLL\n#TOPIC -1\n", "KALIVEN.HLP line 2: #TOPIC needs a number 1 to 999"},
      {"#HELP SCROLL\n#TOPIC 5 a\ntext\n#TOPIC 5 b\n", "KALIVEN.HLP line 4: topic 5 is already on line 2"},
      {"#HELP SCROLL\r\n#TOPIC 1 a\r\rx\r\n#TOPIC 1 b\r\n", "KALIVEN.HLP line 5: topic 1 is already on line 2"},
      {"#HELP SCROLL\n\nstray text\n#TOPIC 1 a\n", "KALIVEN.HLP line 3: text before the first #TOPIC"},
      {"#HELP PAGED\n#PAGE\n#TOPIC 1 a\n", "KALIVEN.HLP line 2: #PAGE before the first #TOPIC"},
  };
  for (const Case& c : cases) {
    HelpFile file;
    // Starts as PAGED so that the check for SCROLL proves a reset, SCROLL being the default.
    file.variant = HelpVariant::kPaged;
    std::string message;
    EXPECT_EQ(ParseHelpFile(c.bytes, "KALIVEN.HLP", file, message), kErrorBadHelpFile) << c.bytes;
    EXPECT_EQ(message, c.message) << c.bytes;
    EXPECT_TRUE(file.topics.empty());
    EXPECT_EQ(file.variant, HelpVariant::kScroll) << "a file that failed selects the plain kind";
  }
}

TEST(HelpFileTest, LoadsThroughDosPathsAndReportsFilesThatCannotBeUsed) {
  test::TempDir dir;
  const std::string dos = test::DosPathOf(dir.path());
  // A sysop on Linux may well name it in lower case.
  test::WriteFile(dir / "kaliven.hlp", "#HELP PAGED\r\n#TOPIC 1 One\r\ntext\r\n");
  HelpFile file;
  std::string message;
  EXPECT_EQ(LoadHelpFile(dos + "\\KALIVEN.HLP", file, message), 0) << message;
  EXPECT_EQ(file.variant, HelpVariant::kPaged);
  ASSERT_NE(file.Find(1), nullptr);

  EXPECT_EQ(LoadHelpFile(dos + "\\MISSING.HLP", file, message), kErrorFileNotFound);
  EXPECT_EQ(message, dos + "\\MISSING.HLP not found");
  // A missing folder gives the same error as a missing file.
  EXPECT_EQ(LoadHelpFile(dos + "\\NOWHERE\\KALIVEN.HLP", file, message), kErrorFileNotFound);

  // A folder exists but cannot be read as a file. Whether Open or Read refuses it, the error and
  // the message are the same.
  ASSERT_EQ(mkdir((dir / "FOLDER.HLP").c_str(), 0755), 0);
  EXPECT_EQ(LoadHelpFile(dos + "\\FOLDER.HLP", file, message), kErrorAccessDenied);
  EXPECT_EQ(message, dos + "\\FOLDER.HLP cannot be read");
  EXPECT_TRUE(file.topics.empty());

  // The header and topic are valid, so the size alone is at fault: they take 24 bytes and the x's
  // fill the limit by themselves.
  test::WriteFile(dir / "HUGE.HLP", "#HELP SCROLL\n#TOPIC 1 a\n" + std::string(kMaxHelpFileSize, 'x'));
  EXPECT_EQ(LoadHelpFile(dos + "\\HUGE.HLP", file, message), kErrorBadHelpFile);
  EXPECT_EQ(message, dos + "\\HUGE.HLP is larger than 1 MB");

  test::WriteFile(dir / "BAD.HLP", "#HELP SCROLL\n#TOPIC 1000 x\n");
  // LoadHelpFile passes the DOS path on as the file name, so parse errors show the whole path.
  EXPECT_EQ(LoadHelpFile(dos + "\\BAD.HLP", file, message), kErrorBadHelpFile);
  EXPECT_EQ(message, dos + "\\BAD.HLP line 2: #TOPIC needs a number 1 to 999");
}

}  // namespace
}  // namespace kaliven::ui
