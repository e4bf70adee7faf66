/*
 * Movements work on item numbers, while the view works on rows, which RowOf derives from them.
 * Each change of the highlight ends in ScrollIntoView, which moves the view as little as possible
 * to include it. SetCount comes first: until it gives a positive count, movements change nothing.
 */
#include "ui/list_cursor.h"

#include <algorithm>

#include "ui/commands.h"

namespace kaliven::ui {

ListCursor::ListCursor(int rows, int columns) : rows_(std::max(rows, 1)), columns_(std::max(columns, 1)) {}

void ListCursor::SetCount(int count) {
  count_ = std::max(count, 0);
  if (count_ == 0) {
    current_ = -1;
    topRow_ = 0;
    return;
  }
  // Also lifts the -1 of an empty list to 0, so a list that gains items highlights its first one.
  current_ = std::clamp(current_, 0, count_ - 1);
  topRow_ = std::clamp(topRow_, 0, LastTopRow());
  ScrollIntoView();
}

int ListCursor::LastTopRow() const {
  if (count_ == 0) return 0;
  // Ten items in three columns end in row 3; a view of two rows then starts at row 2 at the
  // latest. A list shorter than the view gives 0.
  return std::max(RowOf(count_ - 1) - rows_ + 1, 0);
}

void ListCursor::ScrollIntoView() {
  if (current_ < 0) return;
  const int row = RowOf(current_);
  if (row < topRow_) topRow_ = row;
  if (row > topRow_ + rows_ - 1) topRow_ = row - rows_ + 1;
}

bool ListCursor::Move(int command) {
  switch (command) {
    case kCmdLeft:
    case kCmdRight:
    case kCmdUp:
    case kCmdDown:
    case kCmdPageUp:
    case kCmdPageDown:
    case kCmdHome:
    case kCmdFirstField:
    case kCmdEnd:
    case kCmdLastField:
      break;
    default:
      return false;
  }
  // Tested after the command, so a movement in an empty list still counts as handled.
  if (count_ == 0) return true;
  const int last = count_ - 1;
  const int page = rows_ * columns_;
  switch (command) {
    case kCmdLeft:
      current_ = std::max(current_ - 1, 0);
      break;
    case kCmdRight:
      current_ = std::min(current_ + 1, last);
      break;
    case kCmdUp:
      if (current_ - columns_ >= 0) current_ -= columns_;
      break;
    case kCmdDown:
      if (current_ + columns_ <= last) {
        current_ += columns_;
      } else if (RowOf(current_) < RowOf(last)) {
        // With ten items in three columns, Down from 7 would reach 10, so it lands on 9. From the
        // last row it stays put.
        current_ = last;
      }
      break;
    case kCmdPageUp:
      current_ = std::max(current_ - page, 0);
      // The view moves by itself as well; ScrollIntoView alone would shift it only as far as the
      // highlight requires.
      topRow_ = std::max(topRow_ - rows_, 0);
      break;
    case kCmdPageDown:
      current_ = std::min(current_ + page, last);
      topRow_ = std::min(topRow_ + rows_, LastTopRow());
      break;
    case kCmdHome:
    case kCmdFirstField:
      current_ = 0;
      break;
    default:  // kCmdEnd, kCmdLastField
      current_ = last;
      break;
  }
  ScrollIntoView();
  return true;
}

void ListCursor::MoveTo(int index) {
  if (count_ == 0) return;
  current_ = std::clamp(index, 0, count_ - 1);
  ScrollIntoView();
}

void ListCursor::CentreOn(int index) {
  if (count_ == 0) return;
  current_ = std::clamp(index, 0, count_ - 1);
  // Five rows put item 50 of a single column two rows down, with the view starting at 48.
  topRow_ = std::clamp(RowOf(current_) - (rows_ - 1) / 2, 0, LastTopRow());
  ScrollIntoView();
}

int ListCursor::ItemAt(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return -1;
  const int index = (topRow_ + row) * columns_ + column;
  return index < count_ ? index : -1;
}

}  // namespace kaliven::ui
