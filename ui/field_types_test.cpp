// The field types on their own: what each picture takes, how bound values
// show, and the checks with their numbers and texts.
#include <gtest/gtest.h>

#include <string>

#include "ui/field_date.h"
#include "ui/field_editor.h"
#include "ui/field_number.h"
#include "ui/field_text.h"
#include "ui/field_time.h"
#include "ui/field_yes_no.h"

namespace kaliven::ui {
namespace {

// Types text into a fresh editor of the type's loaded content (overwrite
// mode) and returns the content; refused keys leave it unchanged.
std::string Typed(const FieldType& type, std::string_view text) {
  // Typing starts on the loaded content, so whatever the text does not reach stays as Load gave
  // it. The editor keeps a reference to type and lives only inside this call.
  FieldEditor editor(type, type.Load());
  for (char ch : text) editor.Type(static_cast<uint8_t>(ch), false);
  return editor.content();
}

// The text that goes with an error number; invalid: the type's own 27001 text.
std::string_view MessageFor(int error, std::string_view invalid) {
  // Numbers and texts are written out instead of taken from the toolkit's constants, so a changed
  // constant makes the checks fail.
  switch (error) {
    case 27001:
      return invalid;
    case 27002:
      return "Value not in valid range";
    case 27005:
      return "Illegal character entered";
    default:
      return "";
  }
}

// Compares number and text separately, so a right number with the wrong text still fails; what
// names the case in both messages.
void ExpectCheck(const FieldCheck& check, int error, std::string_view message, std::string_view what) {
  EXPECT_EQ(check.error, error) << what;
  EXPECT_EQ(check.message, message) << what;
}

// --- Text --------------------------------------------------------------------

TEST(TextFieldTest, TypingUpperCasesLettersAndRefusesControlCharacters) {
  std::string value;
  TextField field(12, 12, [&] { return value; }, [&](const std::string& v) { value = v; });
  struct Case {
    uint8_t ch;
    std::optional<uint8_t> accepted;
  } cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'Q', 'Q'}, {'1', '1'}, {'.', '.'}, {'\\', '\\'}, {' ', ' '}, {'~', '~'},
      {0x81 /* u umlaut */, 0x81}, {0xFF, 0xFF}, {0x07, std::nullopt}, {0x1B, std::nullopt},
      {0x09, std::nullopt}, {0x00, std::nullopt}, {0x7F, std::nullopt},
  };
  // Braces turn the byte into an int, so a failure prints its code; a uint8_t would be streamed as
  // a raw character, unreadable for 0x07 or 0x00.
  for (const Case& c : cases) EXPECT_EQ(field.Accept(0, c.ch), c.accepted) << int{c.ch};
  // Eight characters are typed into twelve positions; the four blanks come from the editor's
  // padding.
  EXPECT_EQ(Typed(field, "menu.bbs"), "MENU.BBS    ");
}

TEST(TextFieldTest, StoresWithoutTrailingBlanksAndKeepsLongValuesWhole) {
  std::string value = "  LEADING";
  TextField field(31, 30, [&] { return value; }, [&](const std::string& v) { value = v; });
  // Only the blanks after the G are cut. The two in front stay, since Parse looks for the end of
  // the text and not for its start.
  EXPECT_TRUE(field.Store("  LEADING   ").Ok());
  EXPECT_EQ(value, "  LEADING") << "leading blanks belong to the value";
  // A content of blanks has no last character, and Parse turns it into an empty string instead of
  // an error.
  EXPECT_TRUE(field.Store("     ").Ok());
  EXPECT_EQ(value, "");

  // A value longer than the picture loads whole and stores back unchanged.
  const std::string longPath = "C:\\" + std::string(60, 'D') + "\\BBS\\DISPLAY\\XXX";
  // 3 + 60 + 16 characters; the assertion guards the length that the rest of the case depends on.
  ASSERT_EQ(longPath.size(), 79u);
  value = longPath;
  EXPECT_EQ(field.Load(), longPath);
  // Neither Load nor Parse looks at the picture length of 31, which is why the long path survives
  // the round trip.
  EXPECT_TRUE(field.Store(field.Load()).Ok());
  EXPECT_EQ(value, longPath);

  // A control character that reached the value is shown, and refused.
  value = "BAD\x07NAME";
  // The hex escape ends before the N, which is no hex digit; a letter from A to F in that place
  // would be read as part of it.
  EXPECT_EQ(field.Load(), "BAD\x07NAME");
  // Parse fails on the bell, so the setter is never called and value keeps its old text.
  ExpectCheck(field.Store(field.Load()), 27005, "Illegal character entered", "bell in the value");
  EXPECT_EQ(value, "BAD\x07NAME") << "nothing stored";
}

