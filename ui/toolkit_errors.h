// Errors the toolkit reports through a component's error hook.
//
// Field errors found while an entry field is edited are reported as their
// code plus kFieldErrorBase: 27001 with "Invalid number", "Invalid date" or
// "Invalid time", 27002 with "Value not in valid range", 27005 with
// "Illegal character entered". Components' own errors (a window that cannot
// open, a folder that cannot be read, a help file that cannot be used) use
// the numbers below kFieldErrorBase.
#pragma once

#include <functional>
#include <string_view>

namespace kaliven::ui {

constexpr int kFieldErrorBase = 20000;
constexpr int kErrorInvalidValue = kFieldErrorBase + 7001;      // 27001
constexpr int kErrorOutOfRange = kFieldErrorBase + 7002;        // 27002
constexpr int kErrorIllegalCharacter = kFieldErrorBase + 7005;  // 27005

constexpr std::string_view kInvalidNumberText = "Invalid number";
constexpr std::string_view kInvalidDateText = "Invalid date";
constexpr std::string_view kInvalidTimeText = "Invalid time";
constexpr std::string_view kOutOfRangeText = "Value not in valid range";
constexpr std::string_view kIllegalCharacterText = "Illegal character entered";

// Toolkit errors outside the fields.
constexpr int kErrorWindowOutsideScreen = 8;   // a window's interior does not lie on the screen
constexpr int kErrorPathNotFound = 3;          // a folder that does not exist
constexpr int kErrorAccessDenied = 5;          // a folder or file that cannot be read
constexpr int kErrorFileNotFound = 2;          // a help file that is not there
constexpr int kErrorBadHelpFile = 11;          // a help file whose contents cannot be used
constexpr int kErrorItemOutsideWindow = 9;     // an entry field, prompt or decoration outside the window's interior
constexpr int kErrorBadFieldDefinition = 10;   // an entry field whose picture, width or range cannot be used

// Receives error number and message; the program shows them (the editor: a
// notice box after the error tone). Without a hook a component shows them
// in a message box of its own (message_box.h).
using ErrorHook = std::function<void(int error, std::string_view message)>;

}  // namespace kaliven::ui
