// Test helpers for the toolkit's lists: scripted keys fed through a
// component's get-key hook, and a clean screen around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "ui/command_processor.h"

namespace kaliven::ui::testing {

// Keys a test types. Once they are used up the hook reports no key, which
// the command processor reads as Esc.
class KeyScript {
 public:
  void Install(CommandProcessor& commands);
  KeyScript& Keys(std::initializer_list<uint16_t> keys);
  KeyScript& Repeat(uint16_t key, int times);
  KeyScript& Text(std::string_view text);  // each character as its key
  bool Empty() const { return keys_.empty(); }

 private:
  std::deque<uint16_t> keys_;
};

// Errors a component reported through its hook.
struct ReportedError {
  int error;
  std::string message;
  bool operator==(const ReportedError&) const = default;
};

// A patterned screen (so that restoring is visible in every cell), quiet
// plain output, and everything reset afterwards.
class ListScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Every cell as it was before the test drew anything.
  void ExpectScreenAsBefore() const;
  // The text of a screen row from column for length characters.
  static std::string Row(int row, int column, int length) { return platform::Screen().RowText(row, column, length); }
  static uint8_t AttrAt(int row, int column) { return platform::Screen().At(row, column).attr; }

  platform::TextScreen before_;
};

}  // namespace kaliven::ui::testing
