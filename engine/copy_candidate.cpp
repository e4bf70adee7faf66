/*
 * Packs a CopyCandidate into its fixed 179-byte list element and unpacks it again. Both directions
 * share one table of offsets and mirrored helper pairs, so a field moved in the table moves for
 * both. Encoding writes the fields over a zeroed array; decoding reads the same places back and
 * restores signs by cast.
 */
#include "engine/copy_candidate.h"

#include <algorithm>
#include <cstring>

namespace kaliven {

namespace {

// Each offset is the one before plus that field's size: 4 + 80 = 84, 84 + 80 = 164, and the flag
// at 178 ends the 179 bytes.
constexpr int kSetNumberAt = 0;
constexpr int kDestFileAt = 4;
constexpr int kSourceFileAt = 84;
constexpr int kPriorityAt = 164;
constexpr int kStartDateAt = 166;
constexpr int kEndDateAt = 168;
constexpr int kStartTimeAt = 170;
constexpr int kEndTimeAt = 174;
constexpr int kRotateYearlyAt = 178;

void PutLittleEndian(CandidateBytes& bytes, int at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian(const CandidateBytes& bytes, int at, int size) {
  uint32_t value = 0;
  // Widening before the shift keeps a top byte of 0x80 or more out of int's sign bit.
  for (int i = 0; i < size; ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

void PutString(CandidateBytes& bytes, int at, const std::string& text) {
  size_t length = std::min<size_t>(text.size(), kCandidatePathLength);
  bytes[at] = static_cast<uint8_t>(length);
  // The bytes after a short text are not touched here; they are zero because EncodeCandidate hands
  // in a zeroed array.
  std::memcpy(bytes.data() + at + 1, text.data(), length);
}

std::string GetString(const CandidateBytes& bytes, int at) {
  // Without the bound a length byte of 200 at offset 84 would read up to offset 284, past the
  // element's end.
  size_t length = std::min<size_t>(bytes[at], kCandidatePathLength);
  return std::string(reinterpret_cast<const char*>(bytes.data() + at + 1), length);
}

}  // namespace

CandidateBytes EncodeCandidate(const CopyCandidate& candidate) {
  CandidateBytes bytes{};
  PutLittleEndian(bytes, kSetNumberAt, static_cast<uint32_t>(candidate.SetNumber), 4);
  PutString(bytes, kDestFileAt, candidate.DestFile);
  PutString(bytes, kSourceFileAt, candidate.SourceFile);
  PutLittleEndian(bytes, kPriorityAt, static_cast<uint16_t>(candidate.Priority), 2);
  PutLittleEndian(bytes, kStartDateAt, candidate.StartDate, 2);
  PutLittleEndian(bytes, kEndDateAt, candidate.EndDate, 2);
  PutLittleEndian(bytes, kStartTimeAt, static_cast<uint32_t>(candidate.StartTime), 4);
  PutLittleEndian(bytes, kEndTimeAt, static_cast<uint32_t>(candidate.EndTime), 4);
  bytes[kRotateYearlyAt] = candidate.RotateYearly ? 1 : 0;
  return bytes;
}

CopyCandidate DecodeCandidate(const CandidateBytes& bytes) {
  CopyCandidate candidate;
  candidate.SetNumber = static_cast<int32_t>(GetLittleEndian(bytes, kSetNumberAt, 4));
  candidate.DestFile = GetString(bytes, kDestFileAt);
  candidate.SourceFile = GetString(bytes, kSourceFileAt);
  // The cast back to int16_t restores the sign: 0xFFFE becomes -2.
  candidate.Priority = static_cast<int16_t>(GetLittleEndian(bytes, kPriorityAt, 2));
  candidate.StartDate = static_cast<uint16_t>(GetLittleEndian(bytes, kStartDateAt, 2));
  candidate.EndDate = static_cast<uint16_t>(GetLittleEndian(bytes, kEndDateAt, 2));
  candidate.StartTime = static_cast<int32_t>(GetLittleEndian(bytes, kStartTimeAt, 4));
  candidate.EndTime = static_cast<int32_t>(GetLittleEndian(bytes, kEndTimeAt, 4));
  candidate.RotateYearly = bytes[kRotateYearlyAt] != 0;
  return candidate;
}

}  // namespace kaliven
