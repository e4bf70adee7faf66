// Fuzz target: the help file reader and the help viewer on arbitrary bytes.
//
// A file either loads with every invariant of help_file.h kept, or fails
// with kErrorBadHelpFile, a message and nothing loaded. A loaded file is
// then shown by the viewer (its first topic, scrolled, paged, the index),
// which must put back the screen it covered.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/key_codes.h"
#include "platform/screen.h"
#include "ui/help_file.h"
#include "ui/help_viewer.h"
#include "ui/toolkit_errors.h"

namespace {

namespace keys = kaliven::platform::keys;

// abort() makes the fuzzer record the input as a crash, and unlike assert it stays in force when
// NDEBUG is defined.
void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "help_file_fuzz: %s\n", what);
  std::abort();
}

void CheckInvariants(const kaliven::ui::HelpFile& file) {
  int previous = 0;
  for (const kaliven::ui::HelpTopic& topic : file.topics) {
    // With previous starting at 0, the one strict comparison proves that the numbers are at least
    // 1, ascending and unique.
    Check(topic.number > previous && topic.number <= kaliven::ui::kMaxHelpTopic, "topic numbers out of order");
    previous = topic.number;
    Check(!topic.pages.empty(), "a topic without a page");
    for (const auto& page : topic.pages) {
      Check(page.empty() || !page.back().empty(), "a page ends with a blank line");
      for (const std::string& line : page) {
        Check(line.find_first_of("\t\r\n\x1A") == std::string::npos, "a line holds a tab or line end");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A function static is initialised on the first call alone, so the hook that swallows plain
  // output is set once for the whole run.
  static const bool quiet = [] {
    kaliven::platform::SetPlainOutputForTesting([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kaliven::ui::HelpFile file;
  std::string message;
  const int error = kaliven::ui::ParseHelpFile(bytes, "KALIVEN.HLP", file, message);
  if (error != 0) {
    Check(error == kaliven::ui::kErrorBadHelpFile, "an unknown error");
    Check(!message.empty(), "an error without a message");
    Check(file.topics.empty() && file.variant == kaliven::ui::HelpVariant::kScroll, "a failed file kept topics");
    return 0;
  }
  CheckInvariants(file);

  // Each input starts from the same screen, whatever the one before it left.
  kaliven::platform::ResetScreenForTesting();
  kaliven::platform::Screen().Fill(0xB1, 0x09);
  // A copy by value, taken before the window opens, for the cell by cell comparison at the end.
  const kaliven::platform::TextScreen before = kaliven::platform::Screen();
  // Read before file is moved into the viewer. Without topics any number will do, as Run then
  // starts in the index.
  const int first = file.topics.empty() ? 1 : file.topics.front().number;
  kaliven::ui::HelpViewer viewer;
  Check(viewer.Create(std::move(file)) == 0, "a loaded file gives no window");
  // The first keys scroll or page the opening topic, F1 goes to the index, End and Enter show its
  // last topic, and Esc at the end closes the window. Without topics the same keys run through the
  // empty index.
  std::deque<uint16_t> typed = {keys::kEnd, keys::kPgDn, keys::kUp, keys::kPgUp, keys::kF1,
                                keys::kEnd, keys::kEnter, keys::kDown, keys::kHome, keys::kEsc};
  viewer.commands().SetGetKeyHook([&]() -> std::optional<uint16_t> {
    if (typed.empty()) return std::nullopt;
    const uint16_t key = typed.front();
    typed.pop_front();
    return key;
  });
  viewer.Run(first);
  for (int row = 1; row <= kaliven::platform::TextScreen::kRows; ++row) {
    for (int column = 1; column <= kaliven::platform::TextScreen::kColumns; ++column) {
      Check(kaliven::platform::Screen().At(row, column) == before.At(row, column), "the screen was not put back");
    }
  }
  return 0;
}
