// Command numbers of the window toolkit.
//
// Every component (entry screen, pick list, directory list and tree, help
// viewer) reads keys through its CommandProcessor, which turns each key into
// one of these commands by its binding table. Numbers from
// kFirstProgramCommand up belong to the program: a component never acts on
// them and hands them back to its caller, which is how the editor's F-keys
// reach its command loop.
#pragma once

namespace kaliven::ui {

enum Command : int {
  kCmdNone = 0,        // key without a binding (and not a character)
  kCmdCharacter = 1,   // a plain character: the key word's low byte
  kCmdQuit = 2,        // Esc: leave the component
  kCmdHelp = 3,        // F1: the help hook, with the current help topic
  kCmdEnter = 4,
  kCmdNextField = 5,   // Tab
  kCmdPreviousField = 6,  // Shift-Tab
  kCmdUp = 7,
  kCmdDown = 8,
  kCmdLeft = 9,
  kCmdRight = 10,
  kCmdHome = 11,
  kCmdEnd = 12,
  kCmdPageUp = 13,
  kCmdPageDown = 14,
  kCmdFirstField = 15,  // Ctrl-PgUp in the entry screen; top of a list
  kCmdLastField = 16,   // Ctrl-PgDn; end of a list
  kCmdInsertToggle = 17,
  kCmdDeleteCharacter = 18,
  kCmdBackspace = 19,
  kCmdMark = 20,        // Space in pick and directory lists
  kCmdIndex = 21,       // F1 inside the help viewer: the topic index
};

// The first command number a program may bind; every number from here up is
// handed back to the caller of the component that read it.
constexpr int kFirstProgramCommand = 200;

constexpr bool IsProgramCommand(int command) { return command >= kFirstProgramCommand; }

}  // namespace kaliven::ui
