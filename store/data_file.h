// The data file's header record in its disk form (layout at the top of
// data_file.cpp).
#pragma once

#include <cstdint>

namespace kaliven::store {

constexpr int kDataHeaderSize = 21;
constexpr int kUpdateFlagOffset = 20;
constexpr int32_t kMinRecordLength = 22;

struct DataHeader {
  int32_t freeHead = -1;
  int32_t freeCount = 0;
  int32_t slotCount = 0;
  int32_t recordLength = 0;
  int32_t keyCount = 0;  // on reading only the low byte counts
  uint8_t updateFlag = 0;
};

void EncodeDataHeader(const DataHeader& header, uint8_t* destination);  // 21 bytes
DataHeader DecodeDataHeader(const uint8_t* source);

}  // namespace kaliven::store