TEST(TextFieldTest, DefinitionsThatCannotBeUsed) {
  auto get = [] { return std::string(); };
  auto set = [](const std::string&) {};
  EXPECT_TRUE(TextField(31, 30, get, set).DefinitionUsable());
  EXPECT_FALSE(TextField(30, 31, get, set).DefinitionUsable()) << "wider than its picture";
  // With 0 and 0 the width does fit the picture; it is the minimum of one position that fails.
  EXPECT_FALSE(TextField(0, 0, get, set).DefinitionUsable());
  // A null getter makes an empty std::function, which BoundField counts as unusable.
  EXPECT_FALSE(TextField(5, 5, nullptr, set).DefinitionUsable());
}

// --- Numbers -------------------------------------------------------------------

TEST(NumberFieldTest, ChecksTable) {
  // Each row pairs a definition with a content, and the error shows which step of Parse stopped
  // it. "1 2" has only allowed characters but a blank inside, so it is 27001; "***" fails the
  // character scan with 27005; a blank in 1..9 becomes zero and fails the range with 27002.
  struct Case {
    int digits;
    int64_t min, max;
    bool zeroAsBlank;
    std::string_view content;
    int error;
    int64_t value;  // when stored
  } cases[] = {
      // Rotation type 1..2, priority 1..9 (blank is zero, and zero is out of range).
      {1, 1, 2, true, "1", 0, 1},
      {1, 1, 2, true, "3", 27002, 0},
      {1, 1, 9, true, " ", 27002, 0},
      {1, 1, 9, true, "9", 0, 9},
      // Set number 0..1000, zero shown as blank.
      {3, 0, 1000, true, "   ", 0, 0},
      {3, 0, 1000, true, "007", 0, 7},
      {3, 0, 1000, true, " 12", 0, 12},
      {3, 0, 1000, true, "12 ", 0, 12},
      {3, 0, 1000, true, "1 2", 27001, 0},
      {3, 0, 1000, false, "   ", 27001, 0},
      {3, 0, 1000, false, "0  ", 0, 0},
      // Signs: only where the range allows negatives, and only in front.
      {3, 0, 1000, false, "-5 ", 27005, 0},
      {3, -50, 50, false, "-5 ", 0, -5},
      {3, -50, 50, false, "-51", 27002, 0},
      {3, -50, 50, false, "5- ", 27001, 0},
      {3, -50, 50, false, "-  ", 27001, 0},
      {3, -50, 50, false, "--1", 27001, 0},
      // Characters a number never holds.
      {3, 0, 1000, false, "1a ", 27005, 0},
      {3, 0, 1000, false, "***", 27005, 0},
      {3, 0, 1000, false, "+1 ", 27005, 0},
      {18, 0, 999999999999999999, false, "999999999999999999", 0, 999999999999999999},
  };
  for (const Case& c : cases) {
    // No row stores -999, so finding it afterwards proves that the setter was not called.
    int64_t stored = -999;
    // The getter is fixed at zero and plays no part: Store works from the content it is given.
    NumberField field(c.digits, c.min, c.max, [] { return int64_t{0}; }, [&](int64_t v) { stored = v; },
                      c.zeroAsBlank);
    FieldCheck check = field.Store(c.content);
    EXPECT_EQ(check.error, c.error) << "'" << c.content << "' in " << c.min << ".." << c.max;
    EXPECT_EQ(check.message, MessageFor(c.error, "Invalid number")) << c.content;
    EXPECT_EQ(stored, c.error == 0 ? c.value : -999) << c.content;
  }
}

