// The pick list: a window of items laid out in columns, a highlight bar,
// marks, and the letter search.
//
// Items (code page 437 texts) are numbered from 1 in the order given and
// laid out row by row in cells of itemWidth columns, as many cells across
// as the interior holds (list_cursor.h tells how the keys move). A cell
// shows the mark prefix (or as many blanks) and then the item, cut to the
// cell. Keys:
// - arrows, Home, End, PgUp, PgDn, Ctrl-PgUp, Ctrl-PgDn move the highlight;
// - a letter moves to the next item that begins with it (without case,
//   going round past the end);
// - Space marks the highlighted item or takes its mark away (when marking
//   is on); several items may be marked;
// - F1 calls the help hook with the list's help topic;
// - Enter ends with kDone, Esc with kEscape, a program command with
//   kCommand; the list stays open and usable after each of them.
// The marks hold however processing ended: the editor applies them after
// Enter and after Esc alike.
//
// Usage (the editor's removal list):
//   PickListOptions options;
//   options.interior = {6, 10, 21, 70};
//   options.style = colourSet;                 // the shared window style
//   options.colours = ListColours::FromStyle(colourSet);
//   options.headers = {{" SCREENS ", HeaderPlace::kTopCentre}, {" <ESC> - Exit ", HeaderPlace::kBottomCentre}};
//   options.itemWidth = 14;
//   options.markPrefix = "*";
//   PickList list(names, options);
//   if (int error = list.Open(); error != 0) { ... exit code 50 ... }
//   list.Process();
//   list.Hide();
//   for (int item : list.MarkedItems()) ...   // ascending, from 1
//   list.Close();
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"
#include "ui/list_view.h"

namespace kaliven::ui {

struct PickListOptions {
  platform::ScreenArea interior;  // screen coordinates, 1-based
  platform::WindowStyle style;
  ListColours colours;
  std::vector<platform::WindowHeader> headers;
  int itemWidth = 14;            // columns of one cell; cut to the interior's width
  bool marking = true;           // Space marks
  std::string markPrefix = "*";  // shown before a marked item
  int helpTopic = 0;             // passed to the help hook on F1
};

class PickList : public ListComponent {
 public:
  PickList(std::vector<std::string> items, PickListOptions options);

  // Opens the window and draws the list, the highlight on item 1. Returns 0
  // or a toolkit error number: kErrorWindowOutsideScreen when the window
  // does not fit the screen. Calling it on an open list does nothing.
  int Open();
  // Process, Hide, Show, Close and commands(): see ListComponent.

  int ItemCount() const { return static_cast<int>(items_.size()); }
  // The highlighted item, from 1; 0 when the list is empty.
  int HighlightedItem() const { return cursor_.current() + 1; }
  bool IsMarked(int item) const;
  // The marked items' numbers, from 1, ascending.
  std::vector<int> MarkedItems() const;

 private:
  std::optional<ListResult> HandleKey(const KeyCommand& key) override;
  void Draw() const override;

  std::vector<std::string> items_;
  std::vector<bool> marked_;
  PickListOptions options_;
  int cellWidth_;
};

}  // namespace kaliven::ui
