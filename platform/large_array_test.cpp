/*
 * Runs the large array through the same checks in memory and on disk, then provokes failures in
 * Create. The storage kind is steered through the memory budget alone: unlimited gives memory, 0
 * gives the disk file, as both kinds stay allowed in the parameters. Each test works in its own
 * TempDir.
 */
#include "platform/large_array.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "tests/support/test_support.h"

namespace kaliven::platform {
namespace {

using test::DosPathOf;
using test::FileExists;
using test::TempDir;

// The destructor restores the unlimited budget even when an ASSERT leaves the test early, so the
// next test does not inherit a budget of 0.
struct BudgetGuard {
  explicit BudgetGuard(uint64_t bytes) { SetLargeArrayMemoryBudget(bytes); }
  ~BudgetGuard() { SetLargeArrayMemoryBudget(kUnlimitedLargeArrayMemory); }
};

// Both storage kinds must behave alike: the disk file is only a fall-back.
class LargeArrayKinds : public ::testing::TestWithParam<LargeArray::Storage> {};

TEST_P(LargeArrayKinds, KeepsElementsFillsAndChecksIndexes) {
  TempDir dir;
  BudgetGuard budget(GetParam() == LargeArray::Storage::Memory ? kUnlimitedLargeArrayMemory : 0);
  LargeArrayParams params{.rows = 101, .columns = 1, .elementSize = 179, .backingFile = DosPathOf(dir / "F00D0001")};
  // Starts at a value that is no error code, so the check below proves that Create sets it on
  // success.
  uint16_t error = 99;
  auto array = LargeArray::Create(params, error);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(error, kLargeArrayOk);
  EXPECT_EQ(array->Kind(), GetParam());

  std::array<uint8_t, 179> element{};
  std::array<uint8_t, 179> back{};
  ASSERT_TRUE(array->Get(100, 0, back.data()));  // fresh elements are zero
  EXPECT_EQ(back, element);

  for (uint32_t row = 0; row < 101; ++row) {
    element.fill(static_cast<uint8_t>(row));
    ASSERT_TRUE(array->Set(row, 0, element.data()));
  }
  ASSERT_TRUE(array->Get(57, 0, back.data()));
  // The first and last byte together show that the whole element of row 57 came back, not a
  // neighbour's.
  EXPECT_EQ(back[0], 57);
  EXPECT_EQ(back[178], 57);

  element.fill(0xEE);
  ASSERT_TRUE(array->Fill(element.data()));
  ASSERT_TRUE(array->Get(0, 0, back.data()));
  EXPECT_EQ(back, element);

  EXPECT_FALSE(array->Get(101, 0, back.data()));
  EXPECT_EQ(array->TakeLastError(), kLargeArrayBadIndex);
  EXPECT_EQ(array->TakeLastError(), kLargeArrayOk);  // reading clears it
  // Offset 179 would still lie inside the storage, as row 1, so only the column check can refuse
  // this.
  EXPECT_FALSE(array->Set(0, 1, back.data()));
  EXPECT_EQ(array->TakeLastError(), kLargeArrayBadIndex);
}

TEST_P(LargeArrayKinds, DisposeDeletesTheBackingFileOnlyWhenAskedTo) {
  for (bool deleteOnDispose : {false, true}) {
    TempDir dir;
    BudgetGuard budget(GetParam() == LargeArray::Storage::Memory ? kUnlimitedLargeArrayMemory : 0);
    test::WriteFile(dir / "F00D0002", "");  // created beforehand, as the engine's unique temporary file is
    LargeArrayParams params{.rows = 3, .elementSize = 10, .backingFile = DosPathOf(dir / "F00D0002")};
    uint16_t error = 0;
    auto array = LargeArray::Create(params, error);
    ASSERT_NE(array, nullptr);
    array->SetOptions(kLargeArrayFlushAfterWrite | (deleteOnDispose ? kLargeArrayDeleteOnDispose : 0));
    uint8_t element[10] = {1, 2, 3};
    ASSERT_TRUE(array->Set(2, 0, element));
    array->Dispose();
    bool onDisk = GetParam() == LargeArray::Storage::DiskFile;
    // The file is gone in one case of four: disk kind with the delete option. The memory kind
    // never touches it, so there it survives both rounds.
    EXPECT_EQ(FileExists(dir / "F00D0002"), !(onDisk && deleteOnDispose)) << deleteOnDispose;
    EXPECT_FALSE(array->Get(0, 0, element));
    EXPECT_EQ(array->TakeLastError(), kLargeArrayNoStorage);
  }
}

INSTANTIATE_TEST_SUITE_P(Storage, LargeArrayKinds,
                         ::testing::Values(LargeArray::Storage::Memory, LargeArray::Storage::DiskFile));

TEST(LargeArray, ReportsFailuresAsNumbers) {
  TempDir dir;
  uint16_t error = 0;
  EXPECT_EQ(LargeArray::Create({.rows = 0, .elementSize = 179}, error), nullptr);
  EXPECT_EQ(error, kLargeArrayBadSize);

  BudgetGuard budget(0);
  // Budget 0 rules out memory and kinds rules out the disk, so nothing is left to try.
  EXPECT_EQ(LargeArray::Create({.rows = 2, .elementSize = 179, .kinds = kLargeArrayInMemory}, error), nullptr);
  EXPECT_EQ(error, kLargeArrayNoStorage);

  // The budget is still 0 and kinds has its default, so Create goes on to the disk file and fails
  // on the absent folder.
  LargeArrayParams missingFolder{.rows = 2, .elementSize = 179, .backingFile = DosPathOf(dir / "NOFOLDER/F00D0003")};
  EXPECT_EQ(LargeArray::Create(missingFolder, error), nullptr);
  EXPECT_EQ(error, kLargeArrayFileCreate);
}

}  // namespace
}  // namespace kaliven::platform
