// The store on damaged files, call by call: the checks it makes on what it
// reads (counts, links, page numbers, key lengths, entry counts) turn
// damage into a store error instead of a crash, an endless loop, a file
// grown to terabytes or a record overwritten. Each case is the smallest
// form of an input the fuzz targets found or the review of the store's
// reading code pointed to.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/check.h"
#include "store/store.h"
#include "tests/support/test_support.h"

namespace kaliven::test {
namespace {

constexpr int32_t kLength = 40;
constexpr int32_t kIndexRecord = 750 + 1122;  // key 1 of length 3, key 2 of length 9
const KeyDescriptor kKeys[] = {{3, 0}, {9, 1}};

void PutLong(std::string& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}
int32_t GetLong(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return static_cast<int32_t>(value);
}

std::vector<uint8_t> Record(int n) {
  std::vector<uint8_t> record(kLength, 0);
  const std::string text = std::to_string(100 + n) + "NAME" + std::to_string(n % 3);
  std::copy(text.begin(), text.end(), record.begin() + 4);
  return record;
}

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    StoreInit(0, 40000, 0);
    ASSERT_TRUE(StoreOk) << StoreError;
  }
  void TearDown() override { StoreExit(); }

  // Records 1..count with both keys; then records in deleted are deleted
  // (keys first), the last one heading the free list.
  void Build(int count, const std::vector<int32_t>& deleted = {}) {
    CreateFileblock(base_, kLength, 2, kKeys);
    Fileblock* fb = Open();
    ASSERT_NE(fb, nullptr);
    for (int n = 1; n <= count; ++n) {
      int32_t number = 0;
      const auto record = Record(n);
      AddRecord(fb, number, record.data());
      AddKey(fb, 1, number, std::to_string(100 + n));
      AddKey(fb, 2, number, "NAME" + std::to_string(n % 3));
      ASSERT_TRUE(StoreOk) << StoreError;
    }
    for (int32_t n : deleted) {
      DeleteKey(fb, 1, n, std::to_string(100 + n));
      DeleteKey(fb, 2, n, "NAME" + std::to_string(n % 3));
      DeleteRecord(fb, n);
      ASSERT_TRUE(StoreOk) << StoreError;
    }
    CloseFileblock(fb);
    ASSERT_TRUE(StoreOk) << StoreError;
  }

  Fileblock* Open() {
    Fileblock* fb = nullptr;
    OpenFileblock(fb, base_, false, false, false, false);
    return StoreOk ? fb : nullptr;
  }

  std::string Dat() const { return ReadFile(dir_ / "H.DAT"); }
  std::string Ix() const { return ReadFile(dir_ / "H.IX"); }
  void SetDat(const std::string& bytes) const { WriteFile(dir_ / "H.DAT", bytes); }
  void SetIx(const std::string& bytes) const { WriteFile(dir_ / "H.IX", bytes); }

  TempDir dir_;
  std::string base_ = DosPathOf(dir_.path()) + "\\H";
};

// A header the store could never have written is refused at open with
// 10010 "File defect, that can be corrected by rebuild"; the rebuild then
// mends the fileblock.
TEST_F(HostileInput, ImpossibleHeadersAreRefusedAtOpen) {
  struct Case {
    const char* name;
    std::function<void(std::string& dat, std::string& ix)> damage;
  };
  const Case cases[] = {
      // UsedRecords computed slot count - free count, a signed overflow.
      {"data: free count above the slot count", [](std::string& d, std::string&) { PutLong(d, 4, 0x46000000); }},
      {"data: negative slot count", [](std::string& d, std::string&) { PutLong(d, 8, -5); }},
      {"data: highest slot count", [](std::string& d, std::string&) { PutLong(d, 8, 0x7FFFFFFF); }},
      {"data: free head beyond the slots", [](std::string& d, std::string&) { PutLong(d, 0, 99); }},
      {"data: free records but no free head", [](std::string& d, std::string&) { PutLong(d, 0, -1); }},
      // The next page allocation zero-filled the index up to that page:
      // a file of terabytes.
      {"key: slot count beyond the index file", [](std::string&, std::string& i) { PutLong(i, 8, 400000000); }},
      {"key: root page beyond the slots", [](std::string&, std::string& i) { PutLong(i, 16, 77); }},
      {"key: free count above the slot count", [](std::string&, std::string& i) { PutLong(i, 750 + 4, 50); }},
      {"key: entries but no root", [](std::string&, std::string& i) { PutLong(i, 16, 0); }},
      {"key: negative entry count", [](std::string&, std::string& i) { PutLong(i, 22, -3); }},
  };
  Build(70, {5, 9});
  const std::string dat = Dat();
  const std::string ix = Ix();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d = dat;
    std::string i = ix;
    c.damage(d, i);
    SetDat(d);
    SetIx(i);
    // The check names the damage too (a slot count of 2147483647 once
    // overflowed in it).
    EXPECT_NE(CheckFileblock(base_), std::vector<std::string>{});
    Fileblock* fb = Open();
    EXPECT_EQ(fb, nullptr);
    EXPECT_EQ(StoreError, 10010);
    if (fb != nullptr) CloseFileblock(fb);
    ReorganizeFileblock(base_, kLength, 2, kKeys,
                        [](std::string& key, const void* record, uint16_t keyNumber) {
                          const char* bytes = static_cast<const char*>(record) + 4;
                          key = keyNumber == 1 ? std::string(bytes, 3) : std::string(bytes + 3, 5);
                        });
    EXPECT_TRUE(StoreOk) << StoreError;
    EXPECT_EQ(CheckFileblock(base_), std::vector<std::string>{});
  }
}

