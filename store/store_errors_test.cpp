/*
 * Checks the message lookup and the error classes against tables of numbers, chosen largely at the
 * ends of ranges and just past them.
 */
#include <gtest/gtest.h>

#include "store/store.h"

namespace kaliven {
namespace {

// 10340 to 10342 must share one text while 10343 has none, which pins both ends of that range.
// Numbers without a text must give an empty string.
TEST(StoreMessage, TextsOfRangesAndSharedNumbers) {
  const struct {
    uint16_t number;
    const char* text;
  } cases[] = {
      {0, ""},
      {9903, "File not found"},
      {10001, "Serious I/O error occurred while in save mode"},
      {10005, "Serious I/O error occurred while in save mode"},
      {10009, "Serious I/O error occurred while in save mode"},
      {10010, "File defect, that can be corrected by rebuild"},
      {10020, "Record length less than 22 or more than 2147483647 bytes"},
      {10090, "Insufficient memory to allocate Fileblock"},
      {10323, "Close of fileblock not possible because of a not removeable lock"},
      {10337, "Record lock attempt failed because of insufficiant memory"},
      {10340, "Fileblock unlock attempt failed"},
      {10341, "Fileblock unlock attempt failed"},
      {10342, "Fileblock unlock attempt failed"},
      {10343, ""},
      {10399, "A lock prevents the operation"},
      {10465, ""},
      {9500 + 5, ""},
      {9500 + 101, ""},
      {10460, "Reorganization aborted"},
  };
  // The number is added to the failure output because the loop goes on after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(StoreMessage(c.number), c.text) << c.number;
}

TEST(StoreErrorClass, RetryClasses) {
  const struct {
    uint16_t number;
    uint8_t errorClass;
  } cases[] = {{0, 0},     {9903, 1},  {10200, 1}, {10299, 1}, {10410, 1}, {9900, 2},  {10110, 2},
               {10306, 2}, {10330, 2}, {10332, 2}, {10335, 2}, {10355, 2}, {10397, 2}, {10399, 2},
               {10001, 3}, {10009, 3}, {10010, 4}, {10398, 4}, {10140, 4}, {9901, 4}};
  for (const auto& c : cases) {
    // The class is computed from the global, so each case is set up by writing it directly,
    // without a store call.
    StoreError = c.number;
    EXPECT_EQ(StoreErrorClass(), c.errorClass) << c.number;
  }
  // Clears the last case's number so that it does not stay behind for later tests in the same
  // process.
  StoreError = 0;
}

}  // namespace
}  // namespace kaliven
