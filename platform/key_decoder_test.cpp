#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"

namespace kaliven::platform {
namespace {

using Kind = DecodedInput::Kind;

TEST(KeyDecoder, RawSequencesGiveBiosKeyWords) {
  struct Case {
    const char* bytes;
    uint16_t key;
  };
  const Case cases[] = {
      // F1-F10: SS3 and CSI forms
      {"\x1bOP", keys::kF1}, {"\x1bOQ", keys::kF2}, {"\x1bOR", keys::kF3}, {"\x1bOS", keys::kF4},
      {"\x1b[11~", keys::kF1}, {"\x1b[12~", keys::kF2}, {"\x1b[13~", keys::kF3}, {"\x1b[14~", keys::kF4},
      {"\x1b[15~", keys::kF5}, {"\x1b[17~", keys::kF6}, {"\x1b[18~", keys::kF7}, {"\x1b[19~", keys::kF8},
      {"\x1b[20~", keys::kF9}, {"\x1b[21~", keys::kF10}, {"\x1b[[A", keys::kF1}, {"\x1b[[E", keys::kF5},
      // Alt, Ctrl and Shift forms
      {"\x1b" "d", keys::kAltD}, {"\x1b" "D", keys::kAltD}, {"\x1b[5;5~", keys::kCtrlPgUp},
      {"\x1b[6;5~", keys::kCtrlPgDn}, {"\x1b[Z", keys::kShiftTab}, {"\x1b[1;5D", 0x7300},
      // cursor and editing keys
      {"\x1b[A", keys::kUp}, {"\x1b[B", keys::kDown}, {"\x1b[C", keys::kRight}, {"\x1b[D", keys::kLeft},
      {"\x1bOA", keys::kUp}, {"\x1bOD", keys::kLeft}, {"\x1b[H", keys::kHome}, {"\x1b[F", keys::kEnd},
      {"\x1b[1~", keys::kHome}, {"\x1b[4~", keys::kEnd}, {"\x1b[2~", keys::kIns}, {"\x1b[3~", keys::kDel},
      {"\x1b[5~", keys::kPgUp}, {"\x1b[6~", keys::kPgDn},
      // single bytes
      {"\t", keys::kTab}, {"\r", keys::kEnter}, {"\x7f", keys::kBackspace}, {"\b", keys::kBackspace},
      {" ", keys::kSpace}, {"a", 0x1E61}, {"A", 0x1E41}, {"z", 0x2C7A}, {"1", 0x0231}, {"0", 0x0B30},
      {"\x01", 0x1E01}, {"\xc3\xa9", 0x0082},  // é typed on a UTF-8 terminal: code page 437 82h
  };
  for (const Case& c : cases) {
    const std::string bytes = c.bytes;
    DecodedInput decoded = DecodeInput(bytes, false);
    EXPECT_EQ(decoded.kind, Kind::kKey) << testing::PrintToString(bytes);
    EXPECT_EQ(decoded.key, c.key) << testing::PrintToString(bytes) << std::hex << " got " << decoded.key;
    EXPECT_EQ(decoded.consumed, bytes.size()) << testing::PrintToString(bytes);
  }
}

TEST(KeyDecoder, LoneEscWaitsThenCountsAsEsc) {
  // Prefixes of sequences wait for more while more may come ...
  for (const char* prefix : {"\x1b", "\x1b[", "\x1bO", "\x1b[5;", "\x1b[<0;3"}) {
    EXPECT_EQ(DecodeInput(prefix, false).kind, Kind::kIncomplete) << testing::PrintToString(std::string(prefix));
  }
  // ... and after the short wait a lone Esc is Esc, taking one byte.
  DecodedInput lone = DecodeInput("\x1b", true);
  EXPECT_EQ(lone.kind, Kind::kKey);
  EXPECT_EQ(lone.key, keys::kEsc);
  EXPECT_EQ(lone.consumed, 1u);
  DecodedInput twice = DecodeInput("\x1b\x1b[A", false);
  EXPECT_EQ(twice.key, keys::kEsc);
  EXPECT_EQ(twice.consumed, 1u);
  // A key after a sequence is left for the next call.
  DecodedInput first = DecodeInput("\x1bOPx", false);
  EXPECT_EQ(first.key, keys::kF1);
  EXPECT_EQ(first.consumed, 3u);
}

TEST(KeyDecoder, MousePressesAndIgnoredSequences) {
  DecodedInput press = DecodeInput("\x1b[<0;12;5M", false);
  EXPECT_EQ(press.kind, Kind::kMouseButton);
  EXPECT_EQ(press.column, 12);
  EXPECT_EQ(press.row, 5);
  EXPECT_EQ(press.button, 0);
  EXPECT_EQ(press.consumed, 10u);
  for (const char* ignored : {"\x1b[<0;12;5m", "\x1b[<64;1;1M", "\x1b[<32;1;1M", "\x1b[99x"}) {
    DecodedInput decoded = DecodeInput(ignored, false);
    EXPECT_EQ(decoded.kind, Kind::kIgnored) << testing::PrintToString(std::string(ignored));
    EXPECT_EQ(decoded.consumed, std::string(ignored).size());
  }
}

TEST(KeyDecoder, LearnedSequencesAddToTheTable) {
  AddKeySequence("\x1b[200z", keys::kF9);
  AddKeySequence("\x1bOP", keys::kF5);  // a built-in sequence keeps its meaning
  EXPECT_EQ(DecodeInput("\x1b[200z", false).key, keys::kF9);
  EXPECT_EQ(DecodeInput("\x1bOP", false).key, keys::kF1);
}

}  // namespace
}  // namespace kaliven::platform
