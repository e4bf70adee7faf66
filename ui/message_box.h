// The toolkit's own message box, for errors of a component whose program
// installed no error hook: the error tone, a framed box in the middle of the
// screen with the title and the message, and a wait for a key (headless:
// the text as a plain line, no wait). Programs normally install their own
// hook (the editor shows its notice boxes).
#pragma once

#include <string_view>

#include "platform/window.h"

namespace kaliven::ui {

void ShowMessageBox(std::string_view title, std::string_view text,
                    const platform::WindowStyle& style = platform::WindowStyle{});

// The default error report: ShowMessageBox(" ERROR #n ", message).
void ShowToolkitError(int error, std::string_view message);

}  // namespace kaliven::ui
