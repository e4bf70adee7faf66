// The editor's one data-entry window: every field of CurrentSet as a typed
// field, edited in place.
//
// Window: interior columns 5..76, rows 6..20, single-line frame with a
// shadow, the title " SCREEN SET ROTATION DEFINITION " at the top, " <ESC>
// EXIT " and " <F10> ADD " at the bottom. Fields, in their order (number,
// prompt and field at (row, column) of the interior):
//
// | No. | Prompt                       | Prompt | Field  | Kind, picture        | Range               | Help |
// |-----|------------------------------|--------|--------|----------------------|---------------------|------|
// |   0 | "Destination Screen Name :"  | 2, 3   | 2, 29  | text "!" x 12        |                     |    1 |
// |   1 | "Set Number :"               | 2, 56  | 2, 69  | number "999", protected | 0..1000          |    2 |
// |   2 | "Destination Path  :"        | 3, 3   | 3, 23  | text "!" x 31 in 30  |                     |    3 |
// |   3 | "Screens To Rotate   :"      | 5, 3   | 5, 25  | text "!" x 12        |                     |    4 |
// |   4 | "Active           :"         | 5, 49  | 5, 68  | yes/no               |                     |    5 |
// |   5 | "Theme Rotation   :"         | 6, 49  | 6, 68  | yes/no               |                     |    6 |
// |   6 | "Start Rotation Date :"      | 7, 3   | 7, 25  | date "mm/dd/yy"      | 01/01/93..12/31/78  |    7 |
// |   7 | "Rotation Type    :"         | 7, 49  | 7, 68  | number "9"           | 1..2                |    8 |
// |   8 | "End Rotation Date   :"      | 8, 3   | 8, 25  | date "mm/dd/yy"      | 01/01/93..12/31/78  |    9 |
// |   9 | "Priority         :"         | 8, 49  | 8, 68  | number "9"           | 1..9                |   10 |
// |  10 | "Start Rotation Time :"      | 9, 3   | 9, 25  | time "hh:mm:ss"      | 00:00:00..23:55:59  |   11 |
// |  11 | "Rotate Yearly    :"         | 9, 49  | 9, 68  | yes/no               |                     |   12 |
// |  12 | "End Rotation Time   :"      | 10, 3  | 10, 25 | time "hh:mm:ss"      | 00:00:00..23:59:59  |   13 |
// |  13 | "ALL[ ]"                     | 13, 6  | 13, 10 | yes/no               |                     |   14 |
// | 14..20 | "MON[ ]" .. "SUN[ ]"      | 13, 14 + 8k | 13, 18 + 8k | yes/no     |                     |   15 |
//
// Dates run from 1 January 1993 to 31 December 2078 (what a day number
// holds); two-digit years 93..99 read as 19yy, 00..78 as 20yy. Set Number
// is protected; it comes from the next free number or the stored set.
// Set Number, Rotation Type and Priority show zero as a blank field; the
// time fields stay put when their last digit is typed. Every field sounds
// the error tone for a key it cannot take and switches NumLock on while
// it is edited.
#pragma once

#include <memory>

#include "ui/entry_screen.h"

namespace kaliven {

constexpr int kFieldDestName = 0;
constexpr int kFieldSetNumber = 1;
constexpr int kFieldDestPath = 2;
constexpr int kFieldScreens = 3;
constexpr int kFieldAllDays = 13;
constexpr int kFieldMonday = 14;
constexpr int kFieldSunday = 20;

// Builds the screen on CurrentSet with its decorations, fields and the two
// field hooks; the error hook and the command bindings are the caller's.
// Returns the screen and 0, or nullptr and the toolkit's error number.
std::unique_ptr<ui::EntryScreen> BuildSetDefinitionScreen(int& error);

// The post-edit hook's work: leaving ALL set to Yes sets every day; leaving
// a day set to No clears ALL. True when it changed a check field.
bool KeepDaysConsistent(int field);

// The error hook: the error tone, then a notice " ERROR #n " with the
// toolkit's message that waits for a key.
void EditorErrorHook(int error, std::string_view message);

}  // namespace kaliven
