/*
 * Builds the data-entry window on CurrentSet. Each field gets a getter and a setter that work on
 * the set directly, so an edit needs no separate step to copy it back. Small factories hide how
 * text, flags and dates are stored. Two hooks tie the window to the editor: one draws the key
 * hints before a field is edited, the other reconciles the day flags afterwards and redraws the
 * window when they were changed.
 */
#include "editor/set_definition_screen.h"

#include <string>

#include "common/colours.h"
#include "common/day_number.h"
#include "common/notice.h"
#include "editor/editor_state.h"
#include "editor/key_hint_line.h"
#include "platform/error_tone.h"
#include "platform/screen.h"
#include "ui/field_date.h"
#include "ui/field_number.h"
#include "ui/field_text.h"
#include "ui/field_time.h"
#include "ui/field_yes_no.h"

namespace kaliven {

namespace {

constexpr platform::ScreenArea kInterior{6, 5, 20, 76};
constexpr ui::CivilDate kFirstDate{1993, 1, 1};
constexpr ui::CivilDate kLastDate{2078, 12, 31};
constexpr int kCenturyPivot = 79;  // 79..99 are 19yy, 00..78 are 20yy
constexpr int32_t kLastStartTime = TimeOfDay(23, 55, 59);

// Returned by value, so a caller can add to its own copy, as the protected and the time fields do,
// without affecting other fields.
ui::FieldOptions EveryField() {
  ui::FieldOptions options;
  options.errorTone = true;
  options.numLock = true;
  return options;
}

// Positions are row first, then column, within the window's interior. The help topic is not the
// field number: Start Rotation Date is field 6 with topic 7, and the seven days share topic 15.
ui::FieldDefinition Field(const char* prompt, int promptRow, int promptColumn, int fieldRow, int fieldColumn,
                          int helpTopic, ui::FieldOptions options = EveryField()) {
  return ui::FieldDefinition{prompt, {promptRow, promptColumn}, {fieldRow, fieldColumn}, helpTopic, options};
}

// --- Bindings to CurrentSet ----------------------------------------------
// CurrentSet is packed: its fields are read and written by value.

template <size_t Capacity>
std::unique_ptr<ui::FieldType> Text(FixedString<Capacity> RotationSet::*field, int picture, int width) {
  // The lambdas keep the member pointer, not a copy of the text, so the field shows whatever
  // CurrentSet holds when it is asked. The picture may be longer than the visible width: DestPath
  // takes 31 characters in 30 columns.
  return std::make_unique<ui::TextField>(
      picture, width, [field] { return (CurrentSet.*field).Text(); },
      [field](const std::string& value) { (CurrentSet.*field).Set(value); });
}

// A plain pointer into the packed set works here because a single byte has no alignment demand;
// wider members go through lambdas that copy the value. Only 1 reads as Yes, so a stored 2 would
// show as No. The pointer must stay valid as long as the screen is in use.
std::unique_ptr<ui::FieldType> YesNo(uint8_t* flag) {
  return std::make_unique<ui::YesNoField>([flag] { return *flag == 1; },
                                          [flag](bool yes) { *flag = yes ? 1 : 0; });
}

// A day number without a date gives an empty value, and DayNumberOfCivil turns an empty value back
// into kNoDate, so "no date" survives an edit in both directions.
std::optional<ui::CivilDate> CivilDateOf(uint16_t dayNumber) {
  std::optional<CalendarDate> date = DateOfDayNumber(dayNumber);
  if (!date) return std::nullopt;
  return ui::CivilDate{date->year, date->month, date->day};
}

uint16_t DayNumberOfCivil(std::optional<ui::CivilDate> date) {
  return date ? DayNumberOf(date->year, date->month, date->day) : kNoDate;
}

std::unique_ptr<ui::FieldType> StartDateField() {
  return std::make_unique<ui::DateField>(
      kFirstDate, kLastDate, kCenturyPivot, [] { return CivilDateOf(CurrentSet.StartDate); },
      [](std::optional<ui::CivilDate> date) { CurrentSet.StartDate = DayNumberOfCivil(date); });
}

std::unique_ptr<ui::FieldType> EndDateField() {
  return std::make_unique<ui::DateField>(
      kFirstDate, kLastDate, kCenturyPivot, [] { return CivilDateOf(CurrentSet.EndDate); },
      [](std::optional<ui::CivilDate> date) { CurrentSet.EndDate = DayNumberOfCivil(date); });
}

ui::EntryColours EntryColoursInUse() {
  ui::EntryColours colours;
  colours.prompt = kTextColours.Pick();
  colours.field = kFieldColours.Pick();
  colours.editing = kEditingFieldColours.Pick();
  colours.protectedField = kProtectedFieldColours.Pick();
  return colours;
}

platform::WindowStyle EntryWindowStyle() {
  platform::WindowStyle style = SharedWindowStyle();
  style.frame = platform::kSingleFrame;
  return style;
}

std::vector<platform::WindowHeader> EntryHeaders() {
  const bool mono = platform::Monochrome();
  return {
      {" SCREEN SET ROTATION DEFINITION ", platform::HeaderPlace::kTopCentre, std::nullopt},
      {" <F10> ADD ", platform::HeaderPlace::kBottomRight, static_cast<uint8_t>(mono ? 0x70 : 0x3F)},
      {" <ESC> EXIT ", platform::HeaderPlace::kBottomLeft, static_cast<uint8_t>(mono ? 0x70 : 0x4F)},
  };
}

}  // namespace

bool KeepDaysConsistent(int field) {
  if (field == kFieldAllDays) {
    // ALL left at No changes nothing, so single days can still be chosen.
    if (CurrentSet.AllDays != 1) return false;
    for (uint8_t& day : CurrentSet.DayFlags) day = 1;
    return true;
  }
  if (field >= kFieldMonday && field <= kFieldSunday) {
    // Field 16, Wednesday, is DayFlags[2]. A day set to Yes never sets ALL, even when it is the
    // seventh. A day set to No reports a change even if ALL was already clear; that costs just a
    // redraw.
    if (CurrentSet.DayFlags[field - kFieldMonday] == 1) return false;
    CurrentSet.AllDays = 0;
    return true;
  }
  return false;
}

void EditorErrorHook(int error, std::string_view message) {
  // Sounded first, because the notice holds control until a key is pressed.
  platform::SoundErrorTone();
  ShowNotice(" ERROR #" + std::to_string(error) + " ", message, true);
}

std::unique_ptr<ui::EntryScreen> BuildSetDefinitionScreen(int& error) {
  auto screen = std::make_unique<ui::EntryScreen>(kInterior, EntryWindowStyle(), EntryColoursInUse(), EntryHeaders());
  const uint8_t boxAttr = platform::Monochrome() ? 0x0F : 0x1B;
  // Boxes use the same interior coordinates as the fields: this one encloses the five settings in
  // rows 5 to 9, the next the row of day flags.
  screen->AddBox({4, 47, 10, 70}, platform::kSingleFrame, boxAttr);
  screen->AddBox({12, 3, 14, 70}, platform::kSingleFrame, boxAttr);
  screen->AddText({12, 6}, "Days To Rotate");

  ui::FieldOptions protectedField = EveryField();
  protectedField.isProtected = true;
  ui::FieldOptions timeField = EveryField();
  timeField.noAdvance = true;

  // The order of the AddField calls fixes the field numbers, starting at 0. A field inserted
  // before ALL or the days would shift them away from kFieldAllDays and kFieldMonday, and
  // KeepDaysConsistent would act on the wrong fields.
  screen->AddField(Field("Destination Screen Name :", 2, 3, 2, 29, 1), Text(&RotationSet::DestName, 12, 12));
  screen->AddField(Field("Set Number :", 2, 56, 2, 69, 2, protectedField),
                   std::make_unique<ui::NumberField>(
                       3, 0, 1000, [] { return int64_t{CurrentSet.SetNumber}; },
                       [](int64_t value) { CurrentSet.SetNumber = static_cast<int32_t>(value); }, true));
  screen->AddField(Field("Destination Path  :", 3, 3, 3, 23, 3), Text(&RotationSet::DestPath, 31, 30));
  // Bound to the summary text, not to the names; the list behind it changes through SelectScreens
  // and RemoveScreens.
  screen->AddField(Field("Screens To Rotate   :", 5, 3, 5, 25, 4), Text(&RotationSet::ScreenSummary, 12, 12));
  screen->AddField(Field("Active           :", 5, 49, 5, 68, 5), YesNo(&CurrentSet.Active));
  screen->AddField(Field("Theme Rotation   :", 6, 49, 6, 68, 6), YesNo(&CurrentSet.ThemeRotation));
  screen->AddField(Field("Start Rotation Date :", 7, 3, 7, 25, 7), StartDateField());
  screen->AddField(Field("Rotation Type    :", 7, 49, 7, 68, 8),
                   std::make_unique<ui::NumberField>(
                       1, 1, 2, [] { return int64_t{CurrentSet.RotationType}; },
                       [](int64_t value) { CurrentSet.RotationType = static_cast<int16_t>(value); }, true));
  screen->AddField(Field("End Rotation Date   :", 8, 3, 8, 25, 9), EndDateField());
  // The setter's narrowing cast loses nothing, since the field's range of 1..9 fits 16 bits.
  screen->AddField(Field("Priority         :", 8, 49, 8, 68, 10),
                   std::make_unique<ui::NumberField>(
                       1, 1, 9, [] { return int64_t{CurrentSet.Priority}; },
                       [](int64_t value) { CurrentSet.Priority = static_cast<int16_t>(value); }, true));
  screen->AddField(Field("Start Rotation Time :", 9, 3, 9, 25, 11, timeField),
                   std::make_unique<ui::TimeField>(
                       0, kLastStartTime, [] { return int32_t{CurrentSet.StartTime}; },
                       [](int32_t seconds) { CurrentSet.StartTime = seconds; }));
  screen->AddField(Field("Rotate Yearly    :", 9, 49, 9, 68, 12), YesNo(&CurrentSet.RotateYearly));
  screen->AddField(Field("End Rotation Time   :", 10, 3, 10, 25, 13, timeField),
                   std::make_unique<ui::TimeField>(
                       0, kLastSecondOfDay, [] { return int32_t{CurrentSet.EndTime}; },
                       [](int32_t seconds) { CurrentSet.EndTime = seconds; }));
  screen->AddField(Field("ALL[ ]", 13, 6, 13, 10, 14), YesNo(&CurrentSet.AllDays));
  static const char* const kDays[7] = {"MON[ ]", "TUE[ ]", "WED[ ]", "THU[ ]", "FRI[ ]", "SAT[ ]", "SUN[ ]"};
  for (int day = 0; day < 7; ++day) {
    // Eight columns per day: MON has its prompt at 14 and its field at 18, SUN at 62 and 66. The
    // offset of 4 puts the field between the brackets, after "MON[".
    screen->AddField(Field(kDays[day], 13, 14 + 8 * day, 13, 18 + 8 * day, 15), YesNo(&CurrentSet.DayFlags[day]));
  }

  // The hook needs a plain pointer because ownership passes to the caller on return. The object
  // itself does not move, so the pointer is good for as long as the screen, and the hook inside
  // it, exists.
  ui::EntryScreen* built = screen.get();
  screen->SetPreEditHook([](int field) { DrawKeyHintLine(field); });
  screen->SetPostEditHook([built](int field) {
    if (KeepDaysConsistent(field)) built->Redraw();
  });
  error = screen->Build();
  // The unfinished screen is destroyed here with its owner; the caller gets only the error number.
  if (error != 0) return nullptr;
  return screen;
}

}  // namespace kaliven
