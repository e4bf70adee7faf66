/*
 * Applies keys to a fixed-length buffer and a cursor, asking the field type which characters fit
 * and which positions are separators. Construction settles the length, and each edit keeps it: a
 * shift that drops or gains a character at the end is balanced by a blank. Moving, typing and
 * erasing find their target through the editable-position searches, which is how the cursor passes
 * over separators. The scroll offset is brought up to date with the cursor only when FirstShown is
 * called.
 */
#include "ui/field_editor.h"

#include <algorithm>
#include <utility>

namespace kaliven::ui {

FieldEditor::FieldEditor(const FieldType& type, std::string content) : type_(type), content_(std::move(content)) {
  if (static_cast<int>(content_.size()) < type_.PictureLength()) {
    content_.resize(static_cast<size_t>(type_.PictureLength()), ' ');
  }
  Home();
}

bool FieldEditor::IsEditable(int position) const {
  return position >= 0 && position < capacity() && !type_.IsSeparator(position);
}

int FieldEditor::NextEditable(int position) const {
  int next = position + 1;
  while (next < capacity() && !IsEditable(next)) ++next;
  return next;
}

int FieldEditor::PreviousEditable(int position) const {
  int previous = position - 1;
  while (previous >= 0 && !IsEditable(previous)) --previous;
  return previous;
}

int FieldEditor::LastEditable() const { return PreviousEditable(capacity()); }

void FieldEditor::Home() {
  // NextEditable(0) starts looking at 1, so position 0 needs its own test.
  cursor_ = IsEditable(0) ? 0 : NextEditable(0);
  if (cursor_ >= capacity()) cursor_ = 0;  // a picture of separators only: nothing to edit
}

void FieldEditor::End() {
  if (!type_.CharactersShift()) {
    cursor_ = std::max(LastEditable(), 0);
    return;
  }
  const size_t last = content_.find_last_not_of(' ');
  const int after = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  // "ABCDE" in 8 positions gives 5; a full buffer gives 8, which is no position, and comes back to
  // 7.
  cursor_ = std::min(after, capacity() - 1);
}

bool FieldEditor::Left() {
  const int previous = PreviousEditable(cursor_);
  if (previous < 0) return false;
  cursor_ = previous;
  return true;
}

bool FieldEditor::Right() {
  const int next = NextEditable(cursor_);
  if (next >= capacity()) return false;
  cursor_ = next;
  return true;
}

FieldEditor::Typed FieldEditor::Type(uint8_t ch, bool insert) {
  std::optional<uint8_t> accepted = type_.Accept(cursor_, ch);
  if (!accepted || !IsEditable(cursor_)) return Typed::kRefused;
  const size_t at = static_cast<size_t>(cursor_);
  if (insert && type_.CharactersShift()) {
    // Room only if the last position is free; what it held moves nowhere.
    if (content_.back() != ' ') return Typed::kRefused;
    content_.pop_back();
    content_.insert(at, 1, static_cast<char>(*accepted));
  } else {
    content_[at] = static_cast<char>(*accepted);
  }
  // Tested before moving: from the last editable position NextEditable returns the capacity, which
  // would put the cursor outside the buffer.
  if (cursor_ == LastEditable()) return Typed::kFilled;
  cursor_ = NextEditable(cursor_);
  return Typed::kTyped;
}

void FieldEditor::EraseAt(int position) {
  const size_t at = static_cast<size_t>(position);
  if (type_.CharactersShift()) {
    content_.erase(at, 1);
    content_.push_back(' ');
  } else {
    content_[at] = ' ';
  }
}

FieldEditor::Erased FieldEditor::Backspace() {
  const int previous = PreviousEditable(cursor_);
  // The edge is tested before CanBlank, so a one-position field that can never be blank reports
  // kNothing here.
  if (previous < 0) return Erased::kNothing;
  if (!type_.CanBlank()) return Erased::kRefused;
  cursor_ = previous;
  EraseAt(cursor_);
  return Erased::kErased;
}

FieldEditor::Erased FieldEditor::Delete() {
  if (!type_.CanBlank() || !IsEditable(cursor_)) return Erased::kRefused;
  EraseAt(cursor_);
  return Erased::kErased;
}

int FieldEditor::FirstShown(int width) {
  width = std::max(width, 1);
  if (cursor_ < firstShown_) firstShown_ = cursor_;
  // Cursor 30 in a width of 30 with offset 0 gives 30 - 30 + 1 = 1, the smallest move that shows
  // it.
  if (cursor_ >= firstShown_ + width) firstShown_ = cursor_ - width + 1;
  // Keeps the window from running past the content after a call with a larger width.
  firstShown_ = std::clamp(firstShown_, 0, std::max(capacity() - width, 0));
  return firstShown_;
}

}  // namespace kaliven::ui
