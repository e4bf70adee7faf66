/*
 * Pins the candidate's byte layout and its round trip, and checks how the test clock's start text
 * is parsed. The layout test uses negative numbers and numbers whose bytes differ, so a swapped
 * byte order or a lost sign shows up.
 */
#include "engine/copy_candidate.h"

#include <gtest/gtest.h>

#include "common/test_clock_hook.h"

namespace kaliven {
namespace {

TEST(CopyCandidate, ElementLayoutIsTheListFormat) {
  CopyCandidate candidate{.SetNumber = 0x01020304,
                          .DestFile = "C:\\BBS\\LOGON.ANS",
                          .SourceFile = std::string(90, 'S'),  // cut to 79
                          .Priority = -2,
                          .StartDate = 0xA1B2,
                          .EndDate = 0xC3D4,
                          .StartTime = 86399,
                          .EndTime = -1,
                          .RotateYearly = true};
  CandidateBytes bytes = EncodeCandidate(candidate);
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(bytes[4], 16);  // DestFile length byte
  EXPECT_EQ(bytes[5], 'C');
  EXPECT_EQ(bytes[84], 79);  // SourceFile length byte
  // -2 is 0xFFFE in 16 bits, stored low byte first.
  EXPECT_EQ(bytes[164], 0xFE);
  EXPECT_EQ(bytes[165], 0xFF);
  EXPECT_EQ(bytes[166], 0xB2);
  EXPECT_EQ(bytes[169], 0xC3);
  EXPECT_EQ(bytes[170], 0x7F);  // 86399 = 0x1517F
  EXPECT_EQ(bytes[172], 0x01);
  // The last byte of EndTime: -1 fills all four bytes with 0xFF.
  EXPECT_EQ(bytes[177], 0xFF);
  EXPECT_EQ(bytes[178], 1);

  CopyCandidate back = DecodeCandidate(bytes);
  // Encoding cut the 90 characters to 79, so the expected value is cut alike before the whole
  // struct is compared.
  candidate.SourceFile.resize(79);
  EXPECT_EQ(back, candidate);
  EXPECT_EQ(DecodeCandidate(CandidateBytes{}), CopyCandidate{});  // an emptied entry is free
}

TEST(TestClockHook, ParsesItsStartTimes) {
  platform::LocalDateTime now{2030, 6, 1, 8, 0, 0, 0};
  auto start = ParseTestClockStart("2026-01-05 09:30:15", now);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->year, 2026);
  EXPECT_EQ(start->day, 5);
  EXPECT_EQ(start->second, 15);
  // A bare "1" is accepted and gives the year of now, 2030, while "0" below is refused.
  EXPECT_EQ(ParseTestClockStart("1", now)->year, 2030);
  for (const char* bad : {"", "0", "2026-13-01 00:00:00", "2026-01-01 24:00:00", "2026-01-01 00:00:00x"}) {
    EXPECT_FALSE(ParseTestClockStart(bad, now).has_value()) << bad;
  }
}

}  // namespace
}  // namespace kaliven
