// The directory tree of a drive: its folders in a window, opened and
// closed as the sysop moves through them, one of them chosen with Enter.
//
// Folders are read when they are opened, never the whole drive at once, so
// the tree of a Linux drive C: (the whole file system) reaches every folder
// without waiting for /usr to be read. Each line shows a folder indented
// by its depth, with a sign before its name: "+" a folder not opened (or
// not yet read), "-" an open folder, a blank one read and found without
// subfolders (or that could not be read). The drive's root comes first as
// "C:\". Names are shown as DOS shows them (upper case) or, when asked, as
// the host spells them. Never listed: the host's kernel folders /proc,
// /sys and /dev (and links into them), and folders whose DOS path would
// not fit 79 characters (a record could not hold it); hidden (dot) folders
// are listed.
//
// Keys:
// - Up, Down, PgUp, PgDn, Home, End, Ctrl-PgUp, Ctrl-PgDn move;
// - Right or "+" opens the highlighted folder (reading it the first time);
//   on an open folder Right moves to its first subfolder;
// - Left or "-" closes an open folder, and on a closed one moves to its
//   parent;
// - a letter moves to the next shown folder that begins with it (going
//   round);
// - Enter ends with kDone (HighlightedPath() is the choice), Esc with
//   kEscape (the editor then empties its path), a program command with
//   kCommand; F1 calls the help hook with the tree's help topic.
// A folder that cannot be read is reported through the error hook with the
// DOS error code and a text naming the folder and the reason; it then
// shows as having no subfolders, and the tree stays usable.
//
// Usage (the editor's destination path):
//   DirectoryTreeOptions options;
//   options.drive = 'C';
//   options.highlight = platform::CurrentDosDirectory();  // "C:\SRV\BBS"
//   options.interior = {6, 25, 19, 49};
//   options.style = colourSet;
//   options.colours = ListColours::FromStyle(colourSet);
//   DirectoryTree tree(options);
//   tree.Open();
//   ListResult result = tree.Process();
//   destPath = result.end == ListEnd::kDone ? tree.HighlightedPath() : "";
//   tree.Close();
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"
#include "ui/list_view.h"
#include "ui/toolkit_errors.h"

namespace kaliven::ui {

struct DirectoryTreeOptions {
  char drive = 'C';
  // The folder to open on, a DOS path ("C:\SRV\BBS\DISPLAY"): every folder
  // on the way is opened and it is highlighted. Empty, on another drive or
  // not there: as far as it leads, at least the root.
  std::string highlight;
  platform::ScreenArea interior;
  platform::WindowStyle style;
  ListColours colours;
  std::vector<platform::WindowHeader> headers;
  bool upperCase = true;  // names as DOS shows them; false: as on the host
  int helpTopic = 0;
};

class DirectoryTree : public ListComponent {
 public:
  explicit DirectoryTree(DirectoryTreeOptions options);

  // Reads the root and the folders on the way to options.highlight, opens
  // the window and draws the tree. Returns 0 or kErrorWindowOutsideScreen
  // (nothing shown, no notice). Folders that cannot be read are no failure.
  int Open();
  // Process, Hide, Show, Close and commands(): see ListComponent.

  // The highlighted folder's DOS path: "C:\SRV\BBS\DISPLAY", the root "C:\".
  std::string HighlightedPath() const;
  // Folders shown now (the open part of the tree).
  int ShownCount() const { return static_cast<int>(shown_.size()); }

  // Receives the notices about folders that cannot be read; without one the
  // toolkit's message box shows them.
  void SetErrorHook(ErrorHook hook) { errorHook_ = std::move(hook); }

 private:
  enum class ReadState { kNotRead, kRead, kUnreadable };
  struct Folder {
    std::string dosName;  // "" for the root
    std::string shownName;
    int parent = -1;
    int depth = 0;
    ReadState state = ReadState::kNotRead;
    bool open = false;
    std::vector<int> children;
  };

  std::string PathOf(int folder) const;
  // Reads folder's subfolders the first time; false when it cannot be read
  // (reported at once, or held until Open has drawn the tree).
  bool ReadChildren(int folder);
  void OpenFolder(int folder);
  void CloseFolder(int folder);
  // The shown folders again, after a folder opened or closed, with the
  // highlight on folder highlighted.
  void Rebuild(int highlighted);
  void AddShown(int folder);
  int Highlighted() const;
  std::optional<ListResult> HandleKey(const KeyCommand& key) override;
  void Draw() const override;
  std::string Line(int folder) const;

  DirectoryTreeOptions options_;
  std::vector<Folder> folders_;
  std::vector<int> shown_;  // folder numbers in display order
  ErrorHook errorHook_;
  // Notices found while opening, given once the tree is on the screen.
  bool holdNotices_ = false;
  std::vector<std::pair<int, std::string>> heldNotices_;
};

}  // namespace kaliven::ui
