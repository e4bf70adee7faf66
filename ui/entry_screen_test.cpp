// The entry screen driven by scripted keys and read on the cell screen.
#include "ui/entry_screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/error_tone.h"
#include "platform/key_codes.h"
#include "platform/screen.h"
#include "ui/field_date.h"
#include "ui/field_number.h"
#include "ui/field_text.h"
#include "ui/field_time.h"
#include "ui/field_yes_no.h"
#include "ui/num_lock.h"

namespace kaliven::ui {
namespace {

namespace keys = platform::keys;
using platform::Screen;

constexpr uint16_t kF3 = keys::kF3;
constexpr int kCmdAdd = 206;  // a program command on F10
constexpr int kCmdNoFirstField = 209;
constexpr int kCmdNoLastField = 210;

// Inclusive bounds: 20 - 6 + 1 = 15 rows and 76 - 5 + 1 = 72 columns. The frame therefore lies on
// rows 5 and 21 and on columns 4 and 77.
constexpr platform::ScreenArea kInterior{6, 5, 20, 76};
// In the order prompt, field, editing, protected. The four differ, so a cell's attribute tells
// which state it was drawn in.
constexpr EntryColours kColours{0x1E, 0x3F, 0x70, 0x17};

// Keys for the get-key hook, with checks run when the script reaches them.
class Script {
 public:
  void Type(std::string_view text) {
    for (char ch : text) steps_.push_back({keys::KeyForCharacter(static_cast<uint8_t>(ch)), {}});
  }
  void Press(uint16_t key, int times = 1) {
    for (int i = 0; i < times; ++i) steps_.push_back({key, {}});
  }
  // Runs check when every key before it has been handled.
  void Then(std::function<void()> check) { steps_.push_back({0, std::move(check)}); }
  // The screen asks for a key after it has handled and drawn the one before, so checks at the
  // front of the queue see that key's result. They run here, one after another, until a key is
  // reached.
  std::optional<uint16_t> Next() {
    while (!steps_.empty() && steps_.front().check) {
      // The step is taken off the queue before its check runs, so the check sees a queue that no
      // longer holds it.
      std::function<void()> check = std::move(steps_.front().check);
      steps_.pop_front();
      check();
    }
    // An exhausted script ends Process as Esc does, so tests may leave out the final key. Checks
    // queued last still run, as the loop above comes first.
    if (steps_.empty()) return std::nullopt;  // reads as Esc
    uint16_t key = steps_.front().key;
    steps_.pop_front();
    return key;
  }
  bool Done() const { return steps_.empty(); }

 private:
  // Either a key or a check: a non-empty check marks the second kind, and its key of 0 is not
  // read.
  struct Step {
    uint16_t key;
    std::function<void()> check;
  };
  std::deque<Step> steps_;
};

// The record the screen edits, shaped like a rotation set.
struct Record {
  std::string name = "MENU.BBS";
  int64_t setNumber = 7;
  std::string path = "C:\\BBS\\DISPLAY";
  bool active = true;
  std::optional<CivilDate> startDate = CivilDate{1995, 6, 1};
  int64_t priority = 1;
  // Seconds since midnight: 8 * 3600 = 28800, shown as 08:00:00.
  int32_t startTime = 8 * 3600;
  bool all = false;
  bool mon = false;
  bool tue = false;
};

// Must follow the order of the AddField calls in Build, since a field's number is its place in
// that order.
enum Fields { kName, kSetNumber, kPath, kActive, kStartDate, kPriority, kStartTime, kAll, kMon, kTue };

// Absolute screen position of an interior-relative one.
int Row(int relative) { return kInterior.top + relative - 1; }
// Column 29 of the interior is screen column 5 + 29 - 1 = 33.
int Column(int relative) { return kInterior.left + relative - 1; }

// Holds the record, the script and the log that the screen's bindings and hooks refer to, so these
// must live as long as the screen is used. Keys come from script_, hook calls go to log_, and
// plain output collects in plain_.
class EntryScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetHeadlessForTesting(true);
    platform::SetPlainOutputForTesting([this](std::string_view text) { plain_ += std::string(text); });
    platform::ResetScreenForTesting();
    // A known starting state: the NumLock test expects it off again once the field that wants it
    // is left.
    SwitchNumLock(false);
  }
  void TearDown() override {
    // The screen goes first, because its destructor puts back the cells beneath its window; the
    // cell screen is reset after that.
    screen_.reset();
    platform::ResetScreenForTesting();
    platform::SetPlainOutputForTesting({});
    platform::SetHeadlessForTesting(std::nullopt);
  }

