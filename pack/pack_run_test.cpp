// The pack run on the cell screen: banner, progress row and spinner, key
// builder, and the result rows of a good and of a failed run.
#include "pack/pack_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/rotation_set.h"
#include "common/set_keys.h"
#include "pack/pack_banner.h"
#include "pack/pack_progress.h"
#include "platform/screen.h"
#include "store/store.h"
#include "tests/support/test_support.h"

namespace kaliven {
namespace {

using platform::Screen;

// Gives each test an empty screen in headless mode and gathers the plain text output in plain_, so
// that both forms of output can be compared. Monochrome is switched off again on both sides of a
// test because the banner test changes it.
class PackScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetScreenForTesting();
    platform::SetHeadlessForTesting(true);
    platform::SetMonochromeForTesting(false);
    // The hook writes to this fixture's plain_, so TearDown must replace it before the fixture is
    // destroyed.
    platform::SetPlainOutputForTesting([this](std::string_view text) { plain_ += text; });
    ResetSpinner();
  }
  void TearDown() override {
    platform::SetPlainOutputForTesting({});
    platform::SetMonochromeForTesting(false);
    StoreExit();  // a failed run leaves the store started
  }

  // Builds a record in memory only; the tests pass it straight to the key builder or add it to a
  // fileblock themselves.
  static RotationSet Set(int32_t number, const std::string& name) {
    RotationSet record;
    NewRotationSet(record, number, 40000);
    record.DestName.Set(name);
    return record;
  }

  static uint8_t Char(int row, int column) { return Screen().At(row, column).ch; }
  static uint8_t Attr(int row, int column) { return Screen().At(row, column).attr; }

  std::string plain_;
};

TEST_F(PackScreenTest, BannerInColourAndMonochrome) {
  struct Case {
    bool monochrome;
    uint8_t box, copyright, title;
  };
  for (const Case& c : {Case{false, 0x1B, 0x1E, 0x1F}, Case{true, 0x07, 0x07, 0x0F}}) {
    SCOPED_TRACE(c.monochrome ? "monochrome" : "colour");
    platform::ResetScreenForTesting();
    platform::SetMonochromeForTesting(c.monochrome);

    PaintPackBanner();

    for (int row : {1, 3}) {
      EXPECT_EQ(Char(row, 1), ' ');
      EXPECT_EQ(Char(row, 2), row == 1 ? 0xDA : 0xC0);
      for (int column = 3; column <= 78; ++column) EXPECT_EQ(Char(row, column), 0xC4) << row << "," << column;
      EXPECT_EQ(Char(row, 79), row == 1 ? 0xBF : 0xD9);
      EXPECT_EQ(Char(row, 80), ' ');
      for (int column = 1; column <= 80; ++column) EXPECT_EQ(Attr(row, column), c.box);
    }
    EXPECT_EQ(Char(2, 1), ' ');
    EXPECT_EQ(Char(2, 2), 0xB3);
    EXPECT_EQ(Char(2, 79), 0xB3);
    EXPECT_EQ(Char(2, 80), ' ');
    for (int column : {1, 2, 79, 80}) EXPECT_EQ(Attr(2, column), c.box);

    // The title is centred on the row and sits in the gap of the copyright
    // line, with blanks of that line on either side.
    const std::string title = kPackTitle;
    // Columns count from 1, hence the + 1: a title of 20 characters would start at (80 - 20) / 2 +
    // 1 = 31 and end at column 50.
    const int titleColumn = (80 - int(title.size())) / 2 + 1;
    const int titleEnd = titleColumn + int(title.size()) - 1;
    EXPECT_EQ(Screen().RowText(2, titleColumn, int(title.size())), title);
    const std::string row = Screen().RowText(2);
    EXPECT_NE(row.find("Copyright (c) 2026"), std::string::npos);
    EXPECT_NE(row.find("KALIVEN Developers"), std::string::npos);
    EXPECT_EQ(Screen().RowText(2, titleColumn - 2, 2), "  ");
    EXPECT_EQ(Screen().RowText(2, titleEnd + 1, 2), "  ");
    for (int column = 3; column <= 78; ++column) {
      bool inTitle = column >= titleColumn && column <= titleEnd;
      EXPECT_EQ(Attr(2, column), inTitle ? c.title : c.copyright) << column;
    }
  }
  // The copyright line alone is centred in its 76 columns.
  const std::string line = PackCopyrightLine();
  ASSERT_EQ(line.size(), 76u);
  size_t first = line.find_first_not_of(' ');
  size_t trailing = line.size() - 1 - line.find_last_not_of(' ');
  // The sizes are unsigned, so the smaller is taken from the larger to keep the difference from
  // wrapping around. A difference of one is allowed because a text of odd length cannot be centred
  // exactly in 76 columns.
  EXPECT_LE(first > trailing ? first - trailing : trailing - first, 1u);
}

