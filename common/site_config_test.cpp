/*
 * Tests the configuration reader, the integer conversion, the start directory and the node number
 * with temporary folders, fake clocks and captured notice output. The settings, the clock, the
 * output hook and the drive table are process-wide, so each fixture sets what its tests need and
 * takes its hooks out again afterwards. Paths that end the program run as death tests: the child
 * process keeps its changes in memory to itself, but the files it writes stay for the parent to
 * check.
 */
#include "common/site_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "common/activity_log.h"
#include "common/forwarding_files_testing.h"
#include "common/process_random.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/screen.h"
#include "tests/support/test_support.h"

namespace kaliven {
namespace {

const std::string kSeparator(57, '-');

int Count(const std::string& haystack, const std::string& needle) {
  int count = 0;
  // The search resumes one character after each hit, so overlapping matches count too.
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

class SiteConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    StartDirectory = test::DosPathOf(dir.path()) + "\\";
    // The node number gives the log its extension, hence MORVLOG.003 in Log().
    NodeNumber = 3;
    platform::SetClock(&clock);
    platform::SetHeadlessForTesting(true);
    platform::SetPlainOutputForTesting([this](std::string_view text) { output += text; });
  }
  // The clock and the output hook refer to members of this fixture, so both are taken out before
  // those members are destroyed.
  void TearDown() override {
    platform::SetPlainOutputForTesting({});
    platform::SetClock(nullptr);
  }
  std::string Log() const { return test::ReadFile(dir / "MORVLOG.003"); }