TEST(NumberFieldTest, ShowsBoundValuesAndTakesDigits) {
  int64_t value = 0;
  auto get = [&] { return value; };
  auto set = [&](int64_t v) { value = v; };
  // All three fields share one value and differ only in minimum, maximum and zero as blank, so the
  // same number can show or check differently in each.
  NumberField setNumber(3, 0, 1000, get, set, true);
  NumberField plain(3, 0, 1000, get, set, false);
  NumberField signedField(3, -50, 50, get, set, false);
  struct Case {
    const NumberField* field;
    int64_t value;
    std::string_view shown;
    int errorWhenLeft;
  } cases[] = {
      {&setNumber, 0, "   ", 0},       {&plain, 0, "0  ", 0},          {&setNumber, 7, "7  ", 0},
      {&setNumber, 100, "100", 0},     {&setNumber, 1000, "***", 27005},  // the picture cannot show it
      {&plain, -5, "-5 ", 27005},      {&signedField, -5, "-5 ", 0},    {&signedField, -99, "-99", 27002},
  };
  for (const Case& c : cases) {
    value = c.value;
    EXPECT_EQ(c.field->Load(), c.shown) << c.value;
    // Checks what the field itself shows, as if it were left without typing. For -5 the plain
    // field shows "-5 ", which fits, but its minimum of 0 makes the minus sign an illegal
    // character. In the signed field -99 fits and converts, and only the range refuses it.
    EXPECT_EQ(c.field->Check(c.field->Load()).error, c.errorWhenLeft) << c.value;
  }
  EXPECT_EQ(plain.Accept(0, '-'), std::nullopt);
  EXPECT_EQ(signedField.Accept(0, '-'), '-');
  EXPECT_EQ(plain.Accept(0, 'a'), std::nullopt);
  // A blank cannot be typed into a number; blanks come from padding and from erasing.
  EXPECT_EQ(plain.Accept(0, ' '), std::nullopt);
  value = 0;
  // The zero loads as three blanks. The "x" is refused and leaves the cursor on 1, so the 2 lands
  // right behind the 1.
  EXPECT_EQ(Typed(setNumber, "1x2"), "12 ");

  // Nineteen digits exceed kMostDigits; the range 0..1 is fine on its own.
  EXPECT_FALSE(NumberField(19, 0, 1, get, set).DefinitionUsable());
  EXPECT_FALSE(NumberField(2, 5, 1, get, set).DefinitionUsable());
}

// --- Yes/no ------------------------------------------------------------------

TEST(YesNoFieldTest, TakesYAndNOnly) {
  bool value = false;
  YesNoField field([&] { return value; }, [&](bool v) { value = v; });
  EXPECT_EQ(field.Load(), "N");
  // Both cases of a letter give the capital, so the content holds Y or N however it was typed.
  for (uint8_t ch : {'Y', 'y'}) EXPECT_EQ(field.Accept(0, ch), 'Y');
  for (uint8_t ch : {'N', 'n'}) EXPECT_EQ(field.Accept(0, ch), 'N');
  for (uint8_t ch : {'1', 'j', ' ', 'T', '0'}) EXPECT_EQ(field.Accept(0, ch), std::nullopt) << ch;
  EXPECT_TRUE(field.Store("Y").Ok());
  EXPECT_TRUE(value);
  EXPECT_EQ(field.Load(), "Y");
  // A blank is reported as an illegal character, unlike in numbers, dates and times, where blanks
  // count as a value that does not convert.
  ExpectCheck(field.Check(" "), 27005, "Illegal character entered", "blank");
  // The editor starts from "Y" and changes only its own content; value stays true, since nothing
  // is passed to Store.
  EXPECT_EQ(Typed(field, "n"), "N");
}

// --- Dates -------------------------------------------------------------------

// The editor's date fields: 1 Jan 1993 .. 31 Dec 2078, pivot 79.
class DateFieldTest : public ::testing::Test {
 protected:
  // The closures below reach this member through the fixture, so a test sets what the field shows
  // by assigning it and reads here what Store wrote.
  std::optional<CivilDate> value_;
  DateField field_{{1993, 1, 1},
                   {2078, 12, 31},
                   79,
                   [this] { return value_; },
                   [this](std::optional<CivilDate> v) { value_ = v; }};
};

