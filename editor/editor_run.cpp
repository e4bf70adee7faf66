/*
 * Runs the editor from its start-up checks to its exit code. EditorRun prepares the configuration,
 * the database and a free set number, builds the entry screen and then loops: Process returns a
 * command number, Dispatch carries it out, and Redraw shows what the command changed in
 * CurrentSet. The loop ends when Dispatch returns false, which it does for the quit command alone.
 */
#include "editor/editor_run.h"

#include <memory>
#include <string>

#include "common/file_sharing.h"
#include "common/notice.h"
#include "common/process_random.h"
#include "common/rotation_database.h"
#include "common/site_config.h"
#include "editor/banner_screens.h"
#include "editor/editor_state.h"
#include "editor/help_window.h"
#include "editor/inactivity_blanker.h"
#include "editor/record_commands.h"
#include "editor/screen_selection.h"
#include "editor/set_definition_screen.h"
#include "platform/key_codes.h"
#include "platform/screen.h"
#include "ui/commands.h"

namespace kaliven {

namespace {

namespace keys = platform::keys;

constexpr int kNoPermissionExitCode = 30;

// A bound key makes Process return the command to the loop. The quit command is not bound here, as
// it is one of the toolkit's own.
void BindEditorCommands(ui::CommandProcessor& commands) {
  commands.Bind(keys::kF2, cmdPick);
  commands.Bind(keys::kF5, cmdPrevious);
  commands.Bind(keys::kF6, cmdNext);
  commands.Bind(keys::kAltD, cmdDelete);
  commands.Bind(keys::kF8, cmdUpdate);
  commands.Bind(keys::kF10, cmdAdd);
  commands.Bind(keys::kF9, cmdNew);
  commands.Bind(keys::kF4, cmdEditList);
  commands.Bind(keys::kCtrlPgUp, cmdNoFirstField);
  commands.Bind(keys::kCtrlPgDn, cmdNoLastField);
}

// F2: what it does depends on the field it is pressed in.
void Pick(ui::EntryScreen& screen) {
  switch (screen.CurrentField()) {
    case kFieldScreens:
      // The selection brings up its own windows, so the entry screen is taken away first; the
      // loop's Redraw follows once Dispatch returns.
      screen.Hide();
      SelectScreens(screen.commands());
      break;
    case kFieldDestName:
      ShowNotice(" REQUIRED FIELD ", "Sorry, Pick option not enabled at this time.", false);
      break;
    case kFieldDestPath:
      PickDestinationPath(screen.commands());
      break;
    default:
      break;
  }
}

// One command of the loop; false when the loop ends.
bool Dispatch(int command, ui::EntryScreen& screen) {
  switch (command) {
    case ui::kCmdQuit:
      return false;  // nothing saved, nothing asked
    case cmdNoFirstField:
    case cmdNoLastField:
      break;
    case cmdEditList:
      RemoveScreens(screen.commands());
      break;
    case cmdNew:
      BeginNewSet();
      // After F9 and F10 entry starts over at the destination name; the other commands set no next
      // field.
      screen.SetNextField(kFieldDestName);
      break;
    case cmdAdd:
      AddSet();
      screen.SetNextField(kFieldDestName);
      break;
    case cmdUpdate:
      UpdateSet();
      break;
    case cmdDelete:
      DeleteSet();
      break;
    case cmdNext:
      NextSet();
      break;
    case cmdPrevious:
      PreviousSet();
      break;
    case cmdPick:
      Pick(screen);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

int EditorRun() {
  // A start directory without a DOS form that fits stops the editor before
  // any file is looked for.
  if (StartDirectoryProblem() != nullptr) CaptureStartDirectory();
  // Both failing cases return before the store and the database are opened, so they have nothing
  // to close.
  switch (ProbeFileSharing()) {
    case SharingProbe::Works:
      break;
    case SharingProbe::NoWritePermission:
      ShowNotice(" ERROR ", "No write permission in the start directory.", true);
      return kNoPermissionExitCode;
    case SharingProbe::Missing:
      ShowNotice(" SHARE ", "Share is required to operate KALIVEN", true);
      return 0;
  }
  platform::ClearConsole();
  // PaintBackground sets an attribute of its own, so the current one is read before it and put
  // back on the way out.
  const uint8_t savedTextAttribute = platform::TextAttribute();
  CaptureStartDirectory();
  SeedProcessRandom();
  DetermineNodeNumber();
  ReadSiteConfig(StartDirectory);
  PaintBackground();
  PaintBanner();
  InitRotationStore();
  OpenRotationDatabase(StartDirectory);
  NextSetNumber = 0;
  // Done before the screen is built, because its fields are bound to CurrentSet.
  FindFreeSetNumber(CurrentSet, NextSetNumber);

  int error = 0;
  std::unique_ptr<ui::EntryScreen> screen = BuildSetDefinitionScreen(error);
  if (!screen) {
    platform::ConsoleWriteLine("Error initializing entry screen: " + std::to_string(error));
    return 1;
  }
  screen->SetErrorHook(EditorErrorHook);
  // This reference comes from the screen object, and the help hook captures it too; neither may be
  // used after screen.reset().
  ui::CommandProcessor& commands = screen->commands();
  InstallInactivityBlanker(commands);
  commands.SetHelpHook([&commands](int topic) { ShowHelpWindow(topic, commands); });
  BindEditorCommands(commands);

  for (;;) {
    const int command = screen->Process();
    if (!Dispatch(command, *screen)) break;
    screen->Redraw();
  }

  screen->Hide();
  screen.reset();
  // Has to come before ClearConsole, which fills the cells with the attribute in force.
  platform::SetTextAttribute(savedTextAttribute);
  CloseRotationDatabase();
  platform::ClearConsole();
  platform::Present();
  return 0;
}

}  // namespace kaliven
