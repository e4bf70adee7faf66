// Reorganization: renumbering, duplicate removal and report, restart states,
// old data files of odd shapes, the progress hook and refused runs.
#include "store/reorganize.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/drives.h"
#include "platform/files.h"
#include "store/check.h"
#include "store/store.h"
#include "tests/support/test_support.h"

namespace kaliven {
namespace {

using test::DosPathOf;
using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A small record: deletion marker, number (key 1 in decimal), a name of up
// to 8 characters (key 2), then filler bytes that include line ends, zero
// and FFh, so that a report dump must be written byte for byte.
constexpr int32_t kLength = 32;

// The first four bytes stay zero, which marks the record as not deleted. With kLength 32 the name
// starts at byte 9 and the filler takes bytes 20 to 31, so a name of more than 11 characters would
// be overwritten by the filler.
std::string Record(int32_t number, const std::string& name) {
  std::string record(kLength, '\0');
  std::memcpy(&record[4], &number, 4);
  record[8] = char(name.size());
  std::memcpy(&record[9], name.data(), name.size());
  // The length 12 is given because the text holds a zero byte; without it the string would end
  // after the first CR LF.
  const std::string filler("\r\n\0\xFF\x1A tail\r\n", 12);
  record.replace(20, filler.size(), filler);
  return record;
}

// Reads the fields back from where Record puts them. Key 1 is decimal text, so it sorts as text:
// "10" comes before "9". Tests that compare whole key lists use numbers with equally many digits,
// where both orders agree.
void BuildTestKey(std::string& key, const void* record, uint16_t keyNumber) {
  const auto* bytes = static_cast<const char*>(record);
  int32_t number = 0;
  // The record is an untyped byte buffer, so the number is copied out rather than read through a
  // cast pointer that might be misaligned.
  std::memcpy(&number, bytes + 4, 4);
  if (keyNumber == 1) key = std::to_string(number);
  if (keyNumber == 2) key.assign(bytes + 9, uint8_t(bytes[8]));
}

// Each pair is the key length and whether duplicates are allowed. Key 1 takes 3 characters, so a
// number above 999 would not fit.
constexpr KeyDescriptor kUniqueThenDuplicates[2] = {{3, 0}, {9, 1}};
// With duplicates barred on both keys, a record can pass key 1 and still be refused by key 2.
constexpr KeyDescriptor kBothUnique[2] = {{3, 0}, {9, 0}};

using KeyEntries = std::vector<std::pair<std::string, int32_t>>;

// Gives each test an initialized store and a folder of its own. Results come back through the
// globals StoreOk and StoreError, so a test must look at them, or copy them, before its next store
// call.
class ReorganizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StoreInit(0, 40000, 0);
    ASSERT_TRUE(StoreOk) << StoreError;
    ReorganizeProgress = nullptr;
  }
  void TearDown() override {
    // The hook is a global, so one left set would also be called during the runs of later tests.
    ReorganizeProgress = nullptr;
    StoreExit();
  }

  // The host path of a file in the test folder, for direct file checks; base_ names the same files
  // in DOS form for the store.
  std::string Host(const std::string& extension) const { return dir_ / ("DB." + extension); }

  // A fileblock holding records (keys are not needed: the run builds them);
  // the records numbered in deleted are deleted afterwards.
  void WriteDatabase(const std::vector<std::string>& records, const std::vector<int32_t>& deleted = {},
                     const KeyDescriptor* keys = kUniqueThenDuplicates) {
    // Case loops call this again on the same names and count only the new records, so creation has
    // to replace whatever the previous case left.
    CreateFileblock(base_, kLength, 2, keys);
    ASSERT_TRUE(StoreOk) << StoreError;
    Fileblock* fileblock = nullptr;
    OpenFileblock(fileblock, base_, false, false, false, false);
    ASSERT_TRUE(StoreOk) << StoreError;
    // Records are added without keys and get the numbers 1, 2, 3 and so on. The numbers in deleted
    // are these record numbers, not key 1 values: {2, 4} after Record(11) to Record(15) removes 12
    // and 14.
    for (const std::string& record : records) {
      int32_t number = 0;
      AddRecord(fileblock, number, record.data());
      ASSERT_TRUE(StoreOk) << StoreError;
    }
    for (int32_t number : deleted) {
      DeleteRecord(fileblock, number);
      ASSERT_TRUE(StoreOk) << StoreError;
    }
    // The fileblock must be closed before a run, which needs the data file to itself.
    CloseFileblock(fileblock);
    ASSERT_TRUE(StoreOk) << StoreError;
  }

