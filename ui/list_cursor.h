// Where the highlight of a list stands and which part of the list shows.
//
// The lists of the toolkit (pick list, directory list, directory tree) lay
// their items out row by row: item i (counted from 0) stands in row
// i / columns and column i % columns, so reading across a row and then down
// gives the items in order, and Left and Right step through them one by one.
// The window shows `rows` whole rows from TopRow() on; the view scrolls by
// rows, a page being the window's rows.
//
// Movement, by toolkit command:
// - kCmdLeft / kCmdRight: the previous / next item (across the columns, on
//   into the row above / below); nothing at the first / last item;
// - kCmdUp / kCmdDown: the item above / below in the same column; Down from
//   a row above a shorter last row goes to the last item;
// - kCmdPageUp / kCmdPageDown: one page of items back / on, the view one
//   page with it; at the ends, the first / last item;
// - kCmdHome and kCmdFirstField / kCmdEnd and kCmdLastField: the first /
//   last item.
// The highlighted item is always inside the view.
#pragma once

namespace kaliven::ui {

class ListCursor {
 public:
  // rows and columns of the view (at least 1 each).
  ListCursor(int rows, int columns);

  // The number of items; current and view are kept in range (-1 / 0 when
  // the list is empty).
  void SetCount(int count);
  int count() const { return count_; }
  int current() const { return current_; }  // -1 when empty
  int topRow() const { return topRow_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // Moves by a movement command (above); false when command is none.
  bool Move(int command);
  // Highlights index (clamped into the list) and scrolls it into view.
  void MoveTo(int index);
  // The same, with the item's row in the middle of the view where the list
  // allows (a list opened on an item deep inside it).
  void CentreOn(int index);

  // The item shown in view slot row, column (0-based), or -1.
  int ItemAt(int row, int column) const;

 private:
  int RowOf(int index) const { return index / columns_; }
  int LastTopRow() const;
  void ScrollIntoView();

  int rows_;
  int columns_;
  int count_ = 0;
  int current_ = -1;
  int topRow_ = 0;
};

}  // namespace kaliven::ui
