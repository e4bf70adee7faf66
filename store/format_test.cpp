// Files built byte by byte from the layouts are read by the store, and the
// store's own files keep those layouts.
#include "store/check.h"
#include "store/coding.h"
#include "store/store_testing.h"

namespace kaliven::test {
namespace {

// Pins the on-disk format from both sides. A small builder appends longs, words, bytes and text
// through the store's own encoders, and its padding moves the next append to a fixed offset. One
// test writes such images to disk and reads them through the store; the other lets the store
// create files and compares their bytes with built ones.
class Bytes {
 public:
  Bytes& Long(int32_t value) {
    uint8_t b[4];
    store::EncodeLong(b, value);
    data_.append(reinterpret_cast<char*>(b), 4);
    return *this;
  }
  Bytes& Word(uint16_t value) {
    uint8_t b[2];
    store::EncodeFixed16(b, value);
    data_.append(reinterpret_cast<char*>(b), 2);
    return *this;
  }
  Bytes& Byte(uint8_t value) {
    data_.push_back(static_cast<char>(value));
    return *this;
  }
  Bytes& Text(const std::string& text) {
    data_ += text;
    return *this;
  }
  // Sets the total size, not an amount to add; a size below the current one would cut bytes off.
  Bytes& PadTo(size_t size) {
    data_.resize(size, '\0');
    return *this;
  }
  const std::string& str() const { return data_; }

 private:
  std::string data_;
};

using FormatTest = StoreTest;

TEST_F(FormatTest, HandBuiltFilesAreRead) {
  // Data file: record length 30, two records, one key.
  Bytes data;
  // The header fills slot 0, so record n starts at n * 30.
  data.Long(-1).Long(0).Long(2).Long(30).Long(1).Byte(0).PadTo(30);
  // The leading 0 marks a record in use; its text starts at byte 4.
  data.Long(0).Text("first record").PadTo(60);
  data.Long(0).Text("second record").PadTo(90);
  WriteFile(Host("HAND.DAT"), data.str());
  // Index file: key length 4, page size 812; one leaf page holding BB -> 1
  // and AA -> 2, in key order.
  Bytes index;
  // Page size 812 is 62 entries of 4 + 9 bytes plus 6.
  index.Long(-1).Long(0).Long(1).Long(812).Long(1).Byte(0).Byte(0).Long(2).PadTo(812);
  index.Word(2).Long(0);
  // Each entry takes 13 bytes: record number, a zero long, length byte and four key bytes, so "AA"
  // is padded from 829 to 831.
  index.Long(2).Long(0).Byte(2).Text("AA").PadTo(812 + 6 + 13 + 0).PadTo(812 + 6 + 13);
  index.Long(1).Long(0).Byte(2).Text("BB").PadTo(812 + 6 + 26).PadTo(2 * 812);
  WriteFile(Host("HAND.IX"), index.str());
  EXPECT_TRUE(CheckFileblock(Dos("HAND")).empty());

  Fileblock* fb = Open("HAND");
  int32_t record = 0;
  FindKey(fb, 1, record, "AA");
  EXPECT_STORE_OK();
  EXPECT_EQ(record, 2);
  std::string key = "AA";
  NextKey(fb, 1, record, key);
  EXPECT_STORE_OK();
  EXPECT_EQ(key, "BB");
  EXPECT_EQ(record, 1);
  std::vector<uint8_t> read(30);
  GetRecord(fb, record, read.data());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read.data()) + 4, 12), "first record");
  EXPECT_EQ(UsedRecords(fb), 2);
  CloseFileblock(fb);
  // Nothing was changed, so nothing was written.
  EXPECT_EQ(ReadFile(Host("HAND.DAT")), data.str());
  EXPECT_EQ(ReadFile(Host("HAND.IX")), index.str());
}

TEST_F(FormatTest, StoreWritesTheLayouts) {
  Create("OWN", 30, {{4, 1}});
  Fileblock* fb = Open("OWN");
  const auto record = MakeRecord(30, "r");
  int32_t n = 0;
  AddRecord(fb, n, record.data());
  AddRecord(fb, n, record.data());
  // Record 2 goes in first, yet the page expected below lists record 1 first: equal keys are
  // ordered by record number.
  AddKey(fb, 1, 2, "XY");
  AddKey(fb, 1, 1, "XY");
  CloseFileblock(fb);
  ASSERT_STORE_OK();
  Bytes header;
  header.Long(-1).Long(0).Long(2).Long(30).Long(1).Byte(0);
  EXPECT_EQ(ReadFile(Host("OWN.DAT")).substr(0, 21), header.str());
  Bytes index;
  index.Long(-1).Long(0).Long(1).Long(812).Long(1).Byte(1).Byte(0).Long(2);
  const std::string written = ReadFile(Host("OWN.IX"));
  // One header record plus one leaf page.
  ASSERT_EQ(written.size(), 2u * 812u);
  EXPECT_EQ(written.substr(0, 26), index.str());
  Bytes page;
  page.Word(2).Long(0).Long(1).Long(0).Byte(2).Text("XY").Word(0).Long(2).Long(0).Byte(2).Text("XY").Word(0);
  EXPECT_EQ(written.substr(812, page.str().size()), page.str());
}

}  // namespace
}  // namespace kaliven::test