  void Reorganize(const KeyDescriptor* keys = kUniqueThenDuplicates) {
    ReorganizeFileblock(base_, kLength, 2, keys, BuildTestKey);
  }

  // The counts start at -1 so that a failed open cannot pass for an empty fileblock, whose counts
  // are 0.
  struct Contents {
    int32_t used = -1;
    int32_t slots = -1;
    std::vector<std::string> records;  // every slot, deleted ones included
    KeyEntries key1;
    KeyEntries key2;
  };

  // Everything the fileblock holds, read back through the store.
  Contents Read() {
    Contents contents;
    Fileblock* fileblock = nullptr;
    OpenFileblock(fileblock, base_, true, false, false, false);
    // EXPECT with an explicit return is used because the fatal ASSERT macros only work in
    // functions that return void.
    EXPECT_TRUE(StoreOk) << StoreError;
    if (!StoreOk) return contents;
    contents.used = UsedRecords(fileblock);
    contents.slots = RecordSlots(fileblock);
    // Record numbers start at 1, since the first record of the data file is its header. Reading a
    // deleted slot must succeed too.
    for (int32_t number = 1; number <= contents.slots; ++number) {
      std::string record(kLength, '\0');
      GetRecord(fileblock, number, record.data());
      EXPECT_TRUE(StoreOk) << StoreError;
      contents.records.push_back(record);
    }
    contents.key1 = Walk(fileblock, 1);
    contents.key2 = Walk(fileblock, 2);
    CloseFileblock(fileblock);
    // The check runs after the close, on the files as they lie on disk. An empty list means that
    // no damage was found.
    EXPECT_EQ(CheckFileblock(base_), std::vector<std::string>{});
    return contents;
  }

  // Collects key and record number pairs in key order. NextKey takes the current position in
  // number and key and moves both on, so they must not be changed between calls.
  static KeyEntries Walk(Fileblock* fileblock, uint16_t keyNumber) {
    KeyEntries entries;
    int32_t number = 0;
    std::string key;
    for (;;) {
      NextKey(fileblock, keyNumber, number, key);
      if (!StoreOk) break;
      entries.emplace_back(key, number);
    }
    // A walk ends with StoreOk false even when all went well. Error 10250 is the normal end;
    // another number would mean that the walk broke off early.
    EXPECT_EQ(StoreError, 10250);
    return entries;
  }

  TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialized in the order of
  // declaration.
  std::string base_ = DosPathOf(dir_ / "DB");
};

TEST_F(ReorganizeTest, DropsDeletedRecordsAndNumbersTheRestInOrder) {
  WriteDatabase({Record(11, "A"), Record(12, "B"), Record(13, "C"), Record(14, "D"), Record(15, "E")}, {2, 4});

  Reorganize();

  ASSERT_TRUE(StoreOk) << StoreError;
  EXPECT_FALSE(FileExists(Host("SAV")));
  EXPECT_FALSE(FileExists(Host("MSG")));
  // The header and three kept records make 4 * 32 = 128 bytes, so the deleted records take no
  // space any more.
  EXPECT_EQ(ReadFile(Host("DAT")).size(), size_t(4 * kLength));
  Contents after = Read();
  EXPECT_EQ(after.used, 3);
  EXPECT_EQ(after.records, (std::vector<std::string>{Record(11, "A"), Record(13, "C"), Record(15, "E")}));
  // The entries carry the new numbers: 13 was record 3 and is now record 2.
  EXPECT_EQ(after.key1, (KeyEntries{{"11", 1}, {"13", 2}, {"15", 3}}));
  EXPECT_EQ(after.key2, (KeyEntries{{"A", 1}, {"C", 2}, {"E", 3}}));
}