  test::TempDir dir;
  platform::FakeClock clock{{1995, 3, 5, 13, 5, 9, 0}};
  std::string output;
};

TEST(ConvertInteger, DecimalHexadecimalAndRefusals) {
  // The magnitude may reach 2147483648 while digits are read; only the sign then decides, so the
  // negative number passes and the positive one is refused. "- 3" fails because a blank after the
  // sign is no digit, and "\t3" because only blanks are stripped. The lowest value is written as a
  // subtraction since 2147483648 does not fit an int literal.
  const std::pair<std::string, std::optional<int32_t>> cases[] = {
      {"3", 3},          {" 3", 3},        {"3  ", 3},           {"+7", 7},
      {"-7", -7},        {"$0A", 10},      {"$ff", 255},         {"-$10", -16},
      {"2147483647", 2147483647},          {"-2147483648", -2147483647 - 1},
      {"2147483648", {}}, {"99999999999", {}}, {"", {}},           {"   ", {}},
      {"3a", {}},        {"$", {}},        {"$G", {}},           {"- 3", {}},
      {"1 2", {}},       {"\t3", {}},      {"+", {}},            {"0x10", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ConvertInteger(text), expected) << "'" << text << "'";
}

// Each row: the configuration file, the settings it gives, how many pairs of
// start markers it writes to the log and the notices it shows.
TEST_F(SiteConfig, ConfigurationFiles) {
  // A notice reaches the plain output as its title without the outer blanks, a colon, the text and
  // a line feed.
  const std::string invalidCount =
      "PURGE LINE COUNT ERROR: An Invalid Number Was Used For PURGE OPTION.\n"
      "PURGE LINE COUNTER SET: Setting PURGE LINE COUNTER To Default Of 2000.\n";
  struct Case {
    std::string file;
    SiteSettings settings;  // LogEnabled, PurgeEnabled, PurgeLineCount, Passes
    int markerPairs;
    std::string notices;
  };
  // In the last row "PASSES" and 73 blanks fill the 79 columns that count, so the 5 in column 80
  // is cut off and the default 10 applies. "LOG\tON" is a single word and matches no keyword, so
  // it writes no markers, whereas "LOG SOMETIMES" writes them and changes no setting. LOG OFF
  // after LOG PURGE 500 clears only LogEnabled.
  const Case cases[] = {
      {"log on\r\n", {true, false, 0, 10}, 1, ""},
      {"PASSES 4\r\n", {false, false, 0, 4}, 0, ""},
      {"PASSES\r\n", {false, false, 0, 10}, 0, ""},
      {"PASSES many\r\n", {false, false, 0, 10}, 0, ""},
      {"PASSES $0A\r\n", {false, false, 0, 10}, 0, ""},
      {"PASSES 4\r\nPASSES x\r\n", {false, false, 0, 10}, 0, ""},
      {"LOG PURGE\r\n", {true, true, 2000, 10}, 1, invalidCount},
      {"LOG PURGE lots\r\n", {true, true, 2000, 10}, 1, invalidCount},
      {"  LOG   purge   $10  \r\n", {true, true, 16, 10}, 1, ""},
      {"LOG PURGE 500\r\nPASSES 2\r\nLOG OFF\r\n", {false, true, 500, 2}, 1, ""},
      {"LOG ON\r\nLOG ON\r\n", {true, false, 0, 10}, 2, ""},
      {"LOG PURGE 300\r\nLOG ON\r\n", {true, false, 300, 10}, 2, ""},
      {"LOG SOMETIMES\r\n", {false, false, 0, 10}, 1, ""},
      {"LOG\r\n", {false, false, 0, 10}, 1, ""},
      {"LOG\tON\r\n", {false, false, 0, 10}, 0, ""},
      {"DRIVE D: /srv/dosd\r\nUNKNOWN 5\r\n\r\n", {false, false, 0, 10}, 0, ""},
      {"", {false, false, 0, 10}, 0, ""},
      {"LOG ON\nPASSES 6\n", {true, false, 0, 6}, 1, ""},            // Linux line ends
      {"PASSES 4\rPASSES 5", {false, false, 0, 5}, 0, ""},           // CR alone, no last line end
      {"PASSES 4\r\n\x1APASSES 7\r\n", {false, false, 0, 4}, 0, ""},  // Ctrl-Z ends the file
      {"PASSES" + std::string(73, ' ') + "5\r\n", {false, false, 0, 10}, 0, ""},  // past column 79
  };
  for (const Case& c : cases) {
    test::WriteFile(dir / "KALIVEN.CFG", c.file);
    // The rows share one folder, so the previous row's log must go or its markers would be counted
    // again.
    std::filesystem::remove(dir / "MORVLOG.003");
    output.clear();
    // These values differ from the defaults, so a field that was not reset shows up in the checks
    // below.
    Settings = SiteSettings{true, true, 77, 77};  // reset by the reader
    ReadSiteConfig(StartDirectory);
    EXPECT_EQ(Settings.LogEnabled, c.settings.LogEnabled) << c.file;
    EXPECT_EQ(Settings.PurgeEnabled, c.settings.PurgeEnabled) << c.file;
    EXPECT_EQ(Settings.PurgeLineCount, c.settings.PurgeLineCount) << c.file;
    EXPECT_EQ(Settings.Passes, c.settings.Passes) << c.file;
    std::string log = Log();
    EXPECT_EQ(Count(log, kSeparator + "\r\n# STARTING KALIVEN! : 03/05/95 01:05:09 pm\r\n"), c.markerPairs) << c.file;
    // The separator is 57 dashes and CR LF, 59 bytes; the start line is 42 characters and CR LF,
    // 44 bytes.
    EXPECT_EQ(log.size(), c.markerPairs * (59u + 44u)) << c.file;  // nothing else
    EXPECT_EQ(output, c.notices) << c.file;
  }
}

TEST_F(SiteConfig, MissingConfigurationEndsWithCode10) {
  // The exit happens in a child process, whose changes to output would be lost here. The notice
  // therefore goes to stderr, which EXPECT_EXIT matches against the pattern.
  EXPECT_EXIT(
      {
        platform::SetPlainOutputForTesting([](std::string_view text) { std::fputs(std::string(text).c_str(), stderr); });
        ReadSiteConfig(StartDirectory);
      },
      ::testing::ExitedWithCode(10), "INITIALIZATION ERROR: KALIVEN.CFG was not found.");
  // The log line was written by the child. The 26 characters of the message are centred in 60,
  // with 17 blanks on each side.
  EXPECT_EQ(Log(), "!  " + std::string(17, ' ') + "KALIVEN.CFG was not found." + std::string(17, ' ') + "\r\n");
  std::filesystem::create_directory(dir / "KALIVEN.CFG");  // a folder of that name is no file
  EXPECT_EXIT(ReadSiteConfig(StartDirectory), ::testing::ExitedWithCode(10), "");
}

// A file that is there but cannot be read: the defaults stay, a notice and a
// log line say why, and the program goes on.
TEST_F(SiteConfig, UnreadableConfigurationKeepsTheDefaults) {
  // Only Read is replaced, so the file is still found as a regular file and the failure comes from
  // reading its contents.
  class UnreadableConfig : public test::ForwardingFiles {
   public:
    uint16_t Read(Handle, void*, uint32_t, uint32_t& got) override {
      got = 0;
      return platform::dos::kDriveNotReady;
    }
  } unreadable;
  // These lines would give 3 passes and an enabled log, so the defaults checked below prove that
  // neither was applied.
  test::WriteFile(dir / "KALIVEN.CFG", "PASSES 3\r\nLOG ON\r\n");
  Settings = SiteSettings{true, true, 77, 77};
  {
    test::ScopedFiles installed(unreadable);
    ReadSiteConfig(StartDirectory);
  }
  EXPECT_FALSE(Settings.LogEnabled);
  EXPECT_EQ(Settings.Passes, 10);
  EXPECT_EQ(output, "INITIALIZATION ERROR: KALIVEN.CFG could not be read.\n");
  EXPECT_EQ(Log(), "!  KALIVEN.CFG could not be read.\r\n");
}

class StartDirectoryTest : public ::testing::Test {
 protected:
  // The current directory belongs to the whole process, so it is saved before a test moves it and
  // restored for the tests that follow.
  void SetUp() override { saved = std::filesystem::current_path(); }
  void TearDown() override {
    std::filesystem::current_path(saved);
    platform::SetDriveTable(platform::DriveTable());
    platform::SetPlainOutputForTesting({});
  }
  std::filesystem::path saved;
  test::TempDir dir;
};

TEST_F(StartDirectoryTest, RootSubdirectoryAndTooLong) {
  // A drive whose root is the test folder: the start directory is its root.
  platform::DriveTable table;
  ASSERT_TRUE(table.Map('C', dir.path()));
  platform::SetDriveTable(table);
  std::filesystem::current_path(dir.path());
  // A drive root already ends in its backslash, so no second one is added.
  CaptureStartDirectory();
  EXPECT_EQ(StartDirectory, "C:\\");
  test::WriteFile(dir / "KALIVEN.CFG", "PASSES 7\r\n");
  class NameRecorder : public test::ForwardingFiles {
   public:
    uint16_t GetAttributes(std::string_view path, uint8_t& attributes) override {
      // Keeps the last path asked for, which shows that the file name was joined to the start
      // directory without an extra separator.
      asked = path;
      return Real().GetAttributes(path, attributes);
    }
    std::string asked;
  } recorder;
  {
    test::ScopedFiles installed(recorder);
    ReadSiteConfig(StartDirectory);
  }
  EXPECT_EQ(recorder.asked, "C:\\KALIVEN.CFG");
  EXPECT_EQ(Settings.Passes, 7);

  // 68 characters with the backslash fit, so that every file name of the
  // system (11 characters) in the start directory fits a DOS path of 79;
  // one more does not.
  std::string sub = std::string(64, 'A');  // "C:\" + 64 = 67, and the backslash
  std::filesystem::create_directory(dir / sub);
  std::filesystem::current_path(dir / sub);
  CaptureStartDirectory();
  EXPECT_EQ(StartDirectory, "C:\\" + sub + "\\");
  EXPECT_EQ(StartDirectory.size(), 68u);

  // "C:\" with 65 letters and the closing backslash makes 69 characters, one over the limit.
  std::filesystem::create_directory(dir / (sub + "B"));
  std::filesystem::current_path(dir / (sub + "B"));
  // The headless mode and the output hook are set inside the statement, so they exist only in the
  // child process.
  EXPECT_EXIT(
      {
        platform::SetHeadlessForTesting(true);
        platform::SetPlainOutputForTesting([](std::string_view text) { std::fputs(std::string(text).c_str(), stderr); });
        CaptureStartDirectory();
      },
      ::testing::ExitedWithCode(10), "longer than 68 characters: add a DRIVE line");

  // A blank in a folder name: no DOS form at all.
  std::filesystem::create_directory(dir / "with blank");
  std::filesystem::current_path(dir / "with blank");
  EXPECT_EXIT(
      {
        platform::SetHeadlessForTesting(true);
        platform::SetPlainOutputForTesting([](std::string_view text) { std::fputs(std::string(text).c_str(), stderr); });
        CaptureStartDirectory();
      },
      ::testing::ExitedWithCode(10), "has no DOS name: add a DRIVE line");
}

class NodeNumberTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("MORVNODE");
    unsetenv("WCNODEID");
    ResetProcessRandomForTesting();
  }
  static void Set(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
};

TEST_F(NodeNumberTest, EnvironmentThenRandom) {
  struct Case {
    const char* morvnode;
    const char* wcnodeid;
    int node;  // 0: random 1..5
  };
  // MORVNODE wins whenever it converts and is in range, even as "0" against "8". "3a", "70000",
  // "-1" and the empty string are passed over, so WCNODEID decides; when both fail, the node is
  // drawn at random.
  const Case cases[] = {
      {" 3", nullptr, 3},  {"3a", "7", 7},    {nullptr, "12", 12}, {"250", "9", 250}, {"70000", "4", 4},
      {"-1", "5", 5},      {"$0A", nullptr, 10}, {"", "2", 2},     {"0", "8", 0},     {"65535", nullptr, 65535},
      {nullptr, nullptr, -1}, {"3a", "x", -1},
  };
  for (const Case& c : cases) {
    Set("MORVNODE", c.morvnode);
    Set("WCNODEID", c.wcnodeid);
    // No row expects 9999 and it lies outside 1..5, so a node number left unset fails either
    // check.
    NodeNumber = 9999;
    DetermineNodeNumber();
    // A negative node marks the rows with a random result; 0 is a node number like the others.
    if (c.node >= 0) {
      EXPECT_EQ(NodeNumber, c.node) << (c.morvnode ? c.morvnode : "-") << " / " << (c.wcnodeid ? c.wcnodeid : "-");
    } else {
      EXPECT_GE(NodeNumber, 1);
      EXPECT_LE(NodeNumber, 5);
    }
  }
}

TEST_F(NodeNumberTest, RunsAtDifferentTimesGetDifferentRandomNodes) {
  unsetenv("MORVNODE");
  unsetenv("WCNODEID");
  std::set<int> nodes;
  // Thirty runs one second apart must not all draw the same node. Seeding happens once per
  // process, so the generator is reset each time to take a new seed.
  for (int second = 0; second < 30; ++second) {
    platform::FakeClock clock({2026, 1, 1, 12, 0, second, 0});
    platform::SetClock(&clock);
    ResetProcessRandomForTesting();  // a new run
    DetermineNodeNumber();
    // The clock is local to this pass of the loop and must be uninstalled before it is destroyed.
    platform::SetClock(nullptr);
    EXPECT_GE(NodeNumber, 1);
    EXPECT_LE(NodeNumber, 5);
    nodes.insert(NodeNumber);
  }
  EXPECT_GT(nodes.size(), 1u);
}

}  // namespace
}  // namespace kaliven
