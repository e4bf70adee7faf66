/*
 * Shows a loaded help file in a window, either one topic at a time or as an index of the topics.
 * Create must succeed before Run will open the window; Run then loops, drawing the current mode,
 * fetching a command and passing it to TopicCommand or IndexCommand, until one of them returns
 * false or a program command ends the loop. The command methods change just the state (mode,
 * topic, page, scroll position, highlight), and the next Draw puts it on the screen. ShowTopic and
 * page changes wrap the text into lines_, which scrolling and drawing share.
 */
#include "ui/help_viewer.h"

#include <algorithm>
#include <utility>

#include "platform/key_codes.h"
#include "ui/toolkit_errors.h"

namespace kaliven::ui {

namespace {

using platform::Screen;

std::string_view TrimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The lines as the window shows them: a line wider than width wraps at its
// last blank that fits, a word wider than width is cut.
std::vector<std::string> WrapLines(const std::vector<std::string>& lines, int width) {
  // At least 1, since with a limit of 0 the loop below would remove nothing and never end.
  const size_t limit = static_cast<size_t>(std::max(width, 1));
  std::vector<std::string> shown;
  for (const std::string& line : lines) {
    std::string_view rest = line;
    while (rest.size() > limit) {
      // The search starts one past the last column, so a word that ends at the edge stays whole:
      // at width 5, "hello world" finds the blank at 5 and gives "hello" and "world".
      const size_t blank = rest.rfind(' ', limit);
      const std::string_view piece = blank == std::string_view::npos ? "" : TrimmedRight(rest.substr(0, blank));
      // Either there is no blank or nothing but blanks before it; cutting at the limit makes sure
      // rest gets shorter.
      if (piece.empty()) {
        shown.emplace_back(rest.substr(0, limit));
        rest.remove_prefix(limit);
      } else {
        shown.emplace_back(piece);
        rest.remove_prefix(blank + 1);
      }
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    if (!rest.empty() || line.empty()) shown.emplace_back(rest);
  }
  return shown;
}

std::string IndexEntry(const HelpTopic& topic) {
  std::string number = std::to_string(topic.number);
  // Right-aligned in three columns: 7 gets two blanks, 42 gets one. The min keeps the unsigned
  // subtraction from wrapping around on longer numbers.
  number.insert(0, 3 - std::min<size_t>(number.size(), 3), ' ');
  return " " + number + "  " + topic.title;
}

std::vector<KeyBinding> HelpViewerBindings() {
  std::vector<KeyBinding> bindings = BasicBindings();
  for (KeyBinding& binding : bindings) {
    if (binding.key == platform::keys::kF1) binding.command = kCmdIndex;
  }
  return bindings;
}

}  // namespace

std::vector<platform::WindowHeader> DefaultHelpHeaders() {
  return {{" <ESC> - EXIT ", platform::HeaderPlace::kTopLeft},
          {" KALIVEN HELP INDEX ", platform::HeaderPlace::kTopCentre},
          {" <F1> - INDEX ", platform::HeaderPlace::kTopRight}};
}

HelpViewer::HelpViewer(HelpViewerOptions options)
    : options_(std::move(options)), commands_(HelpViewerBindings()) {}

int HelpViewer::Create(std::string_view helpFileDosPath) {
  // Stays false if loading fails, so Run refuses to open after a failed Create.
  ready_ = false;
  return Prepare(LoadHelpFile(helpFileDosPath, file_, message_));
}

int HelpViewer::Create(HelpFile file) {
  ready_ = false;
  file_ = std::move(file);
  message_.clear();
  return Prepare(0);
}

int HelpViewer::Prepare(int error) {
  if (error != 0) return error;
  const platform::ScreenArea& inside = options_.interior;
  // The frame lies one cell outside the interior, so a framed interior can start at row 2, column
  // 2 at the earliest.
  const int margin = options_.style.framed ? 1 : 0;
  const bool fits = inside.top - margin >= 1 && inside.left - margin >= 1 && inside.top <= inside.bottom &&
                    inside.left <= inside.right && inside.bottom + margin <= platform::TextScreen::kRows &&
                    inside.right + margin <= platform::TextScreen::kColumns;
  if (!fits) {
    message_ = "The help window does not fit on the screen";
    return kErrorWindowOutsideScreen;
  }
  ready_ = true;
  return 0;
}

int HelpViewer::Run(int topic) {
  if (!ready_) return kCmdQuit;
  platform::Window window(options_.interior, options_.style, options_.headers);
  if (!window.Open()) return kCmdQuit;
  const bool cursorWasVisible = Screen().cursorVisible;
  Screen().cursorVisible = false;

  mode_ = Mode::kIndex;
  haveTopic_ = false;
  highlight_ = 0;
  indexTop_ = 0;
  // If no topic has that number, the index set up above stays on show.
  for (size_t i = 0; i < file_.topics.size(); ++i) {
    if (file_.topics[i].number == topic) ShowTopic(i);
  }

  int result = kCmdQuit;
  for (;;) {
    Draw(window);
    const KeyCommand key = commands_.NextCommand();
    // Left to the caller: the window closes first and Run returns the command.
    if (IsProgramCommand(key.command)) {
      result = key.command;
      break;
    }
    const bool stayOpen = mode_ == Mode::kTopic ? TopicCommand(key.command) : IndexCommand(key.command);
    if (!stayOpen) break;
  }
  window.Close();
  Screen().cursorVisible = cursorWasVisible;
  return result;
}

void HelpViewer::ShowTopic(size_t index) {
  mode_ = Mode::kTopic;
  haveTopic_ = true;
  topic_ = index;
  highlight_ = index;
  page_ = 0;
  top_ = 0;
  // Reads page 0 unchecked, relying on the rule that a topic has at least one page.
  lines_ = WrapLines(file_.topics[topic_].pages[page_], Width());
}

// The highest top_ that still fills the window: 30 lines in 20 rows give 10, and text that fits
// gives 0.
int HelpViewer::LastTop() const { return std::max(static_cast<int>(lines_.size()) - Rows(), 0); }

// --- Keys ---------------------------------------------------------------------

bool HelpViewer::TopicCommand(int command) {
  const bool paged = file_.variant == HelpVariant::kPaged;
  const size_t pages = file_.topics[topic_].pages.size();
  // Paged keys work on this copy; the comparison after the switch spots a real change, so a page
  // down on the last page keeps the scroll position.
  size_t page = page_;
  switch (command) {
    case kCmdQuit:
      return false;
    case kCmdIndex:
      // haveTopic_ and the page and scroll position are kept, so quitting the index returns to the
      // same spot.
      mode_ = Mode::kIndex;
      highlight_ = topic_;
      return true;
    case kCmdUp:
      top_ = std::max(top_ - 1, 0);
      return true;
    case kCmdDown:
      top_ = std::min(top_ + 1, LastTop());
      return true;
    case kCmdPageUp:
      if (!paged) {
        top_ = std::max(top_ - Rows(), 0);
        return true;
      }
      if (page > 0) --page;
      break;
    case kCmdPageDown:
      if (!paged) {
        top_ = std::min(top_ + Rows(), LastTop());
        return true;
      }
      if (page + 1 < pages) ++page;
      break;
    case kCmdHome:
      if (!paged) {
        top_ = 0;
        return true;
      }
      page = 0;
      break;
    case kCmdEnd:
      if (!paged) {
        top_ = LastTop();
        return true;
      }
      page = pages - 1;
      break;
    default:
      return true;
  }
  if (page != page_) {
    page_ = page;
    top_ = 0;
    lines_ = WrapLines(file_.topics[topic_].pages[page_], Width());
  }
  return true;
}

bool HelpViewer::IndexCommand(int command) {
  const size_t count = file_.topics.size();
  const size_t rows = static_cast<size_t>(Rows());
  switch (command) {
    case kCmdQuit:
      // Closes the window when no topic has been shown to go back to.
      if (!haveTopic_) return false;
      mode_ = Mode::kTopic;
      return true;
    case kCmdEnter:
      if (count > 0) ShowTopic(highlight_);
      return true;
    case kCmdUp:
      if (highlight_ > 0) --highlight_;
      break;
    case kCmdDown:
      // Written as highlight_ + 1 < count because count - 1 would wrap around at 0.
      if (highlight_ + 1 < count) ++highlight_;
      break;
    case kCmdPageUp:
      highlight_ = highlight_ > rows ? highlight_ - rows : 0;
      break;
    case kCmdPageDown:
      highlight_ = count == 0 ? 0 : std::min(highlight_ + rows, count - 1);
      break;
    case kCmdHome:
      highlight_ = 0;
      break;
    case kCmdEnd:
      highlight_ = count == 0 ? 0 : count - 1;
      break;
    default:
      break;
  }
  return true;
}

// --- Drawing ------------------------------------------------------------------

void HelpViewer::Draw(platform::Window& window) {
  // The frame goes first, because DrawBottomLine writes over its bottom edge.
  window.DrawFrame();
  if (mode_ == Mode::kTopic) {
    DrawTopic();
  } else {
    DrawIndex();
  }
}

namespace {

// Row r (0-based) of the interior: text cut or padded to its width.
void PutInteriorRow(const platform::ScreenArea& interior, int r, std::string_view text, uint8_t attr) {
  std::string row(text.substr(0, static_cast<size_t>(interior.Width())));
  row.resize(static_cast<size_t>(interior.Width()), ' ');
  Screen().PutText(interior.top + r, interior.left, row, attr);
}

}  // namespace

void HelpViewer::DrawTopic() {
  const HelpTopic& topic = file_.topics[topic_];
  for (int r = 0; r < Rows(); ++r) {
    const size_t line = static_cast<size_t>(top_ + r);
    PutInteriorRow(options_.interior, r, line < lines_.size() ? lines_[line] : "", options_.style.textAttr);
  }
  std::string where;
  if (file_.variant == HelpVariant::kPaged) {
    where = " PAGE " + std::to_string(page_ + 1) + " OF " + std::to_string(topic.pages.size()) + " ";
  } else if (static_cast<int>(lines_.size()) > Rows()) {
    const int last = std::min(top_ + Rows(), static_cast<int>(lines_.size()));
    where = " LINES " + std::to_string(top_ + 1) + "-" + std::to_string(last) + " OF " +
            std::to_string(lines_.size()) + " ";
  }
  DrawBottomLine(topic.title.empty() ? "" : " " + topic.title + " ", where);
}

void HelpViewer::DrawIndex() {
  const size_t rows = static_cast<size_t>(Rows());
  // The list scrolls just far enough to show the highlight: with 10 rows, moving to entry 12 from
  // a top of 0 sets the top to 3.
  if (highlight_ < indexTop_) indexTop_ = highlight_;
  if (highlight_ >= indexTop_ + rows) indexTop_ = highlight_ - rows + 1;
  for (size_t r = 0; r < rows; ++r) {
    const size_t entry = indexTop_ + r;
    std::string text;
    if (entry < file_.topics.size()) {
      text = IndexEntry(file_.topics[entry]);
    } else if (entry == 0) {
      text = " The help file holds no topics.";
    }
    // The second test matters when there are no topics: highlight_ is 0 then, and the message row
    // must not light up.
    const uint8_t attr = entry == highlight_ && entry < file_.topics.size() ? options_.highlightAttr
                                                                            : options_.style.textAttr;
    PutInteriorRow(options_.interior, static_cast<int>(r), text, attr);
  }
  DrawBottomLine(" <ENTER> - SHOW TOPIC ", "");
}

void HelpViewer::DrawBottomLine(std::string_view centre, std::string_view right) {
  if (!options_.style.framed) return;
  const platform::ScreenArea& inside = options_.interior;
  const int row = inside.bottom + 1;
  const int inner = Width();
  right = right.substr(0, static_cast<size_t>(inner));
  const int rightLength = static_cast<int>(right.size());
  Screen().PutText(row, inside.right + 1 - rightLength, right, options_.style.headerAttr);
  // The centred text keeps clear of the right one.
  const int room = std::max(inner - 2 * rightLength - 2, 0);
  // Keeping room for the right text on both sides leaves the centre text truly centred: with 78
  // columns and 20 on the right, 36 remain, from offset 21 to 56, and the right text starts at 58.
  centre = centre.substr(0, static_cast<size_t>(room));
  const int length = static_cast<int>(centre.size());
  Screen().PutText(row, inside.left + (inner - length) / 2, centre, options_.style.headerAttr);
}

}  // namespace kaliven::ui