// With pivot 79, year digits 79 to 99 mean 19xx and 00 to 78 mean 20xx, so 12/31/78 is the last
// day of the range and 12/31/92 lies one day before its start. 02/29/00 is valid because 2000 is a
// leap year, while 02/29/01 does not convert. A content one character short, "01/01/9", counts as
// an illegal character.
TEST_F(DateFieldTest, ChecksTable) {
  struct Case {
    std::string_view content;
    int error;
    CivilDate stored;
  } cases[] = {
      {"01/01/93", 0, {1993, 1, 1}},       {"12/31/99", 0, {1999, 12, 31}},   {"01/01/00", 0, {2000, 1, 1}},
      {"12/31/78", 0, {2078, 12, 31}},     {"02/29/96", 0, {1996, 2, 29}},    {"02/29/00", 0, {2000, 2, 29}},
      {"12/31/92", 27002, {}},             {"01/01/79", 27002, {}},           {"06/15/85", 27002, {}},
      {"02/30/95", 27001, {}},             {"02/29/01", 27001, {}},           {"13/01/95", 27001, {}},
      {"00/10/95", 27001, {}},             {"04/31/95", 27001, {}},           {"01/00/95", 27001, {}},
      {"  /  /  ", 27001, {}},             {"01/  /95", 27001, {}},           {"1 /01/95", 27001, {}},
      {"01-01-95", 27005, {}},             {"0a/01/95", 27005, {}},           {"01/01/**", 27005, {}},
      {"01/01/9", 27005, {}},
  };
  for (const Case& c : cases) {
    // Set anew for each row, so a date stored by the row before cannot hide a missing or an
    // unwanted store.
    value_ = CivilDate{2001, 2, 3};
    FieldCheck check = field_.Store(c.content);
    EXPECT_EQ(check.error, c.error) << c.content;
    EXPECT_EQ(check.message, MessageFor(c.error, "Invalid date")) << c.content;
    // The outer parentheses are needed: the commas inside the CivilDate braces would otherwise
    // split the macro's arguments.
    EXPECT_EQ(value_, (c.error == 0 ? c.stored : CivilDate{2001, 2, 3})) << c.content << ": stored only when valid";
  }
}

// The range leaves a gap between the pivot and 1993. These fourteen years are real dates that
// convert, so they must give 27002 and not 27001, on the first and the last day alike.
TEST_F(DateFieldTest, EveryYearFrom79To92IsOutsideTheRange) {
  for (int yy = 79; yy <= 92; ++yy) {
    const std::string year = std::to_string(yy);
    EXPECT_EQ(field_.Check("01/01/" + year).error, 27002) << yy;
    EXPECT_EQ(field_.Check("12/31/" + year).error, 27002) << yy;
  }
  EXPECT_EQ(field_.Check("01/01/93").error, 0);
  EXPECT_EQ(field_.Check("12/31/78").error, 0);
}

// A date shows its year digits only when they read back as the same year. 85 reads as 1985 and
// shows, though it is out of range; 50 would read as 2050 and 79 as 1979, so 1950 and 2079 show
// "**" instead of passing for another year.
TEST_F(DateFieldTest, ShowsBoundDatesAndOnlyThoseTheYearDigitsCanName) {
  struct Case {
    std::optional<CivilDate> date;
    std::string_view shown;
    int errorWhenLeft;
  } cases[] = {
      {std::nullopt, "  /  /  ", 27001},
      {CivilDate{1995, 2, 3}, "02/03/95", 0},
      {CivilDate{2005, 12, 1}, "12/01/05", 0},
      {CivilDate{2078, 12, 31}, "12/31/78", 0},
      {CivilDate{1985, 6, 15}, "06/15/85", 27002},  // shown unchanged, outside the range
      {CivilDate{1950, 1, 1}, "01/01/**", 27005},   // would read back as 2050
      {CivilDate{1900, 1, 1}, "01/01/**", 27005},
      {CivilDate{2079, 1, 1}, "01/01/**", 27005},
  };
  for (const Case& c : cases) {
    value_ = c.date;
    EXPECT_EQ(field_.Load(), c.shown);
    // No date at all shows as blanks and fails to convert, 27001; the asterisks are characters a
    // date never holds, 27005.
    EXPECT_EQ(field_.Check(field_.Load()).error, c.errorWhenLeft) << c.shown;
  }
}