  // The editor's screen in small: its window, headers, a box, a text and
  // ten of its fields at their places.
  EntryScreen& Build() {
    platform::WindowStyle style;
    style.frame = platform::kSingleFrame;
    screen_ = std::make_unique<EntryScreen>(
        kInterior, style, kColours,
        std::vector<platform::WindowHeader>{{" SCREEN SET ROTATION DEFINITION ", platform::HeaderPlace::kTopCentre},
                                            {" <ESC> EXIT ", platform::HeaderPlace::kBottomLeft, 0x4F},
                                            {" <F10> ADD ", platform::HeaderPlace::kBottomRight, 0x3F}});
    EntryScreen& s = *screen_;
    s.AddBox({12, 3, 14, 70}, platform::kSingleFrame, 0x1B);
    s.AddText({12, 6}, "Days To Rotate");
    // Of the ten fields, the name alone gets this set and with it NumLock, which makes it the
    // field the NumLock test enters and leaves.
    const FieldOptions all{.errorTone = true, .numLock = true};
    Record& r = record_;
    s.AddField({"Destination Screen Name :", {2, 3}, {2, 29}, 1, all},
               std::make_unique<TextField>(
                   12, 12, [&r] { return r.name; }, [&r](const std::string& v) { r.name = v; }));
    // Protected and placed between name and path, so Tab from field 0 leads to field 2 in the
    // tests below.
    s.AddField({"Set Number :", {2, 56}, {2, 69}, 2, {.isProtected = true, .errorTone = true}},
               std::make_unique<NumberField>(
                   3, 0, 1000, [&r] { return r.setNumber; }, [&r](int64_t v) { r.setNumber = v; }, true));
    // Takes 31 characters but shows 30 columns, so a full path has to scroll by one.
    s.AddField({"Destination Path  :", {3, 3}, {3, 23}, 3, {.errorTone = true}},
               std::make_unique<TextField>(
                   31, 30, [&r] { return r.path; }, [&r](const std::string& v) { r.path = v; }));
    s.AddField({"Active           :", {5, 49}, {5, 68}, 5, {.errorTone = true}},
               std::make_unique<YesNoField>([&r] { return r.active; }, [&r](bool v) { r.active = v; }));
    s.AddField({"Start Rotation Date :", {7, 3}, {7, 25}, 7, {.errorTone = true}},
               std::make_unique<DateField>(
                   CivilDate{1993, 1, 1}, CivilDate{2078, 12, 31}, 79, [&r] { return r.startDate; },
                   [&r](std::optional<CivilDate> v) { r.startDate = v; }));
    s.AddField({"Priority         :", {8, 49}, {8, 68}, 10, {.errorTone = true}},
               std::make_unique<NumberField>(
                   1, 1, 9, [&r] { return r.priority; }, [&r](int64_t v) { r.priority = v; }, true));
    // The upper limit is 82800 + 3300 + 59 = 86159 seconds, that is 23:55:59. With noAdvance the
    // cursor stays after the last digit.
    s.AddField({"Start Rotation Time :", {9, 3}, {9, 25}, 11, {.noAdvance = true, .errorTone = true}},
               std::make_unique<TimeField>(
                   0, 23 * 3600 + 55 * 60 + 59, [&r] { return r.startTime; }, [&r](int32_t v) { r.startTime = v; }));
    // The prompt covers columns 6 to 11 and the field is column 10, the blank between the
    // brackets. This works because prompts are drawn before fields.
    s.AddField({"ALL[ ]", {13, 6}, {13, 10}, 14, {.errorTone = true}},
               std::make_unique<YesNoField>([&r] { return r.all; }, [&r](bool v) { r.all = v; }));
    s.AddField({"MON[ ]", {13, 14}, {13, 18}, 15, {.errorTone = true}},
               std::make_unique<YesNoField>([&r] { return r.mon; }, [&r](bool v) { r.mon = v; }));
    s.AddField({"TUE[ ]", {13, 22}, {13, 26}, 15, {.errorTone = true}},
               std::make_unique<YesNoField>([&r] { return r.tue; }, [&r](bool v) { r.tue = v; }));
    EXPECT_EQ(s.Build(), 0);
    // Without this hook the screen would not read the script. The hooks that follow write one log
    // line per call, so that tests can compare the order of calls as well as their arguments.
    s.commands().SetGetKeyHook([this] { return script_.Next(); });
    s.SetPreEditHook([this](int field) { Log("pre " + std::to_string(field)); });
    s.SetPostEditHook([this](int field) { Log("post " + std::to_string(field)); });
    s.SetErrorHook([this](int error, std::string_view message) {
      Log("error " + std::to_string(error) + " " + std::string(message));
    });
    s.commands().SetHelpHook([this](int topic) { Log("help " + std::to_string(topic)); });
    s.commands().Bind(keys::kF10, kCmdAdd);
    return s;
  }

  void Log(std::string line) { log_.push_back(std::move(line)); }
  // Hands over the lines and leaves the log empty, so a second call in a test sees just what
  // happened since the first.
  std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

  // What a field shows, and in which attribute (its first cell).
  std::string Shown(int row, int column, int width) const { return Screen().RowText(Row(row), Column(column), width); }
  uint8_t AttrAt(int row, int column) const { return Screen().At(Row(row), Column(column)).attr; }

  Record record_;
  Script script_;
  std::unique_ptr<EntryScreen> screen_;
  std::vector<std::string> log_;
  std::string plain_;
};

