/*
 * Pins the packed key bytes to values worked out by hand, then checks that BuildSetKey and
 * BuildSetKeyForStore agree with PackNameKey and that the key descriptors hold the expected
 * lengths and duplicate flags.
 */
#include "common/set_keys.h"

#include <gtest/gtest.h>

#include "common/day_number.h"

namespace kaliven {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(PackNameKey, SixBitsPerCharacterIntoNineBytes) {
  struct Case {
    std::string name;
    std::string key;
  };
  // 'A' is 100001 and 'B' 100010, which join to 10000110 0010, or 86h 20h. In the last row C4h
  // gives six zero bits before 'A', hence 02h 10h; its literal is split so that 'A' is not read as
  // another hex digit of the escape.
  const Case cases[] = {
      {"AB", Bytes({0x86, 0x20, 0, 0, 0, 0, 0, 0, 0})},
      {"ab", Bytes({0x86, 0x20, 0, 0, 0, 0, 0, 0, 0})},
      {"", std::string(9, '\0')},
      // "_" is code 63: twelve of them fill all 72 bits; more are ignored.
      {std::string(12, '_'), std::string(9, '\xFF')},
      {std::string(20, '_'), std::string(9, '\xFF')},
      // "!" is code 1: 000001 repeated.
      {"!!!!", Bytes({0x04, 0x10, 0x41, 0, 0, 0, 0, 0, 0})},
      // Blank, "`", "{" and control characters are code 0.
      {" `{\x01", std::string(9, '\0')},
      {"\xC4" "A", Bytes({0x02, 0x10, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(PackNameKey(c.name), c.key) << c.name;
}

TEST(BuildSetKey, BothKeys) {
  RotationSet record;
  NewRotationSet(record, 7, 0);
  record.DestName.Set("Welcome.ans");
  EXPECT_EQ(BuildSetKey(record, SetKey), "7");
  // The stored name is mixed case and the expected one upper case, so equality also proves the
  // case folding.
  EXPECT_EQ(BuildSetKey(record, NameKey), PackNameKey("WELCOME.ANS"));
  EXPECT_EQ(BuildSetKey(record, 3), "");
  record.SetNumber = 42;
  EXPECT_EQ(BuildSetKey(record, SetKey), "42");
  record.SetNumber = -5;
  EXPECT_EQ(BuildSetKey(record, SetKey), "-5");
  record.SetNumber = 1000;  // longer than key 1: the store refuses it
  EXPECT_EQ(BuildSetKey(record, SetKey), "1000");

  std::string key;
  BuildSetKeyForStore(key, &record, NameKey);
  EXPECT_EQ(key, PackNameKey("welcome.ans"));
  EXPECT_EQ(RotationSetKeys[0].length, 3);
  EXPECT_EQ(RotationSetKeys[0].allowDuplicates, 0);
  EXPECT_EQ(RotationSetKeys[1].length, 9);
  EXPECT_NE(RotationSetKeys[1].allowDuplicates, 0);
}

}  // namespace
}  // namespace kaliven
