// What the toolkit's lists (pick list, directory list, directory tree)
// share: their colours, how processing ends, their key bindings, the letter
// search, and the window they live in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "ui/command_processor.h"
#include "ui/commands.h"
#include "ui/toolkit_errors.h"

namespace kaliven::ui {

// Attributes of a list's lines; the frame, headers and shadow come from the
// window style.
struct ListColours {
  uint8_t item = 0x1F;       // an entry without the highlight
  uint8_t highlight = 0x2F;  // the highlight bar
  // The style's text for items and its header colour for the bar: the
  // shared colour set gives white on blue with a green bar (reverse video on
  // a monochrome screen).
  static ListColours FromStyle(const platform::WindowStyle& style) { return {style.textAttr, style.headerAttr}; }
};

// How a list's processing ended.
enum class ListEnd {
  kDone,     // Enter on an item (a file, a folder of the tree)
  kEscape,   // Esc, or input that ended
  kCommand,  // a program command (>= kFirstProgramCommand); see ListResult::command
};

struct ListResult {
  ListEnd end = ListEnd::kEscape;
  int command = kCmdNone;  // the program command for kCommand, else the toolkit's
};

// The bindings every list starts from: BasicBindings() (Esc, F1, Enter,
// cursor keys, Home, End, PgUp, PgDn), Space for kCmdMark, Ctrl-PgUp and
// Ctrl-PgDn for the first and the last item.
std::vector<KeyBinding> ListBindings();

// The letter search: the first item after from, going round past the end
// and ending with from itself, whose name begins with letter (ASCII letters
// compared without case). -1 when no item begins with it.
int NextStartingWith(int count, int from, uint8_t letter, const std::function<std::string_view(int)>& nameOf);

// Reports through hook, or in the toolkit's own message box without one.
void ReportError(const ErrorHook& hook, int error, std::string_view message);

// The window of a list. Open and Show save what lies beneath (frame and
// shadow included) and hide the cursor; Hide and Close put both back. A
// hidden list keeps its state, so the program can use the screen (a
// preview) and show the list again as it was.
class ListWindow {
 public:
  ListWindow(const platform::ScreenArea& interior, const platform::WindowStyle& style,
             std::vector<platform::WindowHeader> headers);
  ~ListWindow();
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;

  // Shows the window; 0, or kErrorWindowOutsideScreen when the interior or
  // the frame does not lie on the screen.
  int Open();
  void Hide();
  // Shows a hidden window again; false when it was never opened or cannot be.
  bool Show();
  void Close();
  bool IsShown() const { return window_ && window_->IsOpen(); }
  bool WasOpened() const { return opened_; }

  // New frame headers; drawn at once when the window is shown (the lines of
  // the interior then need drawing again).
  void SetHeaders(std::vector<platform::WindowHeader> headers);

  const platform::ScreenArea& interior() const { return interior_; }
  // Writes text into the interior at row, column (0-based, relative to the
  // interior), padded with blanks or cut to width and to the interior.
  void PutText(int row, int column, int width, std::string_view text, uint8_t attr) const;

 private:
  bool OpenWindow();
  void CloseWindow();

  platform::ScreenArea interior_;
  platform::WindowStyle style_;
  std::vector<platform::WindowHeader> headers_;
  std::unique_ptr<platform::Window> window_;
  bool opened_ = false;
  bool savedCursorVisible_ = true;
};

}  // namespace kaliven::ui
