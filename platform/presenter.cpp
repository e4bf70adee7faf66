#include "platform/presenter.h"

#include <algorithm>
#include <vector>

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

// A cell that shows nothing: a blank glyph on a black background.
bool ShowsNothing(const Cell& cell) {
  const bool blankGlyph = cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF;
  return blankGlyph && (cell.attr & 0x70) == 0;
}

// Words of text in lines of at most width characters (a longer word is cut).
std::vector<std::string> WordWrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (static_cast<int>(word.size()) > width) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.push_back(word.substr(0, static_cast<size_t>(width)));
      word.erase(0, static_cast<size_t>(width));
    }
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

Presenter::Presenter(PresenterOptions options) : options_(options) {}

void Presenter::Invalidate() {
  valid_ = false;
  messageShown_ = false;
}

void Presenter::SetTerminalSize(int rows, int columns) {
  if (rows == options_.terminalRows && columns == options_.terminalColumns) return;
  options_.terminalRows = rows;
  options_.terminalColumns = columns;
  Invalidate();
}

bool Presenter::TerminalTooSmall() const {
  return options_.terminalRows < TextScreen::kRows || options_.terminalColumns < TextScreen::kColumns;
}

void Presenter::SetNumericKeypad(bool numeric) { keypadWanted_ = numeric ? 1 : 0; }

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

// The terminal cleared and the message written from its top left, in the
// default attributes, without a cursor; what the cells showed is forgotten.
std::string Presenter::TooSmallMessage() {
  const int rows = std::max(options_.terminalRows, 1);
  const int columns = std::max(options_.terminalColumns, 1);
  const std::string text = "KALIVEN needs a terminal of at least 80 x 25; this one is " + std::to_string(columns) +
                           " x " + std::to_string(rows) + ".";
  std::string out = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
  const std::vector<std::string> lines = WordWrap(text, columns);
  int row = 0;
  for (const std::string& line : lines) {
    if (row == rows) break;
    ++row;
    AppendCursorMove(out, row, 1);
    out += line;
  }
  sentAttr_ = 0x07;
  sentCursorVisible_ = 0;
  placedRow_ = -1;
  placedColumn_ = -1;
  lowestRowInUse_ = row;
  messageShown_ = true;
  valid_ = false;
  return out;
}

void Presenter::AppendGlyph(std::string& out, uint8_t ch) const {
  if (options_.utf8) {
    AppendUtf8(out, Cp437ToUnicode(ch));
  } else {
    const bool control = ch < 0x20 || ch == 0x7F;
    out.push_back(control ? ' ' : static_cast<char>(ch));
  }
}

// Brings the terminal's cursor to row, column. A few unchanged cells ahead
// of the cursor on its row are sent again instead where that is shorter
// than a cursor move (words of a line separated by blanks that were there
// already), as long as they are in the attribute in force.
void Presenter::MoveTo(std::string& out, int row, int column, int atRow, int atColumn) const {
  std::string move;
  AppendCursorMove(move, row, column);
  if (row == atRow && atColumn > 0 && column > atColumn) {
    std::string gap;
    bool cheaper = true;
    for (int between = atColumn; between < column && cheaper; ++between) {
      const Cell& cell = sent_.At(row, between);
      cheaper = cell.attr == sentAttr_;
      AppendGlyph(gap, cell.ch);
      cheaper = cheaper && gap.size() < move.size();
    }
    if (cheaper) {
      out += gap;
      return;
    }
  }
  out += move;
}

void Presenter::FindLowestRowInUse(int rows, int columns) {
  for (int row = rows; row >= 1; --row) {
    for (int column = 1; column <= columns; ++column) {
      if (!ShowsNothing(sent_.At(row, column))) {
        lowestRowInUse_ = row;
        return;
      }
    }
  }
  lowestRowInUse_ = 0;
}

std::string Presenter::Update(const TextScreen& screen) {
  std::string out;
  if (keypadWanted_ >= 0 && keypadWanted_ != keypadSent_) {
    out += keypadWanted_ != 0 ? "\x1b>" : "\x1b=";
    keypadSent_ = keypadWanted_;
  }
  if (TerminalTooSmall()) {
    if (!messageShown_) out += TooSmallMessage();
    return out;
  }
  messageShown_ = false;
  const int rows = TextScreen::kRows;
  const int columns = TextScreen::kColumns;
  const bool full = !valid_;
  // Where the terminal's cursor stands, -1 unknown.
  int atRow = placedRow_;
  int atColumn = placedColumn_;
  if (full) {
    // Start from a known terminal: default attributes, cleared.
    out += "\x1b[0m\x1b[H\x1b[2J";
    sentAttr_ = -1;
    sentCursorVisible_ = -1;
    atRow = 1;
    atColumn = 1;
  }

  // Changed cells, in runs along each row.
  bool cursorHidden = false;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = screen.At(row, column);
      if (!full && cell == sent_.At(row, column)) continue;
      if (!cursorHidden) {
        if (sentCursorVisible_ != 0) out += "\x1b[?25l";  // no cursor flickering over the update
        cursorHidden = true;
      }
      if (row != atRow || column != atColumn) MoveTo(out, row, column, atRow, atColumn);
      if (cell.attr != sentAttr_) {
        out += AttributeSequence(cell.attr);
        sentAttr_ = cell.attr;
      }
      AppendGlyph(out, cell.ch);
      sent_.At(row, column) = cell;
      atRow = row;
      // After the last column the terminal waits to wrap: move explicitly.
      atColumn = column < options_.terminalColumns ? column + 1 : -1;
    }
  }
  valid_ = true;
  if (cursorHidden) FindLowestRowInUse(rows, columns);

  // The cursor: placed and shown as the screen has it.
  const int cursorRow = std::clamp(screen.cursorRow, 1, rows);
  const int cursorColumn = std::clamp(screen.cursorColumn, 1, columns);
  if (cursorRow != atRow || cursorColumn != atColumn) AppendCursorMove(out, cursorRow, cursorColumn);
  placedRow_ = cursorRow;
  placedColumn_ = cursorColumn;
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
