// Fileblocks and records as the files show them.
#include <sys/stat.h>

#include <cstring>

#include "store/check.h"
#include "store/coding.h"
#include "store/store_testing.h"

namespace kaliven::test {
namespace {

using store::DecodeLong;

class RecordsTest : public StoreTest {
 protected:
  // Reads the host file afresh at each call, so it shows what has reached the file, not what the
  // store holds in memory. A file too short for the four bytes gives 0x7FFFFFFF, a value no test
  // expects, so the check fails without reading past the end.
  int32_t LongAt(const std::string& file, size_t offset) {
    const std::string bytes = ReadFile(Host(file));
    if (bytes.size() < offset + 4) return 0x7FFFFFFF;
    return DecodeLong(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
  }
};

// The refused lengths end at 21, and 22 is accepted at the end, which pins the lower limit. In the
// last case the first key is good and only the second is bad, so every descriptor has to be
// checked.
TEST_F(RecordsTest, CreationChecksLeaveNoFiles) {
  const KeyDescriptor good{5, 0};
  const KeyDescriptor eleven[11] = {};
  const struct {
    int32_t length;
    uint16_t keyCount;
    std::vector<KeyDescriptor> keys;
    uint16_t error;
  } cases[] = {
      {21, 1, {good}, 10020},         {0, 1, {good}, 10020},      {-5, 0, {}, 10020},
      {100, 11, {}, 10050},           {100, 1, {{0, 0}}, 10055},  {100, 2, {good, {31, 1}}, 10055},
  };
  for (const auto& c : cases) {
    // The eleven-key case has an empty vector, so it passes a real array of eleven instead; the
    // count is then the only thing wrong.
    CreateFileblock(Dos("BAD"), c.length, c.keyCount, c.keyCount == 11 ? eleven : c.keys.data());
    EXPECT_STORE_ERROR(c.error);
    EXPECT_FALSE(FileExists(Host("BAD.DAT")));
    EXPECT_FALSE(FileExists(Host("BAD.IX")));
  }
  CreateFileblock(Dos("GOOD"), 22, 1, &good);
  EXPECT_STORE_OK();
}

TEST_F(RecordsTest, NewDataFileIsOneHeaderRecord) {
  Create("NEW", 50, {{3, 0}, {9, 1}});
  const std::string data = ReadFile(Host("NEW.DAT"));
  ASSERT_EQ(data.size(), 50u);
  // Four FF bytes are -1, the free head of an empty chain.
  EXPECT_EQ(data.substr(0, 4), std::string(4, '\xFF'));
  EXPECT_EQ(LongAt("NEW.DAT", 4), 0);
  EXPECT_EQ(LongAt("NEW.DAT", 8), 0);
  EXPECT_EQ(LongAt("NEW.DAT", 12), 50);
  EXPECT_EQ(LongAt("NEW.DAT", 16), 2);
  EXPECT_EQ(data.substr(20), std::string(30, '\0'));
  // Index record 0: the two key headers, 591 + 1122 bytes.
  const std::string index = ReadFile(Host("NEW.IX"));
  // Each key header takes as many bytes as the page size stored at its byte 12, so the second
  // starts at 750. Both sizes fit the 6 + 62 * k rule: 750 with k = 12 and 1122 with k = 18.
  ASSERT_EQ(index.size(), 750u + 1122u);
  EXPECT_EQ(LongAt("NEW.IX", 0), -1);
  EXPECT_EQ(LongAt("NEW.IX", 12), 750);
  EXPECT_EQ(LongAt("NEW.IX", 750 + 12), 1122);
  EXPECT_EQ(index[750 + 20], 1);
  EXPECT_TRUE(CheckFileblock(Dos("NEW")).empty());
}

// Follows the chain of deleted records through the file: the slot freed last becomes the head and
// is reused first.
TEST_F(RecordsTest, FreeRecordChainOnDisk) {
  Create("FREE", 30, {});
  Fileblock* fb = Open("FREE");
  const auto record = MakeRecord(30, "abc");
  int32_t n = 0;
  for (int i = 1; i <= 3; ++i) {
    AddRecord(fb, n, record.data());
    ASSERT_STORE_OK();
    EXPECT_EQ(n, i);
  }
  DeleteRecord(fb, 2);
  ASSERT_STORE_OK();
  // Deleting lowers the used count, 3 - 1 = 2, but the slot count stays 3, as the file does not
  // shrink.
  EXPECT_EQ(UsedRecords(fb), 2);
  EXPECT_EQ(RecordSlots(fb), 3);
  FlushFileblock(fb);
  EXPECT_EQ(LongAt("FREE.DAT", 2 * 30), -1);  // record 2's marker while deleted
  AddRecord(fb, n, record.data());
  EXPECT_EQ(n, 2);
  // The order matters: 1 is freed first and 3 second, so the chain read below is 3 -> 1 -> -1.
  DeleteRecord(fb, 1);
  DeleteRecord(fb, 3);
  ASSERT_STORE_OK();
  CloseFileblock(fb);
  EXPECT_EQ(fb, nullptr);
  EXPECT_EQ(LongAt("FREE.DAT", 0), 3);       // free head
  EXPECT_EQ(LongAt("FREE.DAT", 4), 2);       // free count
  EXPECT_EQ(LongAt("FREE.DAT", 3 * 30), 1);  // record 3 links to 1
  EXPECT_EQ(LongAt("FREE.DAT", 1 * 30), -1);
  EXPECT_TRUE(CheckFileblock(Dos("FREE")).empty());
}

// With one record in the file, 0 and 2 are the nearest numbers outside the range. Record 0 is the
// header, and putting it has an error of its own.
TEST_F(RecordsTest, RecordNumbersOutOfRange) {
  Create("RANGE", 30, {});
  Fileblock* fb = Open("RANGE");
  const auto record = MakeRecord(30, "x");
  int32_t n = 0;
  AddRecord(fb, n, record.data());
  DeleteRecord(fb, 0);
  EXPECT_STORE_ERROR(10135);
  DeleteRecord(fb, 2);
  EXPECT_STORE_ERROR(10135);
  PutRecord(fb, 0, record.data(), false);
  EXPECT_STORE_ERROR(10130);
  std::vector<uint8_t> read(30);
  // GetRecord does not compare the number with the slot count. Record 5 would start at byte 150 of
  // a 60-byte file, so the error comes from the read itself.
  GetRecord(fb, 5, read.data());
  EXPECT_STORE_ERROR(10070);
  const auto changed = MakeRecord(30, "changed");
  PutRecord(fb, 1, changed.data(), false);
  GetRecord(fb, 1, read.data());
  EXPECT_STORE_OK();
  EXPECT_EQ(read, changed);
  CloseFileblock(fb);
}

TEST_F(RecordsTest, UpdateFlagMarksUnsavedChanges) {
  Create("FLAG", 30, {{4, 0}});
  Fileblock* fb = Open("FLAG");
  const auto record = MakeRecord(30, "x");
  int32_t n = 0;
  AddRecord(fb, n, record.data());
  // Byte 20 of the data file is the update flag. AddRecord sets it before it changes anything, so
  // it is on disk without a flush.
  EXPECT_EQ(ReadFile(Host("FLAG.DAT"))[20], 1);
  // A second open while the first has unsaved changes is refused.
  Fileblock* second = nullptr;
  OpenFileblock(second, Dos("FLAG"), false, false, false, false);
  EXPECT_STORE_ERROR(10010);
  EXPECT_EQ(second, nullptr);
  FlushFileblock(fb);
  EXPECT_EQ(ReadFile(Host("FLAG.DAT"))[20], 0);
  // A key change must raise the flag again after the flush cleared it, even though no record is
  // touched.
  AddKey(fb, 1, n, "ab");
  EXPECT_EQ(ReadFile(Host("FLAG.DAT"))[20], 1);
  CloseFileblock(fb);
  EXPECT_EQ(ReadFile(Host("FLAG.DAT"))[20], 0);
  EXPECT_TRUE(CheckFileblock(Dos("FLAG")).empty());
}

TEST_F(RecordsTest, EntryChecks) {
  std::vector<uint8_t> buffer(30);
  int32_t n = 0;
  AddRecord(nullptr, n, buffer.data());
  EXPECT_STORE_ERROR(10445);
  Create("CHECK", 30, {{4, 0}});
  Fileblock* fb = Open("CHECK");
  // Keeps the old address, since closing sets fb to null. The entry check must refuse a closed
  // fileblock with the same error as a null one.
  Fileblock* stale = fb;
  CloseFileblock(fb);
  GetRecord(stale, 1, buffer.data());
  EXPECT_STORE_ERROR(10445);
  fb = Open("CHECK");
  // The fileblock has one key, so 2 is just above the valid key numbers and 0 just below.
  AddKey(fb, 2, 1, "x");
  EXPECT_STORE_ERROR(10164);
  AddKey(fb, 0, 1, "x");
  EXPECT_STORE_ERROR(10164);
  CloseFileblock(fb);
  // The store is already running, so a second start is refused; after the exit below, another exit
  // and an open both give 10455.
  StoreInit(0, 0, 0);
  EXPECT_STORE_ERROR(10450);
  StoreExit();
  EXPECT_STORE_OK();
  StoreExit();
  EXPECT_STORE_ERROR(10455);
  OpenFileblock(fb, Dos("CHECK"), false, false, false, false);
  EXPECT_STORE_ERROR(10455);
  // The successful start returns 8 although 2 was passed; the repeated one returns 0 and sets the
  // error.
  EXPECT_EQ(StoreInit(2, 0x40000000, 0), 8);
  EXPECT_STORE_OK();
  EXPECT_EQ(StoreInit(2, 0x40000000, 0), 0);
  EXPECT_STORE_ERROR(10450);
}

TEST_F(RecordsTest, BaseNameWithDotInDirectoryAndSplitIndex) {
  ASSERT_EQ(::mkdir(Host("DB.X").c_str(), 0755), 0);
  // The dot belongs to the directory and must not be taken for the start of an extension, or the
  // files would land outside DB.X.
  Create("DB.X\\KALIVEN", 30, {{4, 0}});
  EXPECT_TRUE(FileExists(Host("DB.X/KALIVEN.DAT")));
  EXPECT_TRUE(FileExists(Host("DB.X/KALIVEN.IX")));
  // A semicolon separates the data part from the index part. The .DIA file checked below takes its
  // name from the data part.
  const std::string split = Dos("DATA") + ";" + Dos("IDX");
  CreateFileblock(split, 30, 1, std::vector<KeyDescriptor>{{4, 0}}.data());
  ASSERT_STORE_OK();
  Fileblock* fb = nullptr;
  OpenFileblock(fb, split, false, false, true, false);
  ASSERT_STORE_OK();
  EXPECT_TRUE(FileExists(Host("DATA.DAT")));
  EXPECT_TRUE(FileExists(Host("DATA.DIA")));
  EXPECT_TRUE(FileExists(Host("IDX.IX")));
  CloseFileblock(fb);
}

TEST_F(RecordsTest, DamagedHeadersRefuseToOpen) {
  Create("BAD", 30, {{4, 0}});
  std::string index = ReadFile(Host("BAD.IX"));
  // No high byte can make this size valid: 7 + 256 * h is odd, while 6 + 62 * k is even.
  index[12] = 7;  // page size 7 + 256 * ...: not 6 + 62k
  WriteFile(Host("BAD.IX"), index);
  Fileblock* fb = nullptr;
  OpenFileblock(fb, Dos("BAD"), false, false, false, false);
  EXPECT_STORE_ERROR(10120);
  std::string data = ReadFile(Host("BAD.DAT"));
  // Eleven is a key count that creation refuses as well. The index is still damaged here, so
  // getting 10060 and not 10120 shows that the data header is checked first.
  data[16] = 11;
  WriteFile(Host("BAD.DAT"), data);
  OpenFileblock(fb, Dos("BAD"), false, false, false, false);
  EXPECT_STORE_ERROR(10060);
  OpenFileblock(fb, Dos("MISSING"), false, false, false, false);
  EXPECT_STORE_ERROR(9903);
  EXPECT_EQ(fb, nullptr);
}

}  // namespace
}  // namespace kaliven::test
