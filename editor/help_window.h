// The help window: F1 in the entry screen opens the help file KALIVEN.HLP
// at the topic of the current field (1..14 for fields 0..13, 15 for the
// seven day fields).
//
// The help file is looked for in the start directory, then beside the
// program, then in the installed data folder. A help file that cannot be
// used is shown in a notice, and editing goes on with the set on screen.
#pragma once

#include <string>

#include "ui/command_processor.h"

namespace kaliven {

// The DOS path of the help file that F1 opens ("" when there is none).
std::string HelpFilePath();

// Opens the help window at topic, runs it until Esc, and puts the screen
// back. Keys come through keys' hooks.
void ShowHelpWindow(int topic, ui::CommandProcessor& keys);

}  // namespace kaliven