TEST_F(EntryScreenTest, DrawsTheWindowItsItemsAndTheFieldsFromTheirBindings) {
  // 3 + 76 = 79 characters, far more than the field shows, to see that drawing cuts the text and
  // not the record.
  record_.path = "C:\\" + std::string(76, 'P');  // 79 characters in a field of 30 columns
  EntryScreen& s = Build();
  // Queued before any key, so it looks at the screen as Process first presents it, with the name
  // already being edited.
  script_.Then([&] {
    const platform::TextScreen& screen = Screen();
    EXPECT_EQ(screen.At(5, 4).ch, 0xDA);
    EXPECT_EQ(screen.At(21, 77).ch, 0xD9);
    // The title is 32 characters wide in 72 columns, which leaves 20 on either side: it starts at
    // 5 + 20 = 25.
    EXPECT_EQ(screen.RowText(5, 25, 32), " SCREEN SET ROTATION DEFINITION ");
    EXPECT_EQ(screen.RowText(21, 5, 12), " <ESC> EXIT ");
    EXPECT_EQ(screen.At(21, 5).attr, 0x4F);
    // Eleven characters from column 66 end at 76, the interior's last column, next to the corner.
    EXPECT_EQ(screen.RowText(21, 66, 11), " <F10> ADD ");
    EXPECT_EQ(screen.At(21, 66).attr, 0x3F);
    // The day box and the text on its top line.
    EXPECT_EQ(screen.At(Row(12), Column(3)).ch, 0xDA);
    EXPECT_EQ(screen.At(Row(14), Column(70)).ch, 0xD9);
    EXPECT_EQ(screen.At(Row(13), Column(3)), (platform::Cell{0xB3, 0x1B}));
    EXPECT_EQ(Shown(12, 6, 14), "Days To Rotate");
    EXPECT_EQ(AttrAt(12, 6), 0x1F) << "the window's text colour";
    // Prompts, and the fields in their colours; the current one is edited.
    EXPECT_EQ(Shown(2, 3, 25), "Destination Screen Name :");
    EXPECT_EQ(AttrAt(2, 3), kColours.prompt);
    EXPECT_EQ(Shown(2, 29, 12), "MENU.BBS    ");
    EXPECT_EQ(AttrAt(2, 29), kColours.editing);
    // The number stands at the left and blanks fill the other two columns.
    EXPECT_EQ(Shown(2, 69, 3), "7  ");
    EXPECT_EQ(AttrAt(2, 69), kColours.protectedField);
    // Reads 31 cells, one more than the field has. The three of "C:\" and 27 letters fill the 30
    // columns, and the blank after them shows that nothing runs over the edge.
    EXPECT_EQ(Shown(3, 23, 31), "C:\\" + std::string(27, 'P') + " ") << "the start of a long path, cut at 30 columns";
    EXPECT_EQ(AttrAt(3, 23), kColours.field);
    EXPECT_EQ(Shown(5, 68, 1), "Y");
    EXPECT_EQ(Shown(7, 25, 8), "06/01/95");
    EXPECT_EQ(Shown(9, 25, 8), "08:00:00");
    EXPECT_EQ(Shown(13, 6, 6), "ALL[N]");
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_EQ(screen.cursorRow, Row(2));
    EXPECT_EQ(screen.cursorColumn, Column(29));
  });
  script_.Press(keys::kEnd);
  // End goes behind the last of the eight characters in MENU.BBS, hence 29 + 8.
  script_.Then([] { EXPECT_EQ(Screen().cursorColumn, Column(29 + 8)); });
  script_.Press(keys::kEsc);
  EXPECT_EQ(s.Process(), kCmdQuit);
  // Shows that the Esc came from the script's last step and that no check was left waiting.
  EXPECT_TRUE(script_.Done());
  EXPECT_FALSE(Screen().cursorVisible) << "no cursor outside editing";
  // Leaving the field redraws it, so the editing colour is gone although the window stays open.
  EXPECT_EQ(AttrAt(2, 29), kColours.field);
}

TEST_F(EntryScreenTest, BuildRefusesWhatDoesNotFit) {
  auto text = [] {
    return std::make_unique<TextField>(5, 5, [] { return std::string(); }, [](const std::string&) {});
  };
  // One screen with a single field per case. In an interior of 72 columns a field of 5 may start
  // at column 68 at most. The two cases without a remark fail on the frame as well: bottom 25 puts
  // it on row 26, and right 80 puts it on column 81.
  struct Case {
    platform::ScreenArea interior;
    EntryPosition fieldAt;
    int width;
    int error;
  } cases[] = {
      {{6, 5, 20, 76}, {1, 1}, 5, 0},
      {{6, 5, 20, 76}, {15, 68}, 5, 0},                         // the interior's last cells
      {{1, 5, 20, 76}, {1, 1}, 5, kErrorWindowOutsideScreen},   // the frame above row 1
      {{6, 5, 25, 76}, {1, 1}, 5, kErrorWindowOutsideScreen},
      {{6, 2, 20, 80}, {1, 1}, 5, kErrorWindowOutsideScreen},
      {{6, 5, 20, 76}, {15, 69}, 5, kErrorItemOutsideWindow},   // one column too far
      {{6, 5, 20, 76}, {16, 1}, 5, kErrorItemOutsideWindow},
      {{6, 5, 20, 76}, {0, 1}, 5, kErrorItemOutsideWindow},
      {{6, 5, 20, 76}, {1, 1}, 6, kErrorBadFieldDefinition},    // wider than the picture
  };
  for (const Case& c : cases) {
    EntryScreen s(c.interior, platform::WindowStyle{}, kColours);
    s.AddField({"", {1, 1}, c.fieldAt, 0, {}},
               std::make_unique<TextField>(5, c.width, [] { return std::string(); }, [](const std::string&) {}));
    EXPECT_EQ(s.Build(), c.error) << c.fieldAt.row << "," << c.fieldAt.column << " width " << c.width;
  }
  EntryScreen decorated(kInterior, platform::WindowStyle{}, kColours);
  // Columns 3 to 73 pass the interior's last column, 72, by one, while the rows fit.
  decorated.AddBox({12, 3, 14, 73}, platform::kSingleFrame, 0x1B);
  EXPECT_EQ(decorated.Build(), kErrorItemOutsideWindow);
  EntryScreen prompted(kInterior, platform::WindowStyle{}, kColours);
  // The prompt has 41 characters, so from column 40 it reaches column 80. The field itself fits,
  // which leaves the prompt as the cause.
  prompted.AddField({"A prompt that runs on past the right edge", {1, 40}, {1, 1}, 0, {}}, text());
  EXPECT_EQ(prompted.Build(), kErrorItemOutsideWindow);
  EntryScreen unbuilt(kInterior, platform::WindowStyle{}, kColours);
  unbuilt.AddField({"", {1, 1}, {1, 1}, 0, {}}, text());
  // No get-key hook is set here: Process returns before it would ask for a key or open the window.
  EXPECT_EQ(unbuilt.Process(), kCmdQuit) << "nothing to process before a successful build";
  EXPECT_FALSE(unbuilt.Shown());
}

