// Keys: order, duplicates, splitting, rotation, borrowing and merging, as the
// index file shows them.
#include <cstdio>

#include "store/check.h"
#include "store/coding.h"
#include "store/store_testing.h"

namespace kaliven::test {
namespace {

using store::DecodeLong;

// The zero padding makes byte order equal numeric order up to 999: K002 sorts before K010, whereas
// K2 would sort after K10.
std::string Name(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "K%03d", i);
  return text;
}

class KeysTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Each pair is a key's length and its duplicates flag, so only key 2 accepts equal strings.
    Create("KEYS", 30, {{4, 0}, {9, 1}, {30, 0}});
    fb_ = Open("KEYS");
    // Records for the entries to name.
    const auto record = MakeRecord(30, "r");
    int32_t n = 0;
    // The consistency check wants every entry's record number within the data slots, and the tests
    // add entries with numbers up to 500.
    for (int i = 0; i < 600; ++i) AddRecord(fb_, n, record.data());
  }
  void TearDown() override {
    if (fb_ != nullptr) CloseFileblock(fb_);
    StoreTest::TearDown();
  }
  // Field of key 1's header on disk (after a flush).
  int32_t KeyHeaderField(size_t offset) {
    // Without the flush, the header on disk could lag behind the one in memory.
    FlushFileblock(fb_);
    const std::string index = ReadFile(Host("KEYS.IX"));
    // Key 1's section starts at byte 0 of the index file, so a field's offset in the header is
    // also its offset in the file.
    return DecodeLong(reinterpret_cast<const uint8_t*>(index.data()) + offset);
  }
  std::vector<std::string> Walk(uint16_t key) {
    std::vector<std::string> keys;
    std::string text;
    int32_t record = 0;
    FindKey(fb_, key, record, "");  // position before the first entry
    for (;;) {
      // Text and record of the last entry go back in as the starting point; on key 2 the record
      // number is what tells equal strings apart.
      NextKey(fb_, key, record, text);
      if (!StoreOk) break;
      keys.push_back(text);
    }
    // Any error stops the loop, so this makes sure it was the end of the key and not a failed
    // read.
    EXPECT_EQ(StoreError, 10250);
    return keys;
  }
  void AddNames(int from, int to) {
    for (int i = from; i <= to; ++i) {
      AddKey(fb_, 1, i, Name(i));
      ASSERT_STORE_OK();
    }
  }
  void ExpectConsistent() {
    // The checker opens the fileblock by name and sees just what has reached the files.
    FlushFileblock(fb_);
    const auto faults = CheckFileblock(Dos("KEYS"));
    EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults.front());
  }
  Fileblock* fb_ = nullptr;
};

TEST_F(KeysTest, EmptyKey) {
  int32_t record = 0;
  FindKey(fb_, 1, record, "A");
  EXPECT_STORE_ERROR(10200);
  std::string text = "A";
  NextKey(fb_, 1, record, text);
  EXPECT_STORE_ERROR(10250);
  DeleteKey(fb_, 1, 1, "A");
  EXPECT_STORE_ERROR(10220);
}

TEST_F(KeysTest, ByteOrderOfKeys) {
  // Bytes compare as unsigned, so \xC0 comes last, and a prefix such as AB precedes ABC. Record
  // numbers follow this list, which gives ABC number 4.
  const char* added[] = {"ABD", "\xC0", "AB", "ABC", "Z", "a"};
  int32_t n = 1;
  for (const char* key : added) AddKey(fb_, 1, n++, key);
  EXPECT_EQ(Walk(1), (std::vector<std::string>{"AB", "ABC", "ABD", "Z", "a", "\xC0"}));
  int32_t record = 0;
  FindKey(fb_, 1, record, "ABC");
  EXPECT_EQ(record, 4);
  FindKey(fb_, 1, record, "ABE");
  EXPECT_STORE_ERROR(10200);
}

TEST_F(KeysTest, DuplicatesOrderedByRecordNumber) {
  AddKey(fb_, 2, 7, "ABC");
  AddKey(fb_, 2, 3, "ABC");
  AddKey(fb_, 2, 5, "ABB");
  ASSERT_STORE_OK();
  int32_t record = 0;
  FindKey(fb_, 2, record, "ABC");
  EXPECT_STORE_OK();
  EXPECT_EQ(record, 3);
  std::string text = "ABC";
  NextKey(fb_, 2, record, text);
  EXPECT_EQ(record, 7);
  AddKey(fb_, 2, 3, "ABC");
  EXPECT_STORE_ERROR(10230);
  // The next entry is ABB, which merely begins with AB: a prefix is no match.
  FindKey(fb_, 2, record, "AB");
  EXPECT_STORE_ERROR(10200);
  DeleteKey(fb_, 2, 3, "ABC");
  FindKey(fb_, 2, record, "ABC");
  EXPECT_EQ(record, 7);
  DeleteKey(fb_, 2, 99, "ABC");
  EXPECT_STORE_ERROR(10220);
}

