// Notice boxes: small framed boxes in the middle of the screen.
//
// | Box                         | Interior columns | Interior rows | Frame columns | Frame rows |
// |-----------------------------|------------------|---------------|---------------|------------|
// | notice without waiting      | 10 to 70         | 11 to 13      | 9 and 71      | 10 and 14  |
// | notice that waits, fatal    | 10 to 70         | 11 to 15      | 9 and 71      | 10 and 16  |
//
// Texts are centred in a field of 60 columns from the interior's first
// column; the title is centred in the top frame line; shadow and colours are
// the shared window colours (common/colours.h). The screen under a box and
// its shadow is restored when the box goes.
#pragma once

#include <string>
#include <string_view>

namespace kaliven {

// Shows a notice; returns after a key or mouse button press (wait true) or
// after 2 seconds on the clock (wait false). Headless: prints title and text
// and does not wait for a key; the timed pause still pauses.
void ShowNotice(std::string_view title, std::string_view text, bool wait);
// Shows a fatal notice, logs "!  " + its centred text and ends the program
// with exit code 10.
[[noreturn]] void ShowFatalNotice(std::string_view title, std::string_view text);

// A text shorter than 60 characters in a field of 60 blanks from position
// (60 - length) div 2 + 1; a longer one unchanged.
std::string CentreInSixty(std::string_view text);

// Test hook: the function that ends the program after a fatal notice
// (std::exit by default; nullptr restores it). It must not return.
using NoticeExitFunction = void (*)(int exitCode);
void SetNoticeExitFunctionForTesting(NoticeExitFunction exitFunction);

}  // namespace kaliven
