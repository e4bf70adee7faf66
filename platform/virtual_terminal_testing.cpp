/*
 * Turns a byte stream back into the picture a terminal would show. Feed cuts the stream into
 * escape sequences, carriage returns, line feeds and glyphs; glyphs go to Print, sequences to
 * ControlSequence, which hands attributes on to Sgr. These methods meet in the cursor, the pending
 * wrap and the attribute state, so the bytes must be fed in the order they were sent, though they
 * may be split anywhere. Escapes and control bytes the model does not expect throw, which makes a
 * test fail instead of passing on a wrong picture.
 */
#include "platform/virtual_terminal_testing.h"

#include <algorithm>
#include <stdexcept>

#include "platform/cp437.h"

namespace kaliven::platform::testing {

VirtualTerminal::VirtualTerminal(int rows, int columns, bool utf8)
    : rows_(rows), columns_(columns), utf8_(utf8), cells_(static_cast<size_t>(rows * columns)) {}

const TerminalCell& VirtualTerminal::At(int row, int column) const {
  return cells_.at(static_cast<size_t>((row - 1) * columns_ + (column - 1)));
}

// Keypad mode, a pending wrap, the attributes in force and unfinished input do not count, so two
// streams that differ just in these still compare equal.
bool VirtualTerminal::SameAs(const VirtualTerminal& other) const {
  return cells_ == other.cells_ && row_ == other.row_ && column_ == other.column_ &&
         cursorVisible_ == other.cursorVisible_;
}

std::string VirtualTerminal::RowUtf8(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) AppendUtf8(text, At(row, column).glyph);
  return text;
}

void VirtualTerminal::Print(char32_t glyph) {
  // The wrap is deferred: a glyph in the last column leaves the cursor there, and the next glyph
  // makes the move. So the bottom right cell can be filled without scrolling the screen.
  if (pendingWrap_) {
    pendingWrap_ = false;
    column_ = 1;
    if (row_ < rows_) {
      ++row_;
    } else {
      // Scrolling drops the first row, and resize appends a blank one at the bottom; the cursor
      // stays on the last row.
      cells_.erase(cells_.begin(), cells_.begin() + columns_);
      cells_.resize(static_cast<size_t>(rows_ * columns_));
    }
  }
  // The sorted values become text such as "1;33;44;", so cells compare equal whatever order the
  // attributes were set in.
  std::string sgr;
  for (int value : sgrState_) sgr += std::to_string(value) + ";";
  cells_[static_cast<size_t>((row_ - 1) * columns_ + (column_ - 1))] = TerminalCell{glyph, sgr};
  if (column_ < columns_) {
    ++column_;
  } else {
    pendingWrap_ = true;
  }
}

void VirtualTerminal::Sgr(std::string_view parameters) {
  // Starting with one 0 makes empty parameters a reset, and an empty field between semicolons
  // counts as 0 too.
  std::vector<int> values{0};
  for (char c : parameters) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      values.back() = values.back() * 10 + (c - '0');
    }
  }
  for (int value : values) {
    if (value == 0) {
      sgrState_.clear();
      continue;
    }
    // One value per kind: a new colour replaces the old one.
    auto sameKind = [value](int old) {
      // Normal and bright foregrounds share kind 30, so 31 followed by 94 leaves just 94. A value
      // outside the colour ranges is its own kind and is kept once.
      auto kind = [](int v) { return (v >= 30 && v <= 37) || (v >= 90 && v <= 97) ? 30 : (v >= 40 && v <= 47) ? 40 : v; };
      return kind(old) == kind(value);
    };
    sgrState_.erase(std::remove_if(sgrState_.begin(), sgrState_.end(), sameKind), sgrState_.end());
    sgrState_.push_back(value);
  }
  std::sort(sgrState_.begin(), sgrState_.end());
}

void VirtualTerminal::ControlSequence(std::string_view parameters, char final) {
  if (!parameters.empty() && parameters[0] == '?') {
    if (parameters == "?25" && final == 'h') cursorVisible_ = true;
    if (parameters == "?25" && final == 'l') cursorVisible_ = false;
    return;  // mouse modes, alternate screen: nothing to show
  }
  switch (final) {
    case 'H': {
      int row = 0;
      int column = 0;
      // Missing numbers mean 1: no parameters give row 1, column 1, and "5" gives row 5, column 1.
      size_t semicolon = parameters.find(';');
      std::string first(parameters.substr(0, semicolon));
      std::string second = semicolon == std::string_view::npos ? "" : std::string(parameters.substr(semicolon + 1));
      row = first.empty() ? 1 : std::stoi(first);
      column = second.empty() ? 1 : std::stoi(second);
      row_ = std::clamp(row, 1, rows_);
      column_ = std::clamp(column, 1, columns_);
      pendingWrap_ = false;
      break;
    }
    case 'J':
      if (parameters == "2") std::fill(cells_.begin(), cells_.end(), TerminalCell{});
      break;
    case 'm':
      Sgr(parameters);
      break;
    default:
      throw std::runtime_error("virtual terminal: unexpected sequence final " + std::string(1, final));
  }
}

void VirtualTerminal::Feed(std::string_view bytes) {
  // A sequence or character cut off at the end of the previous call is completed by the new bytes
  // and parsed again from its start.
  std::string input = pending_ + std::string(bytes);
  pending_.clear();
  size_t i = 0;
  while (i < input.size()) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (byte == 0x1B) {
      if (i + 1 >= input.size()) {
        pending_ = input.substr(i);
        return;
      }
      if (input[i + 1] == '=' || input[i + 1] == '>') {
        applicationKeypad_ = input[i + 1] == '=';
        i += 2;
        continue;
      }
      if (input[i + 1] != '[') throw std::runtime_error("virtual terminal: unexpected escape");
      size_t end = i + 2;
      while (end < input.size() && !(input[end] >= 0x40 && input[end] <= 0x7E)) ++end;
      if (end >= input.size()) {
        pending_ = input.substr(i);
        return;
      }
      ControlSequence(std::string_view(input).substr(i + 2, end - i - 2), input[end]);
      i = end + 1;
      continue;
    }
    if (byte == '\r') {
      column_ = 1;
      pendingWrap_ = false;
      ++i;
      continue;
    }
    // A line feed keeps the column; on the last row the cursor stays where it is.
    if (byte == '\n') {
      if (row_ < rows_) ++row_;
      pendingWrap_ = false;
      ++i;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) throw std::runtime_error("virtual terminal: control byte sent");
    if (!utf8_ || byte < 0x80) {
      Print(utf8_ ? byte : Cp437ToUnicode(byte));
      ++i;
      continue;
    }
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    if (i + length > input.size()) {
      pending_ = input.substr(i);
      return;
    }
    // The lead byte gives its low bits, each following byte six more: E2 94 80 goes 0x2, 0x94,
    // 0x2500.
    char32_t codePoint = byte & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < length; ++k) codePoint = (codePoint << 6) | (static_cast<unsigned char>(input[i + k]) & 0x3F);
    Print(codePoint);
    i += length;
  }
}

}  // namespace kaliven::platform::testing