// A grid of yes/no fields, some protected, to walk in every direction.
//   row 1:  P0 (col 1)   F1 (col 5)   F2 (col 20)
//   row 2:                            P3 (col 20)
//   row 3:               F4 (col 5)   F5 (col 21)
//   row 4:                            P6 (col 20)
//   row 5:                            F7 (col 19)
//   row 6:  P8 (col 1)
TEST_F(EntryScreenTest, ProtectedFieldsArePassedOverFromEveryDirectionAndNothingWraps) {
  EntryScreen s(kInterior, platform::WindowStyle{}, kColours);
  struct Spot {
    int row, column;
    bool isProtected;
  } spots[] = {{1, 1, true},  {1, 5, false},  {1, 20, false}, {2, 20, true}, {3, 5, false},
               {3, 21, false}, {4, 20, true}, {5, 19, false}, {6, 1, true}};
  std::vector<bool> values(std::size(spots), false);
  for (size_t i = 0; i < std::size(spots); ++i) {
    // i is captured by copy, because the bindings are called long after the loop has ended.
    s.AddField({"", {1, 1}, {spots[i].row, spots[i].column}, 0, {.isProtected = spots[i].isProtected}},
               std::make_unique<YesNoField>([&values, i] { return values[i]; },
                                            [&values, i](bool v) { values[i] = v; }));
  }
  ASSERT_EQ(s.Build(), 0);
  std::vector<int> visited;
  s.SetPreEditHook([&](int field) { visited.push_back(field); });
  s.commands().SetGetKeyHook([this] { return script_.Next(); });

  // A key and the field that must be current after it. Each move starts where the one before
  // ended, so the order of the list matters.
  struct Move {
    uint16_t key;
    int to;
  } moves[] = {
      {keys::kShiftTab, 1},  // the first field to enter is 1: back from it goes nowhere
      {keys::kLeft, 1},      // nor does Left past its start
      {keys::kUp, 1},        // nor Up: the field above-left is protected
      {keys::kTab, 2},       {keys::kTab, 4},    // over the protected 3
      {keys::kShiftTab, 2},  {keys::kRight, 4},  // Right past the end of 2
      {keys::kLeft, 2},      // Left past the start of 4
      {keys::kDown, 5},      // row 2 holds only a protected field: on to row 3, nearest column
      {keys::kUp, 2},        {keys::kDown, 5},   {keys::kDown, 7},  // over the protected 6
      {keys::kUp, 5},        // 5 (column 21) is nearer to column 19 than 4 (column 5)
      {keys::kDown, 7},      {keys::kDown, 7},   // the last row with a field: no further
      {keys::kTab, 7},       {keys::kRight, 7},  {keys::kEnter, 7},  // the protected 8 is no target
      {keys::kCtrlPgUp, 1},  {keys::kCtrlPgDn, 7}, {keys::kEnter, 7},
  };
  // Field 0 is protected, so processing starts in field 1 and the pre-edit hook reports it before
  // any key is read.
  std::vector<int> expected = {1};
  for (const Move& move : moves) {
    script_.Press(move.key);
    // A key that leads nowhere must not run the pre-edit hook, so a repeated target adds nothing
    // to the expected list. The first three moves all stay on 1 and leave the list as it is.
    if (move.to != expected.back()) expected.push_back(move.to);
    // Copied for the check, which runs inside Process when this loop and its variable are gone.
    const int to = move.to;
    script_.Then([&s, to, key = move.key] { EXPECT_EQ(s.CurrentField(), to) << std::hex << key; });
  }
  EXPECT_EQ(s.Process(), kCmdQuit);
  EXPECT_EQ(visited, expected) << "the pre-edit hook sees every field entered, none twice in a row";
}