TEST_F(DateFieldTest, TypingDigitsSkipsTheSeparators) {
  value_ = std::nullopt;
  // The "x" and "-" are refused without moving the cursor. After the second digit it goes from 1
  // to 3 and after the fourth from 4 to 6, so the six digits fill the three groups.
  EXPECT_EQ(Typed(field_, "0x1-0195"), "01/01/95");
  EXPECT_EQ(field_.Accept(2, '1'), std::nullopt) << "a separator position";
  // The minimum lies a year above the maximum.
  EXPECT_FALSE(DateField({1993, 1, 1}, {1992, 1, 1}, 79, [] { return std::nullopt; }, [](auto) {}).DefinitionUsable());
  // The order of the two is right here; the definition fails because February 30 is no date.
  EXPECT_FALSE(DateField({1993, 2, 30}, {1999, 1, 1}, 79, [] { return std::nullopt; }, [](auto) {}).DefinitionUsable());
}

// --- Times -------------------------------------------------------------------

TEST(TimeFieldTest, ChecksTable) {
  // 82800 + 3300 + 59 = 86159, so 23:56:00, one second later, is the first time refused by the
  // range.
  constexpr int32_t kStartMax = 23 * 3600 + 55 * 60 + 59;  // start times end at 23:55:59
  constexpr int32_t kEndMax = 86399;
  // 12:34:56 is 43200 + 2040 + 56 = 45296. 24:00:00 is 27001 and not 27002, because the hours are
  // checked before the range. Dots in place of colons are illegal characters, while blanks in a
  // group leave no number and give 27001.
  struct Case {
    int32_t max;
    std::string_view content;
    int error;
    int32_t stored;
  } cases[] = {
      {kStartMax, "00:00:00", 0, 0},       {kStartMax, "23:55:59", 0, kStartMax}, {kStartMax, "23:56:00", 27002, 0},
      {kEndMax, "23:59:59", 0, kEndMax},   {kEndMax, "12:34:56", 0, 45296},      {kEndMax, "24:00:00", 27001, 0},
      {kEndMax, "25:00:00", 27001, 0},     {kEndMax, "12:61:00", 27001, 0},      {kEndMax, "12:00:60", 27001, 0},
      {kEndMax, "  :  :  ", 27001, 0},     {kEndMax, "12:3 :00", 27001, 0},      {kEndMax, "12.00.00", 27005, 0},
      {kEndMax, "**:**:**", 27005, 0},
  };
  for (const Case& c : cases) {
    // A valid time is never negative, so -7 still standing afterwards means nothing was stored.
    int32_t stored = -7;
    TimeField field(0, c.max, [] { return 0; }, [&](int32_t v) { stored = v; });
    FieldCheck check = field.Store(c.content);
    EXPECT_EQ(check.error, c.error) << c.content;
    EXPECT_EQ(check.message, MessageFor(c.error, "Invalid time")) << c.content;
    EXPECT_EQ(stored, c.error == 0 ? c.stored : -7) << c.content;
  }
}

TEST(TimeFieldTest, ShowsBoundTimes) {
  int32_t value = 0;
  TimeField field(0, 86399, [&] { return value; }, [&](int32_t v) { value = v; });
  // 90000 seconds are 25 hours, which two digits can show but Parse refuses. 360000 are 100 hours:
  // only that group turns to "**", while minutes and seconds still show. A negative value has no
  // groups to show, and all three become asterisks.
  struct Case {
    int32_t seconds;
    std::string_view shown;
    int errorWhenLeft;
  } cases[] = {
      {0, "00:00:00", 0},     {3661, "01:01:01", 0},       {86399, "23:59:59", 0},
      {90000, "25:00:00", 27001},  // shown unchanged: no time of day
      {-1, "**:**:**", 27005},     {360000, "**:00:00", 27005},
  };
  for (const Case& c : cases) {
    value = c.seconds;
    EXPECT_EQ(field.Load(), c.shown);
    // Leaving the field untouched must report the problem in the bound value, so the check runs on
    // exactly what Load gave.
    EXPECT_EQ(field.Check(field.Load()).error, c.errorWhenLeft) << c.shown;
  }
  value = 0;
  // The "a" comes when the cursor is on 6, past the second colon, and is refused there; the last
  // two digits then fill the seconds.
  EXPECT_EQ(Typed(field, "2359a59"), "23:59:59");
  // The maximum must stay below 86400, so the first second of the next day is already too much.
  EXPECT_FALSE(TimeField(0, 86400, [] { return 0; }, [](int32_t) {}).DefinitionUsable());
}

}  // namespace
}  // namespace kaliven::ui