// The free list is a chain through the deleted records. A chain that loops
// back hands out slots until it reaches one in use again: that slot's link
// is its marker 0, which is no link, so the store stops with 10170 instead
// of overwriting the record.
TEST_F(HostileInput, AFreeListThatLoopsNeverOverwritesARecord) {
  Build(10, {3, 7});  // free list 7 -> 3 -> end
  std::string dat = Dat();
  ASSERT_EQ(GetLong(dat, 0), 7);
  PutLong(dat, 3 * kLength, 7);  // 3 -> 7: a loop
  SetDat(dat);
  Fileblock* fb = Open();
  ASSERT_NE(fb, nullptr) << StoreError;
  std::vector<int32_t> handedOut;
  for (int i = 0; i < 3; ++i) {
    int32_t number = 0;
    const auto record = Record(50 + i);
    AddRecord(fb, number, record.data());
    if (!StoreOk) break;
    handedOut.push_back(number);
  }
  EXPECT_EQ(StoreError, 10170);
  EXPECT_EQ(handedOut, (std::vector<int32_t>{7, 3}));
  CloseFileblock(fb);
  const std::string after = Dat();
  for (int n : {1, 2, 4, 5, 6, 8, 9, 10}) {
    const auto record = Record(n);
    EXPECT_EQ(after.substr(static_cast<size_t>(n) * kLength, kLength), std::string(record.begin(), record.end())) << n;
  }
}

// An inner page that holds no entries (a page the store never writes) ends
// an insertion or a deletion beneath it with 10170: there is no separator
// to rotate or merge through.
TEST_F(HostileInput, AnEmptyInnerPageStopsChangesWith10170) {
  Build(70);
  std::string ix = Ix();
  const int32_t root = GetLong(ix, 16);
  ASSERT_NE(GetLong(ix, static_cast<size_t>(root) * kIndexRecord + 2), 0) << "the root of key 1 is an inner page";
  ix[static_cast<size_t>(root) * kIndexRecord] = 0;
  ix[static_cast<size_t>(root) * kIndexRecord + 1] = 0;
  SetIx(ix);
  Fileblock* fb = Open();
  ASSERT_NE(fb, nullptr) << StoreError;
  // Deleting from the leftmost leaf until it must borrow or merge.
  for (int n = 1; n <= 40 && StoreOk; ++n) DeleteKey(fb, 1, n, std::to_string(100 + n));
  EXPECT_EQ(StoreError, 10170);
  for (int n = 71; n <= 200 && StoreOk; ++n) AddKey(fb, 1, n, std::to_string(n));
  EXPECT_FALSE(StoreOk);
  CloseFileblock(fb);
}

// A record whose key does not fit its key (a set number of more digits
// than key 1 holds, in a record from somewhere else) cannot be indexed: the
// rebuild reports it in the duplicate report and removes it, as it does for
// a duplicate, and rebuilds the rest.
TEST_F(HostileInput, ReorganizationReportsARecordWhoseKeyDoesNotFit) {
  Build(5);
  std::string dat = Dat();
  dat.replace(3 * kLength + 4, 5, "12345");  // record 3's key 1 is 5 characters long
  SetDat(dat);
  ReorganizeFileblock(base_, kLength, 2, kKeys, [](std::string& key, const void* record, uint16_t keyNumber) {
    const char* bytes = static_cast<const char*>(record) + 4;
    key = keyNumber == 1 ? std::string(bytes, std::isdigit(static_cast<unsigned char>(bytes[3])) ? 5 : 3)
                         : std::string(bytes + 3, 5);
  });
  ASSERT_TRUE(StoreOk) << StoreError;
  EXPECT_EQ(CheckFileblock(base_), std::vector<std::string>{});
  Fileblock* fb = Open();
  ASSERT_NE(fb, nullptr) << StoreError;
  EXPECT_EQ(UsedRecords(fb), 4);
  CloseFileblock(fb);
  const std::string report = ReadFile(dir_ / "H.MSG");
  EXPECT_EQ(report.rfind("Key 12345\r\nwith Number 1 duplicate!\r\nDump follows\r\n", 0), 0u) << report;
  EXPECT_NE(report.find(dat.substr(3 * kLength, kLength)), std::string::npos);
}

}  // namespace
}  // namespace kaliven::test