TEST_F(EntryScreenTest, BindingsOfTheProgramWinOverTheScreensOwn) {
  EntryScreen& s = Build();
  // These keys already have a meaning for the screen, first and last field. The later Bind has to
  // replace it, or Process would move the cursor and go on reading keys.
  s.commands().Bind(keys::kCtrlPgUp, kCmdNoFirstField);
  s.commands().Bind(keys::kCtrlPgDn, kCmdNoLastField);
  // Goes to the path, so that the cursor stands neither in the first nor in the last field and a
  // jump would show.
  script_.Press(keys::kTab);
  script_.Press(keys::kCtrlPgDn);
  EXPECT_EQ(s.Process(), kCmdNoLastField);
  EXPECT_EQ(s.CurrentField(), kPath) << "the cursor did not move";
  // The second Process starts in the field where the first one ended, with no SetNextField between
  // them.
  script_.Press(keys::kCtrlPgUp);
  EXPECT_EQ(s.Process(), kCmdNoFirstField);
  EXPECT_EQ(s.CurrentField(), kPath);
}

TEST_F(EntryScreenTest, TypingAFieldFullMovesOnUnlessItHasNoAdvance) {
  EntryScreen& s = Build();
  script_.Type("dailynews.an");  // 12 characters: on to the path, over the set number
  script_.Then([&] { EXPECT_EQ(s.CurrentField(), kPath); });
  // The path was not typed full, so it takes a Tab to get from there to Active.
  script_.Press(keys::kTab);
  script_.Type("n");  // Active: one character fills it
  script_.Then([&] { EXPECT_EQ(s.CurrentField(), kStartDate); });
  // Six digits fill the eight cells of 01/02/96: the slashes are not typed.
  script_.Type("010296");
  script_.Then([&] { EXPECT_EQ(s.CurrentField(), kPriority); });
  // One digit fills the priority and moves on, so the 235 typed next lands in the start time.
  script_.Type("3");
  script_.Type("235");
  script_.Then([&] { EXPECT_EQ(s.CurrentField(), kStartTime); });
  // Completes 23:55:59, which is exactly the field's upper limit and so must be accepted.
  script_.Type("559");
  script_.Then([&] {
    EXPECT_EQ(s.CurrentField(), kStartTime) << "a time field keeps the cursor after its last digit";
    // The last of the eight cells, 25 + 7, and not the one behind it.
    EXPECT_EQ(Screen().cursorColumn, Column(25 + 7));
  });
  // The time was filled but not left, so it is this command that has it checked and stored.
  script_.Press(keys::kF10);
  EXPECT_EQ(s.Process(), kCmdAdd);
  EXPECT_EQ(record_.name, "DAILYNEWS.AN");
  EXPECT_FALSE(record_.active);
  EXPECT_EQ(record_.startDate, (CivilDate{1996, 1, 2}));
  EXPECT_EQ(record_.priority, 3);
  EXPECT_EQ(record_.startTime, 23 * 3600 + 55 * 60 + 59);
}

TEST_F(EntryScreenTest, ThirtyOneCharactersInAThirtyColumnField) {
  record_.path = "";
  EntryScreen& s = Build();
  const std::string typed = "c:\\wildcat\\display\\screens\\abcd";  // 31 characters
  ASSERT_EQ(typed.size(), 31u);
  script_.Press(keys::kTab);
  script_.Type(typed.substr(0, 30));
  script_.Then([&] {
    // After 30 characters the cursor stands at offset 30, one past the 30 visible columns. The
    // view moves on by one: the C is gone, 29 characters remain, and the blank at the end waits
    // for the 31st.
    EXPECT_EQ(Shown(3, 23, 30), ":\\WILDCAT\\DISPLAY\\SCREENS\\ABC ") << "scrolled one column for the 31st";
    EXPECT_EQ(Screen().cursorColumn, Column(23 + 29));
  });
  script_.Type("d");
  script_.Then([&] { EXPECT_EQ(s.CurrentField(), kActive) << "the 31st character fills the field"; });
  script_.Press(keys::kF10);
  EXPECT_EQ(s.Process(), kCmdAdd);
  EXPECT_EQ(record_.path, "C:\\WILDCAT\\DISPLAY\\SCREENS\\ABCD");
  // The command ended the editing, so the field is drawn from its binding without the scroll.
  EXPECT_EQ(Shown(3, 23, 30), "C:\\WILDCAT\\DISPLAY\\SCREENS\\ABC") << "not edited: its start";
}