// Six calls go once through the four spinner characters and two steps into the next round, while
// the key number runs 1, 2, 3, 1, 2, 3. The spinner must turn even on the calls that build no key.
TEST_F(PackScreenTest, KeyBuilderBuildsTheDatabaseKeysAndTurnsTheSpinner) {
  const std::vector<uint8_t> spinner = {'|', '/', 0xC4, '\\', '|', '/'};
  const RotationSet record = Set(42, "welcome.ans");
  for (size_t call = 0; call < spinner.size(); ++call) {
    SCOPED_TRACE(call);
    uint16_t keyNumber = uint16_t(call % 3 + 1);  // 1, 2 and a number the database has no key for
    std::string key = "left alone";

    PackKeyBuilder(key, &record, keyNumber);

    // The key for the name is expected in upper case although the record was given "welcome.ans";
    // for key number 3 the text set before the call must survive.
    const std::string expected[] = {"42", PackNameKey("WELCOME.ANS"), "left alone"};
    EXPECT_EQ(key, expected[keyNumber - 1]);
    EXPECT_EQ(Char(5, 18), spinner[call]);
    EXPECT_EQ(Attr(5, 18), 0x0E);
  }
}

TEST_F(PackScreenTest, ProgressRowShowsTheLatestRecordOnly) {
  std::string key;
  const RotationSet longer = Set(123, "LONGNAME.ANS");
  const RotationSet shorter = Set(7, "A.BBS");
  PackKeyBuilder(key, &longer, 1);
  EXPECT_EQ(Screen().RowText(5, 1, 16), "LONGNAME.ANS 123");
  // The padded name ends at column 12 and the number starts at 14, so this mark must outlast the
  // next paint.
  Screen().Put(5, 13, '#', 0x07);  // column 13 is not the progress row's

  PackKeyBuilder(key, &shorter, 1);

  // The seven blanks come from the padding; without it the tail of LONGNAME.ANS would still stand
  // behind the shorter name.
  EXPECT_EQ(Screen().RowText(5, 1, 12), "A.BBS       ");
  EXPECT_EQ(Screen().RowText(5, 14, 3), "7  ");
  EXPECT_EQ(Char(5, 13), '#');
  for (int column : {1, 12, 14, 16}) EXPECT_EQ(Attr(5, column), 0x0F);

  // This is the third paint since SetUp reset the spinner, so C4h is due. The number fills columns
  // 14 to 18, and its 5 is overwritten because the spinner is painted after it.
  const RotationSet wide = Set(12345, "B");
  PackKeyBuilder(key, &wide, 1);
  EXPECT_EQ(Screen().RowText(5, 14, 5), "1234\xC4");  // written in full; the spinner takes column 18
}

// Adds a temporary folder for runs that go through the store and real files.
class PackRunTest : public PackScreenTest {
 protected:
  // Must stay declared before base_, whose initializer uses it; members are initialized in order
  // of declaration.
  test::TempDir dir_;
  std::string base_ = test::DosPathOf(dir_ / "KALIVEN");
};

// Builds a small database, closes it and stops the store before the run, since PackRunOn starts
// the store for itself.
TEST_F(PackRunTest, GoodRunEndsWithDone) {
  StoreInit(0, 40000, 0);
  CreateFileblock(base_, kRotationSetSize, kRotationKeyCount, RotationSetKeys);
  Fileblock* fileblock = nullptr;
  OpenFileblock(fileblock, base_, false, false, false, false);
  ASSERT_TRUE(StoreOk) << StoreError;
  for (const RotationSet& record : {Set(3, "FIRST.ANS"), Set(9, "LAST.ANS")}) {
    int32_t number = 0;
    AddRecord(fileblock, number, &record);
  }
  CloseFileblock(fileblock);
  StoreExit();
  // The expected row 5 below has blanks where this text stood, so the run has to clear the screen
  // before it paints.
  Screen().PutText(5, 1, "stale text on rows five and six", 0x07);

  EXPECT_EQ(PackRunOn(base_), kPackExitOk);

  EXPECT_EQ(Screen().RowText(1, 2, 1), "\xDA");
  // LAST.ANS is padded to column 12, the 9 stands at column 14 and the star at 18. The second
  // record added is the one left on the row.
  EXPECT_EQ(Screen().RowText(5, 1, 18), "LAST.ANS     9   *");
  EXPECT_EQ(Attr(5, 18), 0x0E);
  EXPECT_EQ(Screen().RowText(6, 1, 4), "DONE");
  EXPECT_EQ(Attr(6, 1), 0x0E);
  // The whole plain output is compared, so neither the banner nor the five empty cursor lines may
  // reach it.
  EXPECT_EQ(plain_, "DONE\n");
}

// The folder holds no database, so the check before the rebuild has nothing to refuse and the
// error comes from the reorganization itself.
TEST_F(PackRunTest, FailedRunReportsTheErrorOnRowsSixAndSeven) {
  EXPECT_EQ(PackRunOn(base_), kPackExitFailed);

  EXPECT_EQ(Screen().RowText(6, 1, 16), " ERROR  : 10410 ");
  EXPECT_EQ(Screen().RowText(7, 1, 20), "Data file not found ");
  // No key was built, so the spinner was never painted.
  EXPECT_EQ(Screen().RowText(5, 18, 1), " ");
  EXPECT_EQ(plain_, " ERROR  : 10410\nData file not found\n");
}

}  // namespace
}  // namespace kaliven
