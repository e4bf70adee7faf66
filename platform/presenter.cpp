#include "platform/presenter.h"

#include <algorithm>

#include "platform/cp437.h"

namespace kaliven::platform {

namespace {

// PC colour numbers (blue 1, green 2, cyan 3, red 4 ...) to ANSI colour
// numbers (red 1, green 2, yellow 3, blue 4 ...).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

Presenter::Presenter(PresenterOptions options) : options_(options) {}

void Presenter::Invalidate() { valid_ = false; }

void Presenter::SetTerminalSize(int rows, int columns) {
  if (rows == options_.terminalRows && columns == options_.terminalColumns) return;
  options_.terminalRows = rows;
  options_.terminalColumns = columns;
  valid_ = false;
}

std::string Presenter::AttributeSequence(uint8_t attr) const {
  const int foreground = attr & 0x07;
  const int background = (attr >> 4) & 0x07;
  const bool bright = (attr & 0x08) != 0;
  const bool blink = (attr & 0x80) != 0;
  std::string sgr = "\x1b[0";
  if (options_.monochrome) {
    // What a monochrome display makes of the attribute.
    if (foreground == 0 && background == 7) {
      sgr += ";7";
    } else if (foreground == 0 && background == 0) {
      sgr += bright ? ";2" : ";8";  // dark grey shows dim; black on black not at all
    } else {
      if (foreground == 1 && background == 0) sgr += ";4";
      if (bright) sgr += ";1";
    }
  } else {
    sgr += ';';
    sgr += std::to_string((bright ? 90 : 30) + kAnsiColour[foreground]);
    sgr += ';';
    sgr += std::to_string(40 + kAnsiColour[background]);
  }
  if (blink) sgr += ";5";
  sgr += 'm';
  return sgr;
}

std::string Presenter::Update(const TextScreen& screen) {
  std::string out;
  const int rows = std::min(TextScreen::kRows, options_.terminalRows);
  const int columns = std::min(TextScreen::kColumns, options_.terminalColumns);
  const bool full = !valid_;
  if (full) {
    // Start from a known terminal: default attributes, cleared.
    out += "\x1b[0m\x1b[H\x1b[2J";
    sentAttr_ = -1;
    sentCursorVisible_ = -1;
  }

  // Changed cells, in runs along each row.
  int atRow = -1;
  int atColumn = -1;  // where the terminal's cursor stands, -1 unknown
  bool cursorHidden = false;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (!full && cell == sent_.At(row, column)) continue;
      if (!cursorHidden) {
        if (sentCursorVisible_ != 0) out += "\x1b[?25l";  // no cursor flickering over the update
        cursorHidden = true;
      }
      if (row != atRow || column != atColumn) AppendCursorMove(out, row, column);
      if (cell.attr != sentAttr_) {
        out += AttributeSequence(cell.attr);
        sentAttr_ = cell.attr;
      }
      if (options_.utf8) {
        AppendUtf8(out, Cp437ToUnicode(cell.ch));
      } else {
        const bool control = cell.ch < 0x20 || cell.ch == 0x7F;
        out.push_back(control ? ' ' : static_cast<char>(cell.ch));
      }
      sent_.At(row, column) = cell;
      atRow = row;
      // After the last column the terminal waits to wrap: move explicitly.
      atColumn = column < options_.terminalColumns ? column + 1 : -1;
    }
  }
  valid_ = true;

  // The cursor: placed and shown as the screen has it.
  const bool moved = screen.cursorRow != sent_.cursorRow || screen.cursorColumn != sent_.cursorColumn;
  if (cursorHidden || moved || full) {
    AppendCursorMove(out, std::clamp(screen.cursorRow, 1, std::max(rows, 1)),
                     std::clamp(screen.cursorColumn, 1, std::max(columns, 1)));
  }
  const int wantVisible = screen.cursorVisible ? 1 : 0;
  const int shownNow = cursorHidden ? 0 : sentCursorVisible_;
  if (shownNow != wantVisible) out += wantVisible != 0 ? "\x1b[?25h" : "\x1b[?25l";
  sentCursorVisible_ = wantVisible;
  sent_.cursorRow = screen.cursorRow;
  sent_.cursorColumn = screen.cursorColumn;
  sent_.cursorVisible = screen.cursorVisible;
  return out;
}

}  // namespace kaliven::platform