TEST_F(EntryScreenTest, ALongBoundPathPassesThroughWhole) {
  // 12 characters before the D's, 52 of them and 15 after make 79, longer than the field's own 31.
  const std::string longPath = "C:\\HOME\\BBS\\" + std::string(52, 'D') + "\\DISPLAY\\SCREEN";
  ASSERT_EQ(longPath.size(), 79u);
  record_.path = longPath;
  EntryScreen& s = Build();
  // Taken as a base, since the checks are about the increase and not the total.
  const int tones = platform::ErrorTonesSoundedForTesting();
  script_.Press(keys::kTab);
  // The first Tab enters the path and the second leaves it, which stores the text although nothing
  // was typed. A store that cut it to the field's length would show in record_.path below.
  script_.Press(keys::kTab);  // through it untouched
  script_.Press(keys::kShiftTab);
  // The cursor arrives at offset 0, so 78 steps bring it to offset 78, the last character. The
  // view then starts at 78 - 29 = 49, which is the part compared below.
  script_.Press(keys::kRight, 78);
  script_.Then([&] {
    EXPECT_EQ(s.CurrentField(), kPath);
    EXPECT_EQ(Shown(3, 23, 30), longPath.substr(49)) << "the end of the path in view";
  });
  // A full text has no free position behind its last character, so one more step leaves the field.
  script_.Press(keys::kRight);
  script_.Then([&] {
    EXPECT_EQ(s.CurrentField(), kActive) << "Right past the 79th position";
    EXPECT_EQ(record_.path, longPath);
  });
  // Edit inside it: overwrite one character; inserting finds no room.
  script_.Press(keys::kShiftTab);
  // Offset 3 is the H of HOME, which the typed x replaces as X.
  script_.Press(keys::kRight, 3);
  script_.Type("x");
  script_.Press(keys::kIns);
  script_.Type("y");
  script_.Then([&] { EXPECT_EQ(platform::ErrorTonesSoundedForTesting(), tones + 1) << "no room to insert"; });
  script_.Press(keys::kIns);
  script_.Press(keys::kF10);
  EXPECT_EQ(s.Process(), kCmdAdd);
  std::string edited = longPath;
  edited[3] = 'X';
  EXPECT_EQ(record_.path, edited);
}

TEST_F(EntryScreenTest, HomeEndInsertBackspaceDelete) {
  EntryScreen& s = Build();
  EXPECT_FALSE(s.InsertMode()) << "overwrite at start";
  script_.Press(keys::kEnd);
  script_.Type("x");  // MENU.BBSX
  script_.Press(keys::kHome);
  // Deletes the character under the cursor, the M at the start, and the text closes up from the
  // right.
  script_.Press(keys::kDel);  // ENU.BBSX
  script_.Press(keys::kIns);
  script_.Type("m");  // MENU.BBSX, inserted
  script_.Press(keys::kEnd);
  script_.Press(keys::kBackspace);  // MENU.BBS
  // From offset 8, behind MENU.BBS, three steps lead to offset 5. Backspace then takes the dot at
  // offset 4 and leaves the cursor there, which gives the 29 + 4 checked below.
  script_.Press(keys::kLeft, 3);
  script_.Press(keys::kBackspace);  // MENUBBS
  script_.Then([&] {
    EXPECT_EQ(Shown(2, 29, 12), "MENUBBS     ");
    EXPECT_EQ(Screen().cursorColumn, Column(29 + 4));
    EXPECT_TRUE(s.InsertMode());
  });
  script_.Press(keys::kTab);
  script_.Press(keys::kHome);
  script_.Type("d:");  // insert mode holds in the next field too
  script_.Press(keys::kF10);
  EXPECT_EQ(s.Process(), kCmdAdd);
  EXPECT_EQ(record_.name, "MENUBBS");
  // Inserted in front and not written over the C:, because the mode switched on in the name field
  // still holds.
  EXPECT_EQ(record_.path, "D:C:\\BBS\\DISPLAY");
  EXPECT_TRUE(s.InsertMode()) << "kept across processing";
}

TEST_F(EntryScreenTest, HooksRunInTheirOrder) {
  record_.priority = 0;  // shown blank, out of range
  EntryScreen& s = Build();
  // Help is logged with topic 1, the name's helpTopic, and not with its field number 0.
  script_.Press(keys::kF1);
  script_.Press(keys::kTab, 4);  // name, path, active, date: on to priority
  script_.Press(keys::kTab);     // 0 is out of range: refused
  script_.Press(keys::kF10);     // a program command with an invalid field: not returned
  script_.Then([&] { EXPECT_EQ(s.CurrentField(), kPriority); });
  script_.Press(keys::kF1);
  script_.Type("5");
  // The value 5 is in range now, so this press stores it and moves nothing: Process returns from
  // field 6 or, as here, from wherever the command was accepted.
  script_.Press(keys::kF10);
  EXPECT_EQ(s.Process(), kCmdAdd);
  // The pre and post lines jump from 0 to 2 because field 1 is protected. The two equal errors
  // come from Tab and the first F10; no post line follows them, as the field was not left.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{
                           "pre 0",   "help 1",
                           "post 0",  "pre 2",
                           "post 2",  "pre 3",
                           "post 3",  "pre 4",
                           "post 4",  "pre 5",
                           "error 27002 Value not in valid range",
                           "error 27002 Value not in valid range",
                           "help 10",
                           "post 5",  "pre 6",
                           "post 6",  // F10 with a valid field: stored, post-edit, then returned
                       }));
  EXPECT_EQ(record_.priority, 5);

  // Processing again starts with the pre-edit hook; Esc leaves without
  // checking or storing anything.
  script_.Type("2");
  script_.Press(keys::kEsc);
  EXPECT_EQ(s.Process(), kCmdQuit);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"pre 6"}));
  EXPECT_EQ(record_.startTime, 8 * 3600);
  // The typed 2 was in the editor alone, so ending the edit brings the bound value back on the
  // screen.
  EXPECT_EQ(Shown(9, 25, 8), "08:00:00") << "shown from the record again";
}

