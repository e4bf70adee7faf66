/*
 * Holds what every list shares: the key bindings, the letter search, the window and the processing
 * loop. ListComponent::Process draws the list, presents the screen and waits for a command, then
 * either ends with a result or hands the command to the derived list's HandleKey, whose changes
 * show on the next pass. ListWindow builds a new platform window each time it is shown and drops
 * it when hidden. opened_ outlives that window, which is how Show tells a hidden list from a
 * closed one.
 */
#include "ui/list_view.h"

#include <algorithm>
#include <cctype>

#include "platform/key_codes.h"
#include "platform/screen.h"
#include "ui/message_box.h"

namespace kaliven::ui {

namespace keys = platform::keys;

std::vector<KeyBinding> ListBindings() {
  std::vector<KeyBinding> bindings = BasicBindings();
  bindings.push_back({keys::kSpace, kCmdMark});
  bindings.push_back({keys::kCtrlPgUp, kCmdFirstField});
  bindings.push_back({keys::kCtrlPgDn, kCmdLastField});
  return bindings;
}

int NextStartingWith(int count, int from, uint8_t letter, const std::function<std::string_view(int)>& nameOf) {
  if (count <= 0) return -1;
  // Letters are widened from unsigned bytes here and below, because toupper is undefined for the
  // negative values a signed char can give.
  const int wanted = std::toupper(letter);
  for (int step = 1; step <= count; ++step) {
    // The remainder carries the search past the end, and the last step lands on from itself. With
    // count 10 and from 9, step 1 gives 0 and step 10 gives 9. With no current item (-1), step 1
    // gives item 0.
    const int index = ((from < 0 ? -1 : from) + step) % count;
    std::string_view name = nameOf(index);
    if (!name.empty() && std::toupper(static_cast<uint8_t>(name.front())) == wanted) return index;
  }
  return -1;
}

void ReportError(const ErrorHook& hook, int error, std::string_view message) {
  if (hook) {
    hook(error, message);
  } else {
    ShowToolkitError(error, message);
  }
}

ListWindow::ListWindow(const platform::ScreenArea& interior, const platform::WindowStyle& style,
                       std::vector<platform::WindowHeader> headers)
    : interior_(interior), style_(style), headers_(std::move(headers)) {}

ListWindow::~ListWindow() { Close(); }

bool ListWindow::OpenWindow() {
  window_ = std::make_unique<platform::Window>(interior_, style_, headers_);
  // The cursor's state goes into savedCursorVisible_ only once the window is open, so a failed
  // open neither changes the saved state nor hides the cursor.
  const bool cursorVisible = platform::Screen().cursorVisible;
  if (!window_->Open()) {
    window_.reset();
    return false;
  }
  savedCursorVisible_ = cursorVisible;
  platform::Screen().cursorVisible = false;
  return true;
}

void ListWindow::CloseWindow() {
  // Close may follow Hide, and the destructor may follow both. Without this test a second call
  // would use a null window_ and set the cursor from an old saved state.
  if (!IsShown()) return;
  window_->Close();
  window_.reset();
  platform::Screen().cursorVisible = savedCursorVisible_;
}

int ListWindow::Open() {
  if (IsShown()) return 0;
  if (!OpenWindow()) return kErrorWindowOutsideScreen;
  opened_ = true;
  return 0;
}

void ListWindow::Hide() { CloseWindow(); }

bool ListWindow::Show() {
  if (!opened_) return false;
  return IsShown() || OpenWindow();
}

void ListWindow::Close() {
  CloseWindow();
  opened_ = false;
}

void ListWindow::SetHeaders(std::vector<platform::WindowHeader> headers) {
  headers_ = std::move(headers);
  // A hidden window needs nothing more, since OpenWindow builds the next one from headers_.
  if (!IsShown()) return;
  // A window's headers are fixed when it opens: open it again in place. What
  // it put back is what it saves again, so nothing beneath is lost.
  CloseWindow();
  OpenWindow();
}

void ListWindow::PutText(int row, int column, int width, std::string_view text, uint8_t attr) const {
  if (row < 0 || row >= interior_.Height() || column < 0) return;
  // In an interior 61 wide, a request for 61 cells at column 56 is cut to 5. A column beyond the
  // interior gives a width of zero or less, and the loop writes nothing.
  width = std::min(width, interior_.Width() - column);
  for (int i = 0; i < width; ++i) {
    const uint8_t ch = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(i)]) : ' ';
    platform::Screen().Put(interior_.top + row, interior_.left + column + i, ch, attr);
  }
}

ListComponent::ListComponent(const platform::ScreenArea& interior, const platform::WindowStyle& style,
                             std::vector<platform::WindowHeader> headers, int columns, int helpTopic)
    : window_(interior, style, std::move(headers)),
      cursor_(interior.Height(), columns),
      commands_(ListBindings()),
      helpTopic_(helpTopic) {}

bool ListComponent::Show() {
  if (!window_.Show()) return false;
  Draw();
  return true;
}

ListResult ListComponent::Process() {
  if (!window_.IsShown() && !Show()) return {ListEnd::kEscape, kCmdQuit};
  for (;;) {
    Draw();
    platform::Present();
    const KeyCommand key = commands_.NextCommand();
    if (key.command == kCmdQuit) return {ListEnd::kEscape, kCmdQuit};
    if (IsProgramCommand(key.command)) return {ListEnd::kCommand, key.command};
    if (key.command == kCmdHelp) {
      commands_.Help(helpTopic_);
      continue;
    }
    if (std::optional<ListResult> end = HandleKey(key)) return *end;
  }
}

void ListComponent::DrawLines(const ListColours& colours, const std::function<std::string(int item)>& lineOf) const {
  if (!window_.IsShown()) return;
  const int width = window_.interior().Width();
  for (int row = 0; row < cursor_.rows(); ++row) {
    const int item = cursor_.ItemAt(row, 0);
    // An empty cell has a negative item, and so does current() in an empty list. Without the first
    // test the two could match and draw a bar where there is no item.
    const uint8_t attr = item >= 0 && item == cursor_.current() ? colours.highlight : colours.item;
    window_.PutText(row, 0, width, item >= 0 ? lineOf(item) : std::string(), attr);
  }
}

void ListComponent::MoveToLetter(uint8_t letter, const std::function<std::string_view(int item)>& nameOf) {
  const int found = NextStartingWith(cursor_.count(), cursor_.current(), letter, nameOf);
  if (found >= 0) cursor_.MoveTo(found);
}

}  // namespace kaliven::ui
