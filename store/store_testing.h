// Test helpers of the store: a started store in a fresh folder, and
// shorthands for records and keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/store.h"
#include "tests/support/test_support.h"

namespace kaliven::test {

// A fresh folder, the store started (network type 0 unless the test starts
// it itself) and stopped again at the end.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The DOS form of folder/name (a base name or a file name).
  std::string Dos(const std::string& name) const;
  std::string Host(const std::string& name) const { return dir_ / name; }
  // Creates base name `name` with the given record length and keys.
  void Create(const std::string& name, int32_t recordLength, const std::vector<KeyDescriptor>& keys);
  Fileblock* Open(const std::string& name, bool saveMode = false, bool network = false);

  TempDir dir_;
  bool startStore_ = true;
};

// A record of the given length: marker 0, then the text, then zeros.
std::vector<uint8_t> MakeRecord(int32_t length, const std::string& text);

#define EXPECT_STORE_OK() EXPECT_TRUE(::kaliven::StoreOk) << "StoreError " << ::kaliven::StoreError
#define ASSERT_STORE_OK() ASSERT_TRUE(::kaliven::StoreOk) << "StoreError " << ::kaliven::StoreError
#define EXPECT_STORE_ERROR(n) \
  do { \
    EXPECT_FALSE(::kaliven::StoreOk); \
    EXPECT_EQ(::kaliven::StoreError, (n)); \
  } while (0)

}  // namespace kaliven::test