// The first record with a key wins and a later one is removed. Removal happens after the copy has
// numbered the records, so it leaves a gap: in the first case the second 7 was record 3, and 9
// keeps number 4.
TEST_F(ReorganizeTest, DuplicatesOnKeysWithoutDuplicatesAreReportedAndRemoved) {
  // Spells out the report group independently of the store, with the record's raw bytes in it, so
  // that a changed line end or a cut at the zero byte shows up.
  auto report = [](const std::string& key, int keyNumber, const std::string& record) {
    return "Key " + key + "\r\nwith Number " + std::to_string(keyNumber) + " duplicate!\r\nDump follows\r\n" + record +
           "\r\n";
  };
  struct Case {
    const char* name;
    const KeyDescriptor* keys;
    std::vector<std::string> records;
    std::string report;  // "" when none may be written
    std::vector<std::string> kept;
    KeyEntries key1;
    KeyEntries key2;
  };
  const std::vector<Case> cases = {
      {"equal key 1", kUniqueThenDuplicates,
       {Record(7, "X"), Record(8, "Y"), Record(7, "Z"), Record(9, "W")},
       report("7", 1, Record(7, "Z")),
       {Record(7, "X"), Record(8, "Y"), Record(9, "W")},
       {{"7", 1}, {"8", 2}, {"9", 4}},
       {{"W", 4}, {"X", 1}, {"Y", 2}}},
      // Refused by key 2: the entry it got in key 1 goes too.
      {"equal unique key 2", kBothUnique,
       {Record(7, "X"), Record(8, "X")},
       report("X", 2, Record(8, "X")),
       {Record(7, "X")},
       {{"7", 1}},
       {{"X", 1}}},
      {"equal key 2 with duplicates", kUniqueThenDuplicates,
       {Record(7, "X"), Record(8, "X")},
       "",
       {Record(7, "X"), Record(8, "X")},
       {{"7", 1}, {"8", 2}},
       {{"X", 1}, {"X", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A report from the case before would otherwise be taken for one written by this run.
    std::filesystem::remove(Host("MSG"));
    WriteDatabase(c.records, {}, c.keys);

    Reorganize(c.keys);

    ASSERT_TRUE(StoreOk) << StoreError;
    EXPECT_EQ(FileExists(Host("MSG")), !c.report.empty());
    EXPECT_EQ(ReadFile(Host("MSG")), c.report);
    Contents first = Read();
    EXPECT_EQ(first.used, int32_t(c.kept.size()));
    EXPECT_EQ(first.slots, int32_t(c.records.size()));  // a removed record leaves a free slot
    EXPECT_EQ(first.key1, c.key1);
    EXPECT_EQ(first.key2, c.key2);

    // A second run drops the free slots: numbers are consecutive again.
    Reorganize(c.keys);

    // The second run copies only records that are not deleted, so in the first case 9 moves from
    // number 4 to 3 and slots equals used.
    ASSERT_TRUE(StoreOk) << StoreError;
    Contents second = Read();
    EXPECT_EQ(second.used, int32_t(c.kept.size()));
    EXPECT_EQ(second.slots, int32_t(c.kept.size()));
    EXPECT_EQ(second.records, c.kept);
    EXPECT_EQ(second.key1.size(), c.kept.size());
    EXPECT_EQ(second.key2.size(), c.kept.size());
  }
}

TEST_F(ReorganizeTest, RunStoppedAfterTheRenameContinuesFromTheSaveFile) {
  WriteDatabase({Record(1, "A"), Record(2, "B"), Record(3, "C")}, {2});
  // Recreates the state between the rename and the creation of the new data file: the save file
  // alone holds the records, record 2 still marked deleted.
  std::filesystem::rename(Host("DAT"), Host("SAV"));
  std::filesystem::remove(Host("IX"));

  Reorganize();

  ASSERT_TRUE(StoreOk) << StoreError;
  EXPECT_FALSE(FileExists(Host("SAV")));
  Contents after = Read();
  EXPECT_EQ(after.records, (std::vector<std::string>{Record(1, "A"), Record(3, "C")}));
  EXPECT_EQ(after.key1, (KeyEntries{{"1", 1}, {"3", 2}}));
}

TEST_F(ReorganizeTest, SaveFileBesideADataFileIsRefusedAndBothAreKept) {
  WriteDatabase({Record(1, "A"), Record(2, "B")});
  std::string old = ReadFile(Host("DAT"));
  // Header and first record, 64 of 96 bytes, as a run stopped in the middle of its copy leaves
  // them.
  std::string partial = old.substr(0, 2 * kLength);
  std::filesystem::rename(Host("DAT"), Host("SAV"));
  WriteFile(Host("DAT"), partial);

  Reorganize();

  EXPECT_FALSE(StoreOk);
  // With both files present the run does not choose between them. Taking the data file would lose
  // record 2, and renaming it over the save file would destroy the only full copy.
  EXPECT_EQ(StoreError, 10465);
  EXPECT_EQ(StoreMessage(StoreError), "");
  EXPECT_EQ(ReadFile(Host("SAV")), old);
  EXPECT_EQ(ReadFile(Host("DAT")), partial);

  // The way out: remove the partial data file and run again.
  std::filesystem::remove(Host("DAT"));
  Reorganize();
  ASSERT_TRUE(StoreOk) << StoreError;
  EXPECT_EQ(Read().records, (std::vector<std::string>{Record(1, "A"), Record(2, "B")}));
}

// The old file is written directly, so its length need not be a multiple of the record length. The
// first case has 32 + 64 + 10 = 106 bytes: the header, two records and a rest of 10 bytes that is
// dropped. A header alone is a valid empty file, but 10 bytes cannot even hold the header.
TEST_F(ReorganizeTest, OldDataFilesOfEveryLength) {
  const std::string header(kLength, '\0');
  struct Case {
    const char* name;
    std::string oldFile;
    uint16_t error;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"trailing partial record", header + Record(5, "A") + Record(6, "B") + "0123456789", 0,
       {Record(5, "A"), Record(6, "B")}},
      {"only the header record", header, 0, {}},
      {"shorter than one record", header.substr(0, 10), 10070, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A save file beside the new data file would make the run end with 10465 instead of the case's
    // own result.
    std::filesystem::remove(Host("SAV"));
    WriteFile(Host("DAT"), c.oldFile);

    Reorganize();

    EXPECT_EQ(StoreError, c.error);
    if (c.error != 0) {
      EXPECT_EQ(ReadFile(Host("SAV")), c.oldFile);  // the old records stay
      // The case before succeeded and left an index file, so this also shows that a failing run
      // removes the old index.
      EXPECT_FALSE(FileExists(Host("IX")));
      continue;
    }
    Contents after = Read();
    EXPECT_EQ(after.used, int32_t(c.kept.size()));
    EXPECT_EQ(after.records, c.kept);
  }
}

// One call of the progress hook. Key number 0 stands for the copy, where count is the records read
// and keptOrAdded those kept; for 1 and up the calls belong to the building of that key.
struct HookCall {
  uint16_t keyNumber;
  int32_t count;
  int32_t keptOrAdded;
  bool operator==(const HookCall&) const = default;
};
// The hook gets no pointer to the test, so it shares these variables with it. A test clears
// hookCalls and sets abortAt before it installs the hook.
std::vector<HookCall> hookCalls;
HookCall abortAt{};

void RecordingHook(uint16_t keyNumber, int32_t count, int32_t keptOrAdded, const void*, uint16_t recordLength) {
  EXPECT_EQ(recordLength, kLength);
  hookCalls.push_back({keyNumber, count, keptOrAdded});
  // Clearing StoreOk is how a hook asks the run to stop. The call is recorded first, so the
  // aborting step is in the list as well.
  if (hookCalls.back() == abortAt) StoreOk = false;
}

TEST_F(ReorganizeTest, ProgressHookSeesEveryStep) {
  WriteDatabase({Record(1, "A"), Record(2, "B"), Record(3, "C")}, {2});
  hookCalls.clear();
  // No call has key number 99, so this run is never aborted.
  abortAt = {99, 0, 0};
  ReorganizeProgress = RecordingHook;

  Reorganize();

  ASSERT_TRUE(StoreOk) << StoreError;
  // The copy reads three records and keeps two: record 2 is deleted, so count goes to 2 while kept
  // stays at 1. Each key then sees only the two kept records.
  EXPECT_EQ(hookCalls, (std::vector<HookCall>{{0, 1, 1}, {0, 2, 1}, {0, 3, 2}, {1, 1, 1}, {1, 2, 2}, {2, 1, 1},
                                              {2, 2, 2}}));
}

// The stage of the abort decides what the next run finds. During the copy, the save file and a
// partial data file both exist, which the next run refuses. During the keys, the copy is complete
// and the save file gone, so the next run starts from the new data file.
TEST_F(ReorganizeTest, ProgressHookAbortsAndTheNextRunRecovers) {
  struct Case {
    const char* name;
    HookCall abortAt;
    bool saveFileLeft;     // the copy had not finished
    uint16_t nextRunError;
  };
  const std::vector<Case> cases = {
      {"during the copy", {0, 2, 1}, true, 10465},
      {"during the keys", {1, 1, 1}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case ends refused with its save file in place, which would block the run of the
    // second.
    std::filesystem::remove(Host("SAV"));
    WriteDatabase({Record(1, "A"), Record(2, "B"), Record(3, "C")}, {2});
    hookCalls.clear();
    abortAt = c.abortAt;
    ReorganizeProgress = RecordingHook;

    Reorganize();

    EXPECT_FALSE(StoreOk);
    EXPECT_EQ(StoreError, 10460);
    EXPECT_EQ(FileExists(Host("SAV")), c.saveFileLeft);
    EXPECT_FALSE(FileExists(Host("IX")));

    // With the hook still set, the next run would reach the same abortAt step and stop again.
    ReorganizeProgress = nullptr;
    Reorganize();
    EXPECT_EQ(StoreError, c.nextRunError);
    if (c.nextRunError == 0) {
      EXPECT_EQ(Read().records, (std::vector<std::string>{Record(1, "A"), Record(3, "C")}));
    }
  }
}

// These errors must be found before the data file is renamed, so each case checks that it is
// unchanged and that no save file appeared. The length 65536 is the first that does not fit the
// 16-bit record length handed to the progress hook.
TEST_F(ReorganizeTest, RefusedRunsMoveNothing) {
  WriteDatabase({Record(1, "A")});
  const std::string data = ReadFile(Host("DAT"));
  struct Case {
    const char* name;
    int32_t length;
    uint16_t keyCount;
    uint16_t error;
  };
  const std::vector<Case> cases = {
      {"record length of 64K", 65536, 2, 10412},
      {"record length below 22", 21, 2, 10020},
      {"more than ten keys", kLength, 11, 10050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Eleven entries, so that even the refused key count stays within the array.
    KeyDescriptor keys[11] = {};
    ReorganizeFileblock(base_, c.length, c.keyCount, keys, BuildTestKey);
    EXPECT_FALSE(StoreOk);
    EXPECT_EQ(StoreError, c.error);
    EXPECT_EQ(ReadFile(Host("DAT")), data);
    EXPECT_FALSE(FileExists(Host("SAV")));
  }

  // A run on a store that is not initialized is refused as well. The store is started again at the
  // end because TearDown calls StoreExit.
  StoreExit();
  Reorganize();
  EXPECT_EQ(StoreError, 10455);
  EXPECT_EQ(ReadFile(Host("DAT")), data);
  StoreInit(0, 40000, 0);
}

TEST_F(ReorganizeTest, MissingDataFileIsReported) {
  // Neither a data file nor a save file exists here. The run must report that and not create an
  // empty data file.
  Reorganize();

  EXPECT_FALSE(StoreOk);
  EXPECT_EQ(StoreError, 10410);
  EXPECT_EQ(StoreMessage(StoreError), "Data file not found");
  EXPECT_FALSE(FileExists(Host("DAT")));
}

// A child process plays the other program. Through one pipe it tells that the file is open; the
// other keeps it waiting until the parent closes its end.
TEST_F(ReorganizeTest, DataFileHeldOpenByAnotherProgramIsLeftAlone) {
  WriteDatabase({Record(1, "A")});
  const std::string data = ReadFile(Host("DAT"));
  // Another program holds the data file open until the pipe closes.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(Host("DAT").c_str(), O_RDWR);
    char byte = fd >= 0 ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    // The child inherited this write end too. While it stays open, the read below would never see
    // the end of the pipe and the child would hang.
    close(release[1]);
    (void)!read(release[0], &byte, 1);
    // Leaves at once, without running exit handlers or flushing output buffers inherited from the
    // test process.
    _exit(0);
  }
  // With the parent's copy closed, a child that dies early makes the read below return 0 instead
  // of blocking.
  close(ready[1]);
  close(release[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');

  Reorganize();
  // The result is kept and checked only after the child has been released and waited for.
  uint16_t error = StoreError;

  close(release[1]);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  EXPECT_EQ(error, 10399);
  EXPECT_EQ(ReadFile(Host("DAT")), data);
  EXPECT_FALSE(FileExists(Host("SAV")));
}

TEST_F(ReorganizeTest, UnwritableReportEndsTheRun) {
  // Both records have key 1 "7", so the run must write a report, and the directory of that name
  // prevents it.
  WriteDatabase({Record(7, "X"), Record(7, "Y")});
  std::filesystem::create_directory(Host("MSG"));  // the report cannot be created

  Reorganize();

  EXPECT_FALSE(StoreOk);
  // The DOS error code is added to a base of 9500; code 5 gives 9505.
  EXPECT_EQ(StoreError, 9500 + 5);  // access denied
  EXPECT_EQ(StoreMessage(StoreError), "");
  EXPECT_FALSE(FileExists(Host("IX")));
}

// A rename cannot move a file to another drive, so the run has to copy the data file to the save
// name and only then give up the original.
TEST_F(ReorganizeTest, SaveFileOnAnotherDriveIsCopiedAcross) {
  WriteDatabase({Record(1, "A"), Record(2, "B"), Record(3, "C")}, {2});
  const std::string data = ReadFile(Host("DAT"));
  TempDir other;
  // Restores the drive table in its destructor, so a failed ASSERT that leaves the test early does
  // not leave drive D mapped for later tests.
  struct DriveD {
    platform::DriveTable saved = platform::CurrentDriveTable();
    explicit DriveD(const std::string& root) {
      platform::DriveTable table = saved;
      table.Map('D', root);
      platform::SetDriveTable(table);
    }
    ~DriveD() { platform::SetDriveTable(saved); }
  } driveD(other.path());

  // A copy that fails leaves the data file the only copy of the records.
  ReorganizeFileblock(base_ + ";" + base_ + ";D:\\MISSING\\DB", kLength, 2, kUniqueThenDuplicates, BuildTestKey);
  // The folder MISSING does not exist on drive D, so the save file cannot be created.
  EXPECT_EQ(StoreError, 9900);
  EXPECT_EQ(ReadFile(Host("DAT")), data);
  EXPECT_FALSE(FileExists(Host("SAV")));

  ReorganizeFileblock(base_ + ";" + base_ + ";D:\\DB", kLength, 2, kUniqueThenDuplicates, BuildTestKey);

  ASSERT_TRUE(StoreOk) << StoreError;
  // The save file is deleted from the other drive too once the run has succeeded.
  EXPECT_FALSE(FileExists(other / "DB.SAV"));
  EXPECT_FALSE(FileExists(Host("SAV")));
  Contents after = Read();
  EXPECT_EQ(after.records, (std::vector<std::string>{Record(1, "A"), Record(3, "C")}));
  EXPECT_EQ(after.key1, (KeyEntries{{"1", 1}, {"3", 2}}));
}

// The real file services, except that every write to the file created under
// the name failingName fails as on a full disk.
class FullDiskFor : public platform::FileSystem {
 public:
  // Installs itself for as long as it lives, so the length of its scope decides which runs see the
  // full disk.
  explicit FullDiskFor(std::string failingName) : failingName_(std::move(failingName)) { platform::SetFiles(this); }
  ~FullDiskFor() override { platform::SetFiles(nullptr); }

  using Handle = platform::Handle;
  uint16_t Create(std::string_view path, Handle& out) override {
    uint16_t result = Real().Create(path, out);
    // The name is compared as text, so it must be spelled exactly as the store passes it. Creation
    // itself succeeds; only later writes through this handle fail.
    if (result == 0 && path == failingName_) failing_ = out;
    return result;
  }
  uint16_t Write(Handle handle, const void* buffer, uint32_t count, uint32_t& written) override {
    if (handle == failing_) return Full(written);
    return Real().Write(handle, buffer, count, written);
  }
  // Positioned writes must fail too, or a copy made with them would get through.
  uint16_t WriteAt(Handle handle, uint64_t offset, const void* buffer, uint32_t count, uint32_t& written) override {
    if (handle == failing_) return Full(written);
    return Real().WriteAt(handle, offset, buffer, count, written);
  }
  uint16_t Close(Handle handle) override {
    // Forgotten before the real close, because the same handle value may be given to a file opened
    // later, whose writes must work.
    if (handle == failing_) failing_ = platform::kNoHandle;
    return Real().Close(handle);
  }

  uint16_t Open(std::string_view path, platform::Access access, platform::Sharing sharing, Handle& out) override {
    return Real().Open(path, access, sharing, out);
  }
  uint16_t CreateUnique(std::string_view directory, std::string& name, Handle& out) override {
    return Real().CreateUnique(directory, name, out);
  }
  uint16_t Read(Handle handle, void* buffer, uint32_t count, uint32_t& got) override {
    return Real().Read(handle, buffer, count, got);
  }
  uint16_t Seek(Handle handle, int64_t offset, platform::SeekFrom from, int64_t& position) override {
    return Real().Seek(handle, offset, from, position);
  }
  uint16_t ReadAt(Handle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) override {
    return Real().ReadAt(handle, offset, buffer, count, got);
  }
  uint16_t Size(Handle handle, uint64_t& size) override { return Real().Size(handle, size); }
  uint16_t Truncate(Handle handle, uint64_t size) override { return Real().Truncate(handle, size); }
  uint16_t Commit(Handle handle) override { return Real().Commit(handle); }
  uint16_t Duplicate(Handle handle, Handle& out) override { return Real().Duplicate(handle, out); }
  uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) override {
    return Real().LockRegion(handle, offset, length);
  }
  uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) override {
    return Real().UnlockRegion(handle, offset, length);
  }
  uint16_t Delete(std::string_view path) override { return Real().Delete(path); }
  uint16_t Rename(std::string_view from, std::string_view to) override { return Real().Rename(from, to); }
  uint16_t GetAttributes(std::string_view path, uint8_t& attributes) override {
    return Real().GetAttributes(path, attributes);
  }
  uint16_t OpenForRewrite(std::string_view path, Handle& out) override { return Real().OpenForRewrite(path, out); }
  platform::ExtendedError LastError() const override { return Real().LastError(); }

 private:
  // Goes to the real services directly. Asking for the installed ones would lead back to this
  // object and recurse without end.
  static platform::FileSystem& Real() { return platform::RealFiles(); }
  static uint16_t Full(uint32_t& written) {
    // Reports that nothing was written along with the error, so a caller that looks at the count
    // also sees the failure.
    written = 0;
    return platform::dos::kDiskFull;
  }
  std::string failingName_;
  Handle failing_ = platform::kNoHandle;
};

TEST_F(ReorganizeTest, FailedCopyAcrossDrivesLeavesNoPartialSaveFile) {
  WriteDatabase({Record(1, "A"), Record(2, "B")});
  const std::string data = ReadFile(Host("DAT"));
  TempDir other;
  platform::DriveTable saved = platform::CurrentDriveTable();
  platform::DriveTable table = saved;
  table.Map('D', other.path());
  platform::SetDriveTable(table);
  {
    // D:\DB.SAV is the save part D:\DB with its extension. The block ends before the second run,
    // which therefore writes normally.
    FullDiskFor fullDisk("D:\\DB.SAV");
    ReorganizeFileblock(base_ + ";" + base_ + ";D:\\DB", kLength, 2, kUniqueThenDuplicates, BuildTestKey);
  }
  // The retry overwrites StoreError, so each result is copied. The checks wait until the drive
  // table has been restored.
  uint16_t error = StoreError;
  ReorganizeFileblock(base_ + ";" + base_ + ";D:\\DB", kLength, 2, kUniqueThenDuplicates, BuildTestKey);
  uint16_t retryError = StoreError;
  platform::SetDriveTable(saved);

  EXPECT_EQ(error, 10075);
  EXPECT_EQ(retryError, 0);  // not 10465: no partial save file was left beside the data file
  EXPECT_EQ(Read().records, (std::vector<std::string>{Record(1, "A"), Record(2, "B")}));
}

// Covers one, two and three parts. Blanks around ";" are dropped, and a dot in a folder name, as
// in C:\DB.X, is not taken for the start of an extension. hasSavePart is true only where a third
// part is given, although saveFile is filled in every case.
TEST(ReorganizeNamesTest, PartsNameTheFiles) {
  struct Case {
    const char* baseName;
    ReorganizeNames expected;
  };
  const std::vector<Case> cases = {
      {"KALIVEN", {"KALIVEN.DAT", "KALIVEN.IX", "KALIVEN.SAV", "KALIVEN.MSG", "KALIVEN;KALIVEN", false}},
      {"DATA;IDX", {"DATA.DAT", "IDX.IX", "DATA.SAV", "DATA.MSG", "DATA;IDX", false}},
      {"D:\\DB\\DATA ; IDX ; E:\\OLD", {"D:\\DB\\DATA.DAT", "IDX.IX", "E:\\OLD.SAV", "D:\\DB\\DATA.MSG", "D:\\DB\\DATA;IDX",
                                        true}},
      {"C:\\DB.X\\KALIVEN", {"C:\\DB.X\\KALIVEN.DAT", "C:\\DB.X\\KALIVEN.IX", "C:\\DB.X\\KALIVEN.SAV",
                             "C:\\DB.X\\KALIVEN.MSG", "C:\\DB.X\\KALIVEN;C:\\DB.X\\KALIVEN", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseName);
    ReorganizeNames names = SplitReorganizeNames(c.baseName);
    // ReorganizeNames has no comparison operator, so the fields are compared one by one; a new
    // field needs its own line here.
    EXPECT_EQ(names.dataFile, c.expected.dataFile);
    EXPECT_EQ(names.indexFile, c.expected.indexFile);
    EXPECT_EQ(names.saveFile, c.expected.saveFile);
    EXPECT_EQ(names.reportFile, c.expected.reportFile);
    EXPECT_EQ(names.fileblockName, c.expected.fileblockName);
    EXPECT_EQ(names.hasSavePart, c.expected.hasSavePart);
  }
}

}  // namespace
}  // namespace kaliven
