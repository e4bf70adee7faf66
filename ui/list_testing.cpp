/*
 * Supplies list tests with scripted keys and a patterned screen. A KeyScript queues keys and
 * serves them through the command processor's hooks; ListScreenTest remembers the screen before a
 * test so that it can be compared afterwards.
 */
#include "ui/list_testing.h"

#include "platform/key_codes.h"

namespace kaliven::ui::testing {

void KeyScript::Install(CommandProcessor& commands) {
  // Both hooks hold this, so the script must stay alive and in place while the processor uses
  // them. Keys added after Install are served too.
  commands.SetGetKeyHook([this]() -> std::optional<uint16_t> {
    if (keys_.empty()) return std::nullopt;
    const uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  });
  commands.SetKeyPressedHook([this] { return !keys_.empty(); });
}

KeyScript& KeyScript::Keys(std::initializer_list<uint16_t> keys) {
  keys_.insert(keys_.end(), keys);
  return *this;
}

KeyScript& KeyScript::Repeat(uint16_t key, int times) {
  for (int i = 0; i < times; ++i) keys_.push_back(key);
  return *this;
}

KeyScript& KeyScript::Text(std::string_view text) {
  // The cast keeps characters above 127 from turning negative where char is signed.
  for (char ch : text) keys_.push_back(platform::keys::KeyForCharacter(static_cast<uint8_t>(ch)));
  return *this;
}

void ListScreenTest::SetUp() {
  platform::SetPlainOutputForTesting([](std::string_view) {});
  platform::ResetScreenForTesting();
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
      // Neighbouring cells differ, so contents restored in the wrong place show up in the
      // comparison.
      platform::Screen().Put(row, column, static_cast<uint8_t>('a' + (row * 7 + column) % 26),
                             static_cast<uint8_t>(row + column));
    }
  }
  before_ = platform::Screen();
}

void ListScreenTest::TearDown() {
  platform::ResetScreenForTesting();
  platform::SetPlainOutputForTesting({});
}

void ListScreenTest::ExpectScreenAsBefore() const {
  for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
      ASSERT_EQ(platform::Screen().At(row, column), before_.At(row, column)) << row << "," << column;
    }
  }
  EXPECT_EQ(platform::Screen().cursorVisible, before_.cursorVisible);
}

}  // namespace kaliven::ui::testing
