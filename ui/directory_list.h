// The directory list: the entries of one folder in a window, with marks,
// entering subfolders and "..", and the folder as the frame's header.
//
// The list shows the entries of a DOS folder that the selection admits, one
// a line: the mark column (the mark prefix, or as many blanks), the name,
// and at the right "<DIR>" for a folder or the size of a file. Order: ".."
// first (not at a drive's root), then the subfolders, then the files, each
// by name. Which entries (DOS search-attribute rules): normal files always,
// hidden files (dot files) with kAttrHidden, system files (files this
// process may not read, devices) with kAttrSystem, subfolders and ".." with
// kAttrDirectory (a hidden folder with both). Files are filtered by the
// mask's wildcard, folders are not. Never listed: folders whose DOS path
// would not fit 79 characters (a record could not hold it) and the host's
// kernel folders /proc, /sys and /dev.
//
// Keys:
// - arrows, Home, End, PgUp, PgDn, Ctrl-PgUp, Ctrl-PgDn move the highlight;
// - a letter moves to the next entry that begins with it (going round);
// - Space marks a file or takes its mark away; on a folder or ".." it
//   marks nothing and sounds the error tone (the screens of a set all live
//   in one folder: a folder cannot be one of them);
// - Enter on a folder enters it, on ".." goes up with the highlight on the
//   folder it came from, on a file ends processing with kDone;
// - Esc ends with kEscape; a program command (the editor's F10 preview)
//   with kCommand; the list stays usable after each: Hide, Show and Process
//   again go on with the same folder, highlight and marks;
// - F1 calls the help hook with the list's help topic.
// Entering another folder drops every mark: the marks name screens of one
// set, and a set's screens all live in one folder.
//
// A folder that cannot be read (vanished, access denied, a drive not
// ready) is reported through the error hook with the DOS error code and a
// text that names the folder and the reason (path_header.h), and the list
// stays where it was. At Open, a folder that cannot be read gives the same
// notice and the list opens at the root of the mask's drive instead; a root
// that cannot be read either gives an empty list there (Esc leaves it).
//
// Usage (the editor's screen selection):
//   DirectoryListOptions options;
//   options.mask = lastSourceDir + "*.*";   // "C:\SRV\BBS\SCREENS\*.*"
//   options.interior = {6, 25, 19, 55};
//   options.style = colourSet;
//   options.colours = ListColours::FromStyle(colourSet);
//   options.headerPathLength = 23;
//   DirectoryList list(options);
//   list.commands().Bind(platform::keys::kF10, kCmdPreview);  // 200 or above
//   list.Open();
//   for (;;) {
//     ListResult result = list.Process();
//     if (result.end != ListEnd::kCommand) break;
//     list.Hide();
//     PreviewScreen(list.CurrentDirectory(), list.HighlightedName());
//     list.Show();
//   }
//   if (result.end == ListEnd::kDone && list.MarkCount() > 0) {
//     sourceDir = list.CurrentDirectory();
//     names = list.MarkedNames();        // list order; the editor keeps 100
//   }
//   list.Close();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/window.h"
#include "ui/list_view.h"
#include "ui/toolkit_errors.h"

namespace kaliven::ui {

// Every kind of entry: files, hidden and system files, subfolders.
constexpr uint8_t kSelectEverything = platform::kAttrHidden | platform::kAttrSystem | platform::kAttrDirectory;

struct DirectoryListOptions {
  // Folder and wildcard: "C:\SRV\BBS\SCREENS\*.*". The part after the last
  // backslash is the wildcard ("*.*" when empty); the part before it the
  // folder, relative ones taken against the current directory.
  std::string mask;
  uint8_t selection = kSelectEverything;  // kAttrHidden, kAttrSystem, kAttrDirectory
  platform::ScreenArea interior;
  platform::WindowStyle style;
  ListColours colours;
  // More frame headers; the folder's own is centred in the top line.
  std::vector<platform::WindowHeader> headers;
  // The longest the folder may be in its header (ShortenPath); 0: as long
  // as the top frame line holds with one blank on each side.
  int headerPathLength = 0;
  std::string markPrefix = "* ";
  int helpTopic = 0;
};

class DirectoryList : public ListComponent {
 public:
  explicit DirectoryList(DirectoryListOptions options);

  // Reads the mask's folder, opens the window and draws the list. Returns 0
  // or kErrorWindowOutsideScreen (then nothing was shown and no notice
  // given). A folder that cannot be read is no failure (see above).
  int Open();
  // Process, Hide, Show, Close and commands(): see ListComponent.

  // The folder listed, DOS form in upper case: "C:\SRV\BBS\SCREENS", a
  // drive's root "C:\".
  std::string CurrentDirectory() const { return platform::DosUpper(folder_.ToString()); }
  // The highlighted entry's DOS name ("" when the list is empty, ".." for
  // the parent) and whether it is a folder.
  std::string HighlightedName() const;
  bool HighlightedIsFolder() const;
  // The marked files' names in list order (any number of them).
  std::vector<std::string> MarkedNames() const;
  int MarkCount() const;
  int EntryCount() const { return static_cast<int>(entries_.size()); }

  // Receives the notices about folders that cannot be read; without one the
  // toolkit's message box shows them.
  void SetErrorHook(ErrorHook hook) { errorHook_ = std::move(hook); }

 private:
  struct Failure {
    std::string folder;
    uint16_t error = 0;
  };

  // Lists folder into the list (marks dropped), or leaves everything as it
  // was and returns the DOS error.
  uint16_t ReadFolder(const platform::DosPath& folder);
  void Report(const Failure& failure);
  void Enter();
  // The folder, shortened, centred in the top frame line.
  void ShowFolderHeader();
  std::optional<ListResult> HandleKey(const KeyCommand& key) override;
  void Draw() const override;
  std::string EntryLine(int index) const;

  DirectoryListOptions options_;
  std::string pattern_;
  platform::DosPath folder_;
  std::vector<platform::DirectoryEntry> entries_;
  std::vector<bool> marked_;
  ErrorHook errorHook_;
};

}  // namespace kaliven::ui