TEST_F(EntryScreenTest, AFailedCheckKeepsTheFieldAsTyped) {
  record_.startDate = CivilDate{1985, 6, 15};  // reached the record outside the range
  EntryScreen& s = Build();
  s.SetNextField(kStartDate);
  script_.Then([&] { EXPECT_EQ(Shown(7, 25, 8), "06/15/85") << "shown unchanged"; });
  // Five ways out, each of which has to fail its check. Together with the Right below they make
  // the six range errors in the expected log.
  for (uint16_t key : {keys::kTab, keys::kShiftTab, keys::kUp, keys::kDown, keys::kF10}) script_.Press(key);
  script_.Press(keys::kEnd);
  script_.Press(keys::kRight);  // past the end
  script_.Then([&] { EXPECT_EQ(s.CurrentField(), kStartDate) << "no way out before it is corrected"; });
  script_.Press(keys::kHome);
  // Written over the month and day, this gives 02/30/85, no date at all, so the error changes from
  // 27002 to 27001.
  script_.Type("0230");
  script_.Press(keys::kTab);
  script_.Then([&] {
    EXPECT_EQ(Shown(7, 25, 8), "02/30/85") << "contents as typed";
    EXPECT_EQ(AttrAt(7, 25), kColours.editing);
  });
  script_.Press(keys::kEnd);
  // Steps back onto the first digit of the year, so that 95 replaces 85. The result, 02/30/95, is
  // still no date and causes the second 27001.
  script_.Press(keys::kLeft);
  script_.Type("95");  // fills the field: the move on is refused
  script_.Press(keys::kHome);
  // Makes it 02/28/95, which exists and lies in the range, so the Tab after it finally stores the
  // value and moves on to field 5.
  script_.Type("0228");
  script_.Press(keys::kTab);
  EXPECT_EQ(s.Process(), kCmdQuit);
  std::vector<std::string> log = TakeLog();
  const std::string range = "error 27002 Value not in valid range";
  EXPECT_EQ(log, (std::vector<std::string>{"pre 4", range, range, range, range, range, range,
                                           "error 27001 Invalid date", "error 27001 Invalid date", "post 4",
                                           "pre 5"}));
  EXPECT_EQ(record_.startDate, (CivilDate{1995, 2, 28}));
}

TEST_F(EntryScreenTest, ThePostEditHookRedrawsTheCheckFields) {
  EntryScreen& s = Build();
  // The editor's rule: ALL set to Y sets every day; a day set to N clears ALL.
  s.SetPostEditHook([&](int field) {
    // The hook runs after the store, so record_.all is already the new value.
    if (field == kAll && record_.all) record_.mon = record_.tue = true;
    if ((field == kMon && !record_.mon) || (field == kTue && !record_.tue)) record_.all = false;
    // The hook changed values that other fields show, and those are not redrawn until something
    // asks for it.
    s.Redraw();
  });
  s.SetNextField(kAll);
  // Fills ALL, which stores it, runs the hook and then enters MON. As MON loads its value after
  // the hook, its editor starts with Y.
  script_.Type("y");
  script_.Then([&] {
    EXPECT_EQ(Shown(13, 6, 6), "ALL[Y]");
    EXPECT_EQ(Shown(13, 14, 6), "MON[Y]");
    EXPECT_EQ(Shown(13, 22, 6), "TUE[Y]");
    EXPECT_EQ(AttrAt(13, 18), kColours.editing) << "MON is edited now";
    EXPECT_EQ(Screen().cursorColumn, Column(18));
  });
  // Stores N for MON, upon which the hook clears ALL but leaves TUE as it was; the checks at the
  // end rely on this.
  script_.Type("n");
  script_.Then([&] { EXPECT_EQ(Shown(13, 6, 6), "ALL[N]"); });
  script_.Press(keys::kEsc);
  EXPECT_EQ(s.Process(), kCmdQuit);
  EXPECT_FALSE(record_.all);
  EXPECT_FALSE(record_.mon);
  EXPECT_TRUE(record_.tue);
}

TEST_F(EntryScreenTest, RefusedKeysSoundTheToneOnlyWhereAskedAndUnboundKeysDoNothing) {
  EntryScreen& s = Build();
  const int tones = platform::ErrorTonesSoundedForTesting();
  s.SetNextField(kPriority);
  script_.Type("x");                          // not a digit
  // Carries a character, though not a printable one, so it counts as typed and is refused with a
  // tone. Together with the x it makes the two expected tones.
  script_.Press(keys::KeyForCharacter(0x01));  // Ctrl-A: a control character
  script_.Press(kF3);                         // bound to nothing, no character: ignored
  script_.Press(keys::kPgUp);
  script_.Press(keys::kAltD);
  script_.Then([&] {
    EXPECT_EQ(platform::ErrorTonesSoundedForTesting(), tones + 2);
    EXPECT_EQ(s.CurrentField(), kPriority);
    EXPECT_EQ(Shown(8, 68, 1), "1");
  });
  script_.Press(keys::kEsc);
  EXPECT_EQ(s.Process(), kCmdQuit);
  // A refused key is not a failed check, so the error hook was not called and no post-edit line
  // was logged.
  EXPECT_TRUE(TakeLog().size() == 1) << "only the pre-edit hook ran";

  // The same key in a field without the error tone: refused quietly.
  EntryScreen quiet(kInterior, platform::WindowStyle{}, kColours);
  int64_t number = 1;
  quiet.AddField({"", {1, 1}, {1, 1}, 0, {}},
                 std::make_unique<NumberField>(1, 1, 9, [&] { return number; }, [&](int64_t v) { number = v; }));
  ASSERT_EQ(quiet.Build(), 0);
  quiet.commands().SetGetKeyHook([this] { return script_.Next(); });
  script_.Type("x");
  // The x is refused and the script is then empty, which ends processing; the tone count must not
  // have changed.
  EXPECT_EQ(quiet.Process(), kCmdQuit);
  EXPECT_EQ(platform::ErrorTonesSoundedForTesting(), tones + 2);
}

