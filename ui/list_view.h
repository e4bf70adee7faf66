// What the toolkit's lists (pick list, directory list, directory tree)
// share: their colours, how processing ends, their key bindings, the letter
// search, and the window they live in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "ui/command_processor.h"
#include "ui/commands.h"
#include "ui/list_cursor.h"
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

// What a pick list, a directory list and a tree have in common: the window,
// the highlight, the keys and the processing loop. Processing draws, reads
// a command and handles it: Esc ends with kEscape, F1 calls the help hook
// with the help topic, a program command ends with kCommand; every other
// command goes to the list's HandleKey.
class ListComponent {
 public:
  virtual ~ListComponent() = default;
  ListComponent(const ListComponent&) = delete;
  ListComponent& operator=(const ListComponent&) = delete;

  // Reads and handles keys until the list ends (see the list's header).
  // A hidden list is shown first; one that cannot be shown (never opened,
  // or its window does not fit) returns kEscape at once.
  ListResult Process();
  // Puts back what lies beneath; folder, highlight and marks are kept.
  void Hide() { window_.Hide(); }
  // Shows a hidden list again on what the screen holds now.
  bool Show();
  // Puts back what lies beneath; Open starts again.
  void Close() { window_.Close(); }

  // The list's keys and hooks: the program binds its own keys here and
  // installs its hooks (CopyHooksFrom the entry screen's processor).
  CommandProcessor& commands() { return commands_; }

 protected:
  // rows and columns of the view; helpTopic is passed to the help hook.
  ListComponent(const platform::ScreenArea& interior, const platform::WindowStyle& style,
                std::vector<platform::WindowHeader> headers, int columns, int helpTopic);

  // Handles a command that is not Esc, F1 or a program command; a result
  // ends processing.
  virtual std::optional<ListResult> HandleKey(const KeyCommand& key) = 0;
  // Draws every line of the interior (only when shown).
  virtual void Draw() const = 0;
  // Draws a one-column list: line i of the view shows lineOf(item) for the
  // item there, the highlighted one in the bar.
  void DrawLines(const ListColours& colours, const std::function<std::string(int item)>& lineOf) const;
  // The letter search (NextStartingWith) from the highlight; the highlight
  // stays where it is when no item begins with letter.
  void MoveToLetter(uint8_t letter, const std::function<std::string_view(int item)>& nameOf);

  ListWindow window_;
  ListCursor cursor_;
  CommandProcessor commands_;

 private:
  int helpTopic_;
};

}  // namespace kaliven::ui
