// The help viewer: a window on the help file (help_file.h) that shows one
// numbered topic, scrolls or pages through it, and offers the index of all
// topics.
//
// Keys (through its own CommandProcessor, so the program's get-key and
// key-pressed hooks apply):
//   in a topic   Up, Down        one line (when the text or page is longer
//                                than the window)
//                PgUp, PgDn      SCROLL: one window; PAGED: the previous,
//                                next page
//                Home, End       SCROLL: the top, the end; PAGED: the first,
//                                last page
//                F1              the index
//                Esc             closes the window
//   in the index Up, Down, PgUp, PgDn, Home, End move the highlight
//                Enter           shows the highlighted topic
//                Esc             back to the topic (closes the window when
//                                there is none: the topic asked for was not
//                                in the file)
// Program commands bound on commands() close the window and are handed back.
//
// Layout: the caller's interior and colours; the headers (by default
// " <ESC> - EXIT " top left, " KALIVEN HELP INDEX " top centre and
// " <F1> - INDEX " top right); the topic's title centred in the bottom frame
// line, and at its right end the page ("PAGE 2 OF 3") or, for a text longer
// than the window, the lines shown ("LINES 1-19 OF 40"). Text lines stand
// from the interior's first column; a line wider than the window wraps at
// its last blank that fits (a word wider than the window is cut into
// pieces). The index lists "number  title" per topic, in the order of the
// numbers, with a highlight bar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "platform/window.h"
#include "ui/command_processor.h"
#include "ui/help_file.h"

namespace kaliven::ui {

// The headers of the help window: " <ESC> - EXIT ", " KALIVEN HELP INDEX ",
// " <F1> - INDEX ".
std::vector<platform::WindowHeader> DefaultHelpHeaders();

struct HelpViewerOptions {
  // Columns 2 .. screen width - 1, rows 5 .. screen height - 2.
  platform::ScreenArea interior{5, 2, platform::TextScreen::kRows - 2, platform::TextScreen::kColumns - 1};
  platform::WindowStyle style;    // the program's colour set
  uint8_t highlightAttr = 0x2F;   // the index's highlight bar (colour: the title attribute; mono 70h)
  std::vector<platform::WindowHeader> headers = DefaultHelpHeaders();
};

class HelpViewer {
 public:
  explicit HelpViewer(HelpViewerOptions options = {});

  // Reads the help file (a DOS path; "KALIVEN.HLP" is looked for in the
  // current directory) and makes the window of its variant. Returns 0, or a
  // toolkit error: kErrorFileNotFound, kErrorAccessDenied, kErrorBadHelpFile
  // (message() names the file and the line), kErrorWindowOutsideScreen.
  // A file that failed to load leaves the SCROLL variant. Nothing is shown
  // and nothing reported here: the caller shows the error as it sees fit.
  int Create(std::string_view helpFileDosPath);
  // The same for a help file already read.
  int Create(HelpFile file);

  const std::string& message() const { return message_; }
  HelpVariant variant() const { return file_.variant; }
  const HelpFile& file() const { return file_; }

  // Opens the window at topic (the index when the file has no such topic)
  // and runs it until Esc or a program command; then closes it, putting
  // back what lay beneath, and returns kCmdQuit or that command. Without a
  // successful Create it returns kCmdQuit at once. Headless, no key
  // arrives, so it closes again at once.
  int Run(int topic);

  CommandProcessor& commands() { return commands_; }

 private:
  enum class Mode : uint8_t { kTopic, kIndex };

  int Prepare(int error);
  void ShowTopic(size_t index);
  void Draw(platform::Window& window);
  void DrawTopic();
  void DrawIndex();
  void DrawBottomLine(std::string_view centre, std::string_view right);
  // Returns false when the window is to close.
  bool TopicCommand(int command);
  bool IndexCommand(int command);
  int Rows() const { return options_.interior.Height(); }
  int Width() const { return options_.interior.Width(); }
  int LastTop() const;  // the top line that shows the end of the page

  HelpViewerOptions options_;
  CommandProcessor commands_;
  HelpFile file_;
  bool ready_ = false;
  std::string message_;

  // While running.
  Mode mode_ = Mode::kTopic;
  bool haveTopic_ = false;
  size_t topic_ = 0;       // index into file_.topics
  size_t page_ = 0;
  int top_ = 0;            // first line of the page shown
  std::vector<std::string> lines_;  // the page's lines wrapped to the window
  size_t highlight_ = 0;   // index highlighted in the index
  size_t indexTop_ = 0;    // first index entry shown
};

}  // namespace kaliven::ui
