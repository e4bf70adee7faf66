/*
 * Runs the dialogs that fill or shorten the path and screen fields of CurrentSet. Each list or
 * tree copies the caller's key hooks before it opens, and its result is read before it is closed.
 * LastSourceDir carries the source folder from one selection to the next. Removal empties the
 * marked names first and leaves closing the gaps and renewing the summary to the screen list
 * functions.
 */
#include "editor/screen_selection.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "common/colours.h"
#include "common/notice.h"
#include "common/rotation_database.h"
#include "editor/drive_prompt.h"
#include "editor/editor_state.h"
#include "editor/key_hint_line.h"
#include "editor/screen_list.h"
#include "editor/screen_preview.h"
#include "editor/set_definition_screen.h"
#include "platform/drives.h"
#include "platform/key_codes.h"
#include "platform/screen.h"
#include "ui/directory_list.h"
#include "ui/directory_tree.h"
#include "ui/pick_list.h"

namespace kaliven {

namespace {

// Areas are top row, left column, bottom row, right column: the tree is 25 columns wide (25..49),
// the directory list 31 (25..55).
constexpr platform::ScreenArea kTreeInterior{6, 25, 19, 49};
constexpr platform::ScreenArea kDirectoryListInterior{6, 25, 19, 55};
constexpr platform::ScreenArea kRemovalListInterior{6, 10, 21, 70};
constexpr int kHeaderPathLength = 23;
constexpr int kRemovalItemWidth = 14;

// "C:\BBS" becomes "C:\BBS\" and an empty path "\". "C:" stays as it is, because a backslash would
// turn the drive's current directory into its root.
std::string WithBackslash(std::string path) {
  if (path.empty() || (path.back() != '\\' && path.back() != ':')) path += '\\';
  return path;
}

// The drive's current directory as DOS reports it: the working directory
// when it lies on that drive, else the drive's root.
std::string CurrentDirectoryOfDrive(char drive) {
  const std::string current = platform::CurrentDosDirectory();
  if (!current.empty() && current[0] == drive) return current;
  return std::string(1, drive) + ":\\";
}

void DrawDirectoryListHints() {
  // Each entry is a text, its start column and true for a key name. The columns follow from the
  // lengths: "F10" fills 1 to 3, so "-Preview" starts at 4.
  DrawKeyHints({{"F10", 1, true},
                {"-Preview", 4, false},
                {"SPACE", 13, true},
                {"-Mark File", 18, false},
                {"ENTER", 29, true},
                {"-Done/Select Directory", 34, false},
                {"PgUp/PgDn", 57, true},
                {"-More", 66, false},
                {"ESC", 72, true},
                {"-EXIT", 75, false}});
}

void DrawRemovalHints() {
  DrawKeyHints({{"<SPACE> - Select Files To Remove  <ENTER> - Remove Files  <ESC> EXIT", 1, false}});
}

}  // namespace

void PickDestinationPath(ui::CommandProcessor& keys) {
  DrivePrompt prompt;
  std::optional<char> drive = prompt.Ask(" Enter drive to read path from : ", keys);
  if (!drive) return;
  prompt.WriteLine();
  prompt.WriteLine();
  prompt.WriteLine(CentreInSixty("Reading Drive " + std::string(1, *drive) + ":, Please be patient."));
  platform::Present();

  ui::DirectoryTreeOptions options;
  options.drive = *drive;
  options.highlight = CurrentDirectoryOfDrive(*drive);
  options.interior = kTreeInterior;
  options.style = SharedWindowStyle();
  options.colours = ui::ListColours::FromStyle(options.style);
  options.upperCase = true;
  options.helpTopic = 3;
  ui::DirectoryTree tree(options);
  tree.commands().CopyHooksFrom(keys);
  tree.SetErrorHook(EditorErrorHook);
  const int opened = tree.Open();
  // The prompt stays up with its message while the tree opens, and is closed before the result is
  // tested, so success and failure both leave it closed.
  prompt.Close();
  if (opened != 0) {
    EditorErrorHook(opened, "The directory tree cannot be shown.");
    return;
  }
  const ui::ListResult result = tree.Process();
  // Any end other than kDone stores an empty path. The highlighted path has to be read before the
  // tree is closed.
  CurrentSet.DestPath.Set(result.end == ui::ListEnd::kDone ? tree.HighlightedPath() : "");
  tree.Close();
}

void SelectScreens(ui::CommandProcessor& keys) {
  std::optional<char> drive;
  {
    DrivePrompt prompt;
    drive = prompt.Ask(" Enter drive to read files from : ", keys);
    prompt.Close();
  }
  if (!drive) return;
  // With "C:\BBS\" remembered, drive C keeps that folder and drive D gives "D:\". The change is
  // made before the list opens, so switching drives resets the remembered folder even when the
  // selection is then cancelled.
  if (LastSourceDir.empty() || LastSourceDir[0] != *drive) LastSourceDir = std::string(1, *drive) + ":\\";
  LastSourceDir = WithBackslash(LastSourceDir);

  ui::DirectoryListOptions options;
  options.mask = LastSourceDir + "*.*";
  options.selection = ui::kSelectEverything;
  options.interior = kDirectoryListInterior;
  options.style = SharedWindowStyle();
  options.colours = ui::ListColours::FromStyle(options.style);
  options.headerPathLength = kHeaderPathLength;
  options.markPrefix = "* ";
  options.helpTopic = 4;
  ui::DirectoryList list(options);
  list.commands().CopyHooksFrom(keys);
  list.commands().Bind(platform::keys::kF10, kCmdPreview);
  list.SetErrorHook(EditorErrorHook);
  if (int error = list.Open(); error != 0) {
    EditorErrorHook(error, "The directory list cannot be shown.");
    return;
  }
  ui::ListResult result;
  // F10 is bound to a command, so it ends Process without ending the selection. The list is only
  // hidden during the preview and the same object carries on afterwards. The hints are drawn anew
  // on each turn because the preview covers the whole screen.
  for (;;) {
    DrawDirectoryListHints();
    result = list.Process();
    if (result.end != ui::ListEnd::kCommand) break;
    if (result.command != kCmdPreview) continue;
    list.Hide();
    PreviewScreen(list.CurrentDirectory(), list.HighlightedName(), keys);
    list.Show();
  }
  if (result.end == ui::ListEnd::kDone && list.MarkCount() > 0) {
    // The sysop may have moved to another folder within the list, so the folder is asked for here
    // and not taken from LastSourceDir. A missing final backslash is added at the next selection.
    const std::string directory = list.CurrentDirectory();
    StoreMarkedScreens(CurrentSet, directory, list.MarkedNames());
    LastSourceDir = directory;
  }
  list.Close();
}

void RemoveScreens(ui::CommandProcessor& keys) {
  if (CurrentSet.ScreenCount < 1) {
    ShowNotice(" NO SCREENS SELECTED ", "You have no screens selected to remove.", false);
    FlushKeyboard();
    return;
  }
  ScratchSet = CurrentSet;
  DrawRemovalHints();

  std::vector<std::string> items;
  const int count = std::min<int>(ScratchSet.ScreenCount, SetLimit);
  for (int i = 0; i < count; ++i) {
    std::string name = ScratchSet.Screens[i].Text();
    // Pads every item to the same width: "A.ANS" gets nine blanks. A name longer than 14
    // characters would be cut in the display, not in the set.
    name.resize(kRemovalItemWidth, ' ');
    items.push_back(name);
  }
  ui::PickListOptions options;
  options.interior = kRemovalListInterior;
  options.style = SharedWindowStyle();
  options.colours = ui::ListColours::FromStyle(options.style);
  options.headers = {{" SCREENS ", platform::HeaderPlace::kTopCentre, std::nullopt},
                     {" <ESC> - Exit ", platform::HeaderPlace::kBottomCentre, std::nullopt}};
  options.itemWidth = kRemovalItemWidth;
  options.markPrefix = "*";
  options.helpTopic = 4;
  ui::PickList list(items, options);
  list.commands().CopyHooksFrom(keys);
  if (list.Open() != 0) {
    ShowNotice(" ERROR ", "Failed to inititialize picklist.", true);
    std::exit(50);
  }
  list.Process();
  list.Hide();
  // The marks count whether the list was left with Enter or with Esc.
  for (int item : list.MarkedItems()) {
    // Items count from 1, so item 3 empties Screens[2]. Emptying instead of moving names keeps the
    // numbers of the other marked items valid until the loop is done.
    if (item >= 1 && item <= SetLimit) CurrentSet.Screens[item - 1].Set("");
  }
  list.Close();
  // Compaction has to come first, since the summary is made from the count it leaves. With B
  // marked in A, B, C the names become A, "", C, then A, C, and the summary "2 SELECTED".
  CompactScreenList(CurrentSet);
  RenewScreenSummary(CurrentSet);
}

}  // namespace kaliven