TEST_F(KeysTest, UniqueKeyIgnoresRecordNumbers) {
  AddKey(fb_, 1, 4, "ABC");
  AddKey(fb_, 1, 9, "ABC");
  EXPECT_STORE_ERROR(10230);
  // Record number 99 was never stored with ABC, yet the entry goes: on a unique key the string
  // alone identifies it.
  DeleteKey(fb_, 1, 99, "ABC");
  EXPECT_STORE_OK();
  int32_t record = 0;
  FindKey(fb_, 1, record, "ABC");
  EXPECT_STORE_ERROR(10200);
}

TEST_F(KeysTest, KeyLengthsAndCutting) {
  AddKey(fb_, 2, 1, "0123456789");  // 10 characters on a key of length 9
  EXPECT_STORE_ERROR(10125);
  const std::string longKey(40, 'L');
  AddKey(fb_, 3, 1, longKey);  // cut to 30 first
  EXPECT_STORE_OK();
  int32_t record = 0;
  // The search string is cut to 30 characters as well, so XYZ drops off and the stored key
  // matches.
  FindKey(fb_, 3, record, std::string(30, 'L') + "XYZ");
  EXPECT_STORE_OK();
  EXPECT_EQ(record, 1);
  EXPECT_EQ(Walk(3), (std::vector<std::string>{std::string(30, 'L')}));
  ExpectConsistent();
}

TEST_F(KeysTest, SixtyThirdKeySplitsTheRoot) {
  AddNames(1, 62);
  EXPECT_EQ(KeyHeaderField(8), 1);   // one page
  // A full page of 62 plus the new key makes 63: 31 stay, 31 move to a second page, and the middle
  // one becomes the sole entry of a new root, page 3.
  AddNames(63, 63);
  EXPECT_EQ(KeyHeaderField(8), 3);   // slot count
  EXPECT_EQ(KeyHeaderField(16), 3);  // root
  EXPECT_EQ(KeyHeaderField(22), 63);
  const std::string index = ReadFile(Host("KEYS.IX"));
  // Page sizes for key lengths 4, 9 and 30, for example 62 * (4 + 9) + 6 = 812. Index record 0
  // holds the headers, so page n of key 1 starts at n times this sum.
  const size_t recordSize = 812 + 1122 + 2424;
  auto count = [&](size_t page) { return static_cast<uint8_t>(index[page * recordSize]); };
  EXPECT_EQ(count(1), 31);
  EXPECT_EQ(count(2), 31);
  EXPECT_EQ(count(3), 1);
  ExpectConsistent();
}

TEST_F(KeysTest, FullPageRotatesIntoItsSibling) {
  AddNames(1, 63);    // leaves of 31 and 31
  AddNames(64, 94);   // right leaf full (62)
  AddNames(95, 95);   // rotates into the left leaf instead of splitting
  // A split would have taken a fourth page.
  EXPECT_EQ(KeyHeaderField(8), 3);
  ExpectConsistent();
  std::vector<std::string> expected;
  for (int i = 1; i <= 95; ++i) expected.push_back(Name(i));
  EXPECT_EQ(Walk(1), expected);
}

TEST_F(KeysTest, DeleteBorrowsThenMergesThenEmpties) {
  AddNames(1, 64);  // leaves of 31 and 33
  DeleteKey(fb_, 1, 1, Name(1));  // left 30, right 33: borrow one
  ASSERT_STORE_OK();
  EXPECT_EQ(KeyHeaderField(4), 0);  // no page freed
  ExpectConsistent();
  // The 30 entries left, the separator from the root and the 31 on the right make 62, exactly one
  // full page. The emptied leaf and the old root go to the free list.
  DeleteKey(fb_, 1, 2, Name(2));  // left 30 again, right 31: merge, root collapses
  ASSERT_STORE_OK();
  EXPECT_EQ(KeyHeaderField(4), 2);  // two pages free
  EXPECT_EQ(KeyHeaderField(22), 62);
  ExpectConsistent();
  // The one remaining page is the root, which may hold fewer than 31 entries, so no borrowing or
  // merging happens until it is empty and freed.
  for (int i = 3; i <= 64; ++i) {
    DeleteKey(fb_, 1, i, Name(i));
    ASSERT_STORE_OK();
  }
  EXPECT_EQ(KeyHeaderField(16), 0);  // root
  EXPECT_EQ(KeyHeaderField(4), 3);   // every page free
  EXPECT_EQ(KeyHeaderField(22), 0);
  ExpectConsistent();
}

TEST_F(KeysTest, ReopenedFileblockReadsBack) {
  for (int i = 1; i <= 500; ++i) {
    // 500 entries share 37 names, 13 or 14 records to each, so runs of equal strings spread over
    // several pages.
    AddKey(fb_, 2, i, Name(i % 37));
    ASSERT_STORE_OK();
  }
  const std::vector<std::string> before = Walk(2);
  CloseFileblock(fb_);
  // Read after the close, so that the copy holds everything written back.
  const std::string index = ReadFile(Host("KEYS.IX"));
  fb_ = Open("KEYS");
  EXPECT_EQ(Walk(2), before);
  CloseFileblock(fb_);
  EXPECT_EQ(ReadFile(Host("KEYS.IX")), index);  // reading changes nothing
  EXPECT_TRUE(CheckFileblock(Dos("KEYS")).empty());
}

}  // namespace
}  // namespace kaliven::test
