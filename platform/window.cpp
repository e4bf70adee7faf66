/*
 * Lays windows over the shared text screen and takes them off again. Open copies the cells and
 * console settings it is about to change, draws shadow, frame and interior, and puts the window on
 * a stack; Close undoes this from the saved copies. Each copy holds the screen as it was when its
 * window opened, including parts of windows below, so windows have to come off in reverse order.
 * SavedScreenArea uses the same copying helpers but stays outside the stack, so its user must keep
 * the order.
 */
#include "platform/window.h"

#include <algorithm>

namespace kaliven::platform {

namespace {

// Open windows, bottom first. The console belongs to the last one.
std::vector<Window*>& OpenWindows() {
  // The pointers do not own their windows. Open adds them and Close removes them, and since the
  // destructor calls Close, no destroyed window stays in the list.
  static std::vector<Window*> windows;
  return windows;
}

// An area wholly off the screen comes out with its edges crossed, which IsEmpty detects: with 25
// rows, {30, 1, 31, 5} becomes {30, 1, 25, 5}.
ScreenArea ClipToScreen(const ScreenArea& area) {
  return {std::max(area.top, 1), std::max(area.left, 1), std::min(area.bottom, TextScreen::kRows),
          std::min(area.right, TextScreen::kColumns)};
}

bool IsEmpty(const ScreenArea& area) { return area.top > area.bottom || area.left > area.right; }

// Cells are stored row by row from the top left; PutCells relies on the same order and on being
// given the same area.
std::vector<Cell> CopyCells(const ScreenArea& area) {
  std::vector<Cell> cells;
  if (IsEmpty(area)) return cells;
  cells.reserve(static_cast<size_t>(area.Width() * area.Height()));
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int column = area.left; column <= area.right; ++column) cells.push_back(Screen().At(row, column));
  }
  return cells;
}

void PutCells(const ScreenArea& area, const std::vector<Cell>& cells) {
  size_t index = 0;
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int column = area.left; column <= area.right; ++column) {
      if (index < cells.size()) Screen().At(row, column) = cells[index++];
    }
  }
}

}  // namespace

// --- Windows -----------------------------------------------------------------

Window::Window(const ScreenArea& interior, const WindowStyle& style, std::vector<WindowHeader> headers)
    : interior_(interior), style_(style), headers_(std::move(headers)) {}

Window::~Window() { Close(); }

// Not clipped, because Open compares it with its clipped form to find a frame that would leave the
// screen.
ScreenArea Window::FrameArea() const {
  if (!style_.framed) return interior_;
  return {interior_.top - 1, interior_.left - 1, interior_.bottom + 1, interior_.right + 1};
}

// This is the whole rectangle around frame and shadow, including corner cells that neither of them
// touches. It depends just on the interior and the style, so Close computes the same area that
// Open saved.
ScreenArea Window::ShadowArea() const {
  ScreenArea frame = FrameArea();
  if (style_.shadow) {
    frame.bottom += 1;
    frame.right += 2;
  }
  return ClipToScreen(frame);
}

bool Window::Open() {
  ScreenArea frame = FrameArea();
  // The frame must fit completely, while the shadow may be cut off at the edges.
  if (open_ || IsEmpty(interior_) || ClipToScreen(frame) != frame) return false;

  // All of this must be saved before the first cell or setting changes, or Close would put back
  // the window's own picture.
  savedConsoleArea_ = ConsoleArea();
  savedCursorRow_ = Screen().cursorRow;
  savedCursorColumn_ = Screen().cursorColumn;
  savedTextAttr_ = TextAttribute();
  savedFillCharacter_ = FillCharacter();
  beneath_ = CopyCells(ShadowArea());

  if (style_.shadow) {
    // The frame's outline one row down and two columns right: a strip two
    // columns wide at the right and one row high below; the cells keep their
    // characters and take the shadow attribute.
    for (int row = frame.top + 1; row <= frame.bottom + 1; ++row) {
      for (int column = frame.right + 1; column <= frame.right + 2; ++column) {
        if (row <= TextScreen::kRows && column <= TextScreen::kColumns) Screen().At(row, column).attr = style_.shadowAttr;
      }
    }
    // Starts two columns in, as the shadow is shifted; the corner below and to the right was
    // already done by the loop above.
    for (int column = frame.left + 2; column <= frame.right; ++column) {
      if (frame.bottom + 1 <= TextScreen::kRows) Screen().At(frame.bottom + 1, column).attr = style_.shadowAttr;
    }
  }
  open_ = true;
  // The window must be on the stack before Clear runs, since Clear places the cursor just for the
  // topmost window.
  OpenWindows().push_back(this);
  DrawFrame();
  SetConsoleArea(interior_);
  SetTextAttribute(style_.textAttr);
  SetFillCharacter(style_.fillCharacter);
  Clear();
  return true;
}

