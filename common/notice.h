// Notice boxes: small framed boxes in the middle of the screen.
#pragma once

#include <string_view>

namespace kaliven {

// Shows a notice; returns after a key or mouse button press (wait true) or
// after 2 seconds on the clock (wait false). Headless: prints title and text
// and does not wait for a key; the timed pause still pauses.
void ShowNotice(std::string_view title, std::string_view text, bool wait);
// Shows a fatal notice, logs "!  " + its centred text and ends the program
// with exit code 10.
[[noreturn]] void ShowFatalNotice(std::string_view title, std::string_view text);

}  // namespace kaliven
