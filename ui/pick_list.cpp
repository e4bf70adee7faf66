/*
 * Lays items out in a grid of equal cells and keeps one mark for each item. The cursor, marked_
 * and items_ share an index from 0, while the public methods number items from 1. HandleKey
 * changes only the highlight or a mark and does not draw; the loop in ListComponent::Process calls
 * Draw before it reads the next key.
 */
#include "ui/pick_list.h"

#include <algorithm>

namespace kaliven::ui {

namespace {

int CellWidth(const PickListOptions& options) {
  // At least 1, because the constructor divides by the cell width. As a cell is never wider than
  // the interior, there is at least one column: 61 / 14 gives 4.
  const int interiorWidth = std::max(options.interior.Width(), 1);
  if (options.itemWidth <= 0) return interiorWidth;
  return std::min(options.itemWidth, interiorWidth);
}

}  // namespace

// The base class reads options before options_ takes it over by move. marked_ and cellWidth_
// depend on items_ and options_, so those members must stay declared before them.
PickList::PickList(std::vector<std::string> items, PickListOptions options)
    : ListComponent(options.interior, options.style, options.headers,
                    std::max(options.interior.Width(), 1) / CellWidth(options), options.helpTopic),
      items_(std::move(items)),
      marked_(items_.size(), false),
      options_(std::move(options)),
      cellWidth_(CellWidth(options_)) {
  cursor_.SetCount(ItemCount());
}

int PickList::Open() {
  if (window_.IsShown()) return 0;
  if (int error = window_.Open(); error != 0) return error;
  Draw();
  return 0;
}

bool PickList::IsMarked(int item) const {
  // The range test comes first, so 0, which HighlightedItem returns for an empty list, reads as
  // unmarked.
  return item >= 1 && item <= ItemCount() && marked_[static_cast<size_t>(item - 1)];
}

std::vector<int> PickList::MarkedItems() const {
  std::vector<int> marked;
  for (int i = 0; i < ItemCount(); ++i) {
    if (marked_[static_cast<size_t>(i)]) marked.push_back(i + 1);
  }
  return marked;
}

void PickList::Draw() const {
  if (!window_.IsShown()) return;
  // As wide as the prefix, so an item's text does not shift when its mark comes or goes.
  const std::string blanks(options_.markPrefix.size(), ' ');
  for (int row = 0; row < cursor_.rows(); ++row) {
    // The blank strip right of the last column belongs to no cell.
    window_.PutText(row, cursor_.columns() * cellWidth_, options_.interior.Width(), {}, options_.colours.item);
    for (int column = 0; column < cursor_.columns(); ++column) {
      const int index = cursor_.ItemAt(row, column);
      std::string text;
      uint8_t attr = options_.colours.item;
      if (index >= 0) {
        text =
            (marked_[static_cast<size_t>(index)] ? options_.markPrefix : blanks) + items_[static_cast<size_t>(index)];
        if (index == cursor_.current()) attr = options_.colours.highlight;
      }
      window_.PutText(row, column * cellWidth_, cellWidth_, text, attr);
    }
  }
}

std::optional<ListResult> PickList::HandleKey(const KeyCommand& key) {
  switch (key.command) {
    case kCmdEnter:
      return ListResult{ListEnd::kDone, kCmdEnter};
    case kCmdMark:
      if (options_.marking && cursor_.current() >= 0) {
        const auto index = static_cast<size_t>(cursor_.current());
        marked_[index] = !marked_[index];
      }
      break;
    case kCmdCharacter:
      // The search reads the bare items, so a mark prefix on the screen does not affect it.
      MoveToLetter(key.Character(), [this](int index) { return std::string_view(items_[static_cast<size_t>(index)]); });
      break;
    default:
      cursor_.Move(key.command);
      break;
  }
  return std::nullopt;
}

}  // namespace kaliven::ui
