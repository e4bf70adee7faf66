// CopyCandidate: one destination to write in an engine run, and its 179-byte
// element form in the candidate list.
//
// Element layout (little-endian; a string of 79 is a length byte followed by
// 79 bytes, unused bytes zero):
//
//   offset size field
//        0    4 SetNumber     signed 32-bit, the set that supplied the entry
//        4   80 DestFile      string of 79, full DOS path of the destination
//       84   80 SourceFile    string of 79, full DOS path of the chosen source
//      164    2 Priority      signed 16-bit, 1..9
//      166    2 StartDate     unsigned 16-bit day number
//      168    2 EndDate       unsigned 16-bit day number
//      170    4 StartTime     signed 32-bit, seconds since midnight
//      174    4 EndTime       signed 32-bit
//      178    1 RotateYearly  boolean byte
//
// An entry whose DestFile is empty is free; the copy passes empty a finished
// entry by zeroing all 179 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kaliven {

constexpr int kCopyCandidateSize = 179;
constexpr int kCandidatePathLength = 79;

struct CopyCandidate {
  int32_t SetNumber = 0;
  std::string DestFile;    // at most 79 characters
  std::string SourceFile;  // at most 79 characters
  int16_t Priority = 0;
  uint16_t StartDate = 0;
  uint16_t EndDate = 0;
  int32_t StartTime = 0;
  int32_t EndTime = 0;
  bool RotateYearly = false;

  bool operator==(const CopyCandidate&) const = default;
};

using CandidateBytes = std::array<uint8_t, kCopyCandidateSize>;

// Strings longer than 79 characters are cut.
CandidateBytes EncodeCandidate(const CopyCandidate& candidate);
// A length byte above 79 is taken as 79.
CopyCandidate DecodeCandidate(const CandidateBytes& bytes);

}  // namespace kaliven
