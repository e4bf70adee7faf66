// The preview of a source screen, full-screen, as the BBS will show it.
//
// ".BBS" screens are written through the console with their colour codes
// (bbs_colour_codes.h); every other screen goes through the ANSI console,
// which turns the escape sequences of ANSI screens into cells (nothing of
// the file ever reaches the terminal). Lines are read as the engine copies
// them (at most 255 characters, a Ctrl-Z ends the screen), so the sysop
// sees what callers will see. A key pressed during the preview stops it at
// once; at the end " PRESS ANY KEY TO CONTINUE " waits for a key or a mouse
// button. The background and the banner are painted again afterwards.
#pragma once

#include <string>

#include "ui/command_processor.h"

namespace kaliven {

// Previews name in directory (DOS forms). Nothing happens when no file of
// that name is there (a folder, for instance). A screen that cannot be
// opened or read is reported through the editor's error hook and the
// preview ends.
void PreviewScreen(const std::string& directory, const std::string& name, ui::CommandProcessor& keys);

}  // namespace kaliven