void Window::Close() {
  // Makes a second call harmless, such as the destructor's after an explicit Close.
  if (!open_) return;
  auto& windows = OpenWindows();
  // Windows above this one go first, so each puts back what it covered.
  while (!windows.empty() && windows.back() != this) windows.back()->Close();
  if (!windows.empty()) windows.pop_back();
  PutCells(ShadowArea(), beneath_);
  beneath_.clear();
  SetConsoleArea(savedConsoleArea_);
  Screen().cursorRow = savedCursorRow_;
  Screen().cursorColumn = savedCursorColumn_;
  SetTextAttribute(savedTextAttr_);
  SetFillCharacter(savedFillCharacter_);
  open_ = false;
}

void Window::DrawFrame() {
  if (!style_.framed) return;
  const ScreenArea frame = FrameArea();
  const FrameCharacters& f = style_.frame;
  const uint8_t attr = style_.frameAttr;
  TextScreen& screen = Screen();
  screen.Put(frame.top, frame.left, f.topLeft, attr);
  screen.Put(frame.top, frame.right, f.topRight, attr);
  screen.Put(frame.bottom, frame.left, f.bottomLeft, attr);
  screen.Put(frame.bottom, frame.right, f.bottomRight, attr);
  for (int column = frame.left + 1; column < frame.right; ++column) {
    screen.Put(frame.top, column, f.top, attr);
    screen.Put(frame.bottom, column, f.bottom, attr);
  }
  for (int row = frame.top + 1; row < frame.bottom; ++row) {
    screen.Put(row, frame.left, f.left, attr);
    screen.Put(row, frame.right, f.right, attr);
  }
  // A frame from column 9 to 71 is 63 wide and leaves 61 for headers. They are written after the
  // border, so they replace its characters.
  const int inner = frame.Width() - 2;  // the line between the corners
  for (const WindowHeader& header : headers_) {
    std::string_view text = header.text;
    if (static_cast<int>(text.size()) > inner) text = text.substr(0, static_cast<size_t>(inner));
    const int length = static_cast<int>(text.size());
    int column = frame.left + 1;
    switch (header.place) {
      case HeaderPlace::kTopLeft:
      case HeaderPlace::kBottomLeft:
        break;
      case HeaderPlace::kTopCentre:
      case HeaderPlace::kBottomCentre:
        // An odd remainder puts the extra column on the right: 61 columns and 6 characters give 27
        // before the text and 28 after it.
        column += (inner - length) / 2;
        break;
      case HeaderPlace::kTopRight:
      case HeaderPlace::kBottomRight:
        column += inner - length;
        break;
    }
    const bool top = header.place == HeaderPlace::kTopLeft || header.place == HeaderPlace::kTopCentre ||
                     header.place == HeaderPlace::kTopRight;
    screen.PutText(top ? frame.top : frame.bottom, column, text, header.attr.value_or(style_.headerAttr));
  }
}

void Window::Clear() {
  Screen().FillArea(interior_, style_.fillCharacter, style_.textAttr);
  // When another window is on top, the cursor belongs to that one and must not move.
  if (CurrentWindow() == this) {
    Screen().cursorRow = interior_.top;
    Screen().cursorColumn = interior_.left;
  }
}

Window* CurrentWindow() {
  auto& windows = OpenWindows();
  return windows.empty() ? nullptr : windows.back();
}

// --- Saved screen areas ------------------------------------------------------

std::optional<SavedScreenArea> SavedScreenArea::Save(const ScreenArea& area) {
  // The clipped area is the one kept, so Restore writes inside the screen and matches the cells
  // copied.
  ScreenArea clipped = ClipToScreen(area);
  if (IsEmpty(clipped)) return std::nullopt;
  return SavedScreenArea(clipped, CopyCells(clipped));
}

void SavedScreenArea::Restore() const { PutCells(area_, cells_); }

}  // namespace kaliven::platform