TEST_F(EntryScreenTest, NumLockIsOnWhileAFieldAskingForItIsEdited) {
  EntryScreen& s = Build();
  // Processing starts in the name field, which asks for NumLock.
  script_.Then([] { EXPECT_TRUE(NumLockOn()); });
  script_.Press(keys::kTab);
  script_.Then([] { EXPECT_FALSE(NumLockOn()) << "the path does not ask for it: the state from before"; });
  script_.Press(keys::kShiftTab);
  script_.Then([] { EXPECT_TRUE(NumLockOn()); });
  script_.Press(keys::kF10);
  EXPECT_EQ(s.Process(), kCmdAdd);
  EXPECT_FALSE(NumLockOn()) << "put back when processing ends";

  // Now on before editing begins, so restoring must lead back to on. An EndEditing that just
  // switched it off would pass the checks above and fail here.
  SwitchNumLock(true);
  script_.Then([] { EXPECT_TRUE(NumLockOn()); });
  script_.Press(keys::kEsc);
  EXPECT_EQ(s.Process(), kCmdQuit);
  EXPECT_TRUE(NumLockOn()) << "a NumLock the sysop had on stays on";
}

TEST_F(EntryScreenTest, HideRedrawAndTheNextField) {
  // A patterned screen, to see that hiding puts it back.
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
      // Letters advance by one per column and by three per row, so cells put back in a wrong place
      // would show. Row 1, column 1 gives (3 + 1) % 26 = 4, an e.
      Screen().Put(row, column, static_cast<uint8_t>('a' + (row * 3 + column) % 26), 0x07);
    }
  }
  // A copy of the whole screen, unaffected by what is drawn later.
  const platform::TextScreen before = Screen();
  EntryScreen& s = Build();
  EXPECT_FALSE(s.Shown()) << "building draws nothing";
  s.Redraw();
  EXPECT_TRUE(s.Shown());
  EXPECT_EQ(Shown(2, 29, 12), "MENU.BBS    ");
  // Redraw shows the window without starting to edit, so there is no cursor yet.
  EXPECT_FALSE(Screen().cursorVisible);
  script_.Press(keys::kTab);
  script_.Press(keys::kF10);
  EXPECT_EQ(s.Process(), kCmdAdd);
  s.Hide();
  EXPECT_FALSE(s.Shown());
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    ASSERT_EQ(Screen().RowText(row), before.RowText(row)) << row;
    // Attributes are compared as well, since a restored letter could still have kept the window's
    // colour.
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
      ASSERT_EQ(Screen().At(row, column).attr, before.At(row, column).attr) << row << "," << column;
    }
  }

  // The command loop puts the cursor into the first field after F9 and F10;
  // processing shows the hidden window again.
  record_.name = "NEWS.BBS";
  // The last processing ended in the path, so without this call it would start there again.
  s.SetNextField(kName);
  script_.Then([&] {
    EXPECT_TRUE(s.Shown());
    EXPECT_EQ(s.CurrentField(), kName);
    EXPECT_EQ(Shown(2, 29, 12), "NEWS.BBS    ");
  });
  script_.Press(keys::kEsc);
  EXPECT_EQ(s.Process(), kCmdQuit);
  // The log still holds the lines of the first processing, so just the last one is compared;
  // taking it empties the log for the next check.
  EXPECT_EQ(TakeLog().back(), "pre 0");

  s.SetNextField(kSetNumber);  // protected: the next field that can be entered
  script_.Press(keys::kEsc);
  s.Process();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"pre 2"}));
  // Processing therefore starts in the current field, the path reached in the step before.
  s.SetNextField(42);  // no such field: ignored
  script_.Press(keys::kEsc);
  s.Process();
  EXPECT_EQ(s.CurrentField(), kPath);
}

TEST_F(EntryScreenTest, WithoutAnErrorHookTheToolkitShowsTheError) {
  record_.priority = 0;
  EntryScreen& s = Build();
  // Empties the hook that Build set, which makes StoreCurrent report through ShowToolkitError.
  s.SetErrorHook(nullptr);
  s.SetNextField(kPriority);
  // Tries to leave the priority with its 0, below the lower limit of 1, and so causes the error.
  script_.Press(keys::kTab);
  script_.Press(keys::kEsc);
  EXPECT_EQ(s.Process(), kCmdQuit);
  // The fixture collects plain output in plain_, where number and message are looked for
  // separately, leaving the layout around them open.
  EXPECT_NE(plain_.find("ERROR #27002"), std::string::npos) << plain_;
  EXPECT_NE(plain_.find("Value not in valid range"), std::string::npos) << plain_;
}

}  // namespace
}  // namespace kaliven::ui
