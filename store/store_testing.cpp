/*
 * Starts the store before a test unless startStore_ is cleared, stops it afterwards, and resolves
 * file names to DOS paths in the test's folder.
 */
#include "store/store_testing.h"

#include <cstring>

namespace kaliven::test {

void StoreTest::SetUp() {
  // Clear startStore_ in the fixture's constructor; the test body runs too late.
  if (startStore_) {
    StoreInit(0, 40000, 0);
    ASSERT_STORE_OK();
  }
}

void StoreTest::TearDown() {
  StoreExit();
}

std::string StoreTest::Dos(const std::string& name) const { return DosPathOf(dir_.path()) + "\\" + name; }

void StoreTest::Create(const std::string& name, int32_t recordLength, const std::vector<KeyDescriptor>& keys) {
  CreateFileblock(Dos(name), recordLength, static_cast<uint16_t>(keys.size()), keys.data());
  ASSERT_STORE_OK();
}

Fileblock* StoreTest::Open(const std::string& name, bool saveMode, bool network) {
  Fileblock* fb = nullptr;
  OpenFileblock(fb, Dos(name), false, false, saveMode, network);
  // ASSERT's bare return would not compile in a function returning a value.
  EXPECT_STORE_OK();
  return fb;
}

std::vector<uint8_t> MakeRecord(int32_t length, const std::string& text) {
  std::vector<uint8_t> record(static_cast<size_t>(length), 0);
  // Needs length >= 4, or the unsigned subtraction wraps; length 10 keeps 6 text bytes.
  std::memcpy(record.data() + 4, text.data(), std::min<size_t>(text.size(), record.size() - 4));
  return record;
}

}  // namespace kaliven::test
