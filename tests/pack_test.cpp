// prundex as a process: packing a rotation database in a temporary folder,
// the duplicate report, repair of a database that cannot be opened, and the
// error report without a database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/rotation_set.h"
#include "common/set_keys.h"
#include "store/check.h"
#include "store/store.h"
#include "tests/support/test_support.h"

namespace kaliven {
namespace {

using test::DosPathOf;
using test::FileExists;
using test::ReadFile;
using test::WriteFile;

using KeyEntries = std::vector<std::pair<std::string, int32_t>>;

// The length is passed explicitly because the record may hold zero bytes. The result is the
// complete record image, so comparing two of these strings compares every field at once.
std::string Bytes(const RotationSet& set) { return std::string(reinterpret_cast<const char*>(set.Bytes()), kRotationSetSize); }

// The tests build and inspect the database with the store engine inside this process, while
// prundex works on the same files as a child process. WriteDatabase and Read therefore each open
// and close the file block themselves, so none is left open across a run.
class PackProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StoreInit(0, 40000, 0);
    // A fatal failure here makes the framework skip the test body, so no test goes on with an
    // engine that did not start. TearDown still runs.
    ASSERT_TRUE(StoreOk) << StoreError;
  }
  void TearDown() override { StoreExit(); }

  // Number and destination name are the only things that vary; the other fields are constant, so a
  // mismatch in a byte comparison points to a wrong or misplaced record.
  static RotationSet Set(int32_t number, const std::string& name) {
    RotationSet set;
    NewRotationSet(set, number, 45000);
    set.DestName.Set(name);
    set.DestPath.Set("C:\\BBS\\DISPLAY");
    set.ScreenCount = 1;
    set.Screens[0].Set("ONE.ANS");
    set.ScreenSummary.Set("1 SELECTED");
    return set;
  }

  // The database as the editor leaves it: every set with its two keys; a
  // set whose number is taken already is stored without keys (a database
  // damaged by hand or by a crash). The records numbered in deleted are
  // then deleted as the editor deletes them.
  void WriteDatabase(const std::vector<RotationSet>& sets, const std::vector<int32_t>& deleted = {}) {
    // The assertions in this helper only leave the helper, not the calling test.
    // KilledRunLosesNoSet calls it again on the same base, so creation has to replace the files of
    // the round before.
    CreateFileblock(base_, kRotationSetSize, kRotationKeyCount, RotationSetKeys);
    ASSERT_TRUE(StoreOk) << StoreError;
    Fileblock* fileblock = nullptr;
    OpenFileblock(fileblock, base_, false, false, false, false);
    ASSERT_TRUE(StoreOk) << StoreError;
    for (const RotationSet& set : sets) {
      int32_t number = 0;
      AddRecord(fileblock, number, &set);
      ASSERT_TRUE(StoreOk) << StoreError;
      AddKey(fileblock, SetKey, number, BuildSetKey(set, SetKey));
      // The key results are deliberately not asserted. With set numbers 5, 6, 5 the third AddKey
      // for SetKey fails, StoreOk turns false, the name key is skipped and record 3 stays without
      // keys.
      if (StoreOk) AddKey(fileblock, NameKey, number, BuildSetKey(set, NameKey));
    }
    for (int32_t number : deleted) {
      // The list holds record numbers counted from 1, not set numbers. In the first test {2, 5}
      // picks sets[1] and sets[4], which are the sets numbered 2 and 25.
      const RotationSet& set = sets[number - 1];
      DeleteKey(fileblock, SetKey, number, BuildSetKey(set, SetKey));
      DeleteKey(fileblock, NameKey, number, BuildSetKey(set, NameKey));
      DeleteRecord(fileblock, number);
      ASSERT_TRUE(StoreOk) << StoreError;
    }
    CloseFileblock(fileblock);
    ASSERT_TRUE(StoreOk) << StoreError;
  }

  // crashAt > 0 kills the run at its crashAt-th changing file call.
  test::ProcessResult RunPack(int crashAt = 0) {
    // prundex gets no arguments and finds the database through its working directory, which here
    // is dir_. Tests that put the database in another folder have to start the program themselves.
    test::ProcessOptions options;
    options.workingDirectory = dir_.path();
    if (crashAt > 0) options.setEnv["KALIVEN_TEST_CRASH_IN_PACK"] = std::to_string(crashAt);
    return test::RunProcess(test::ProgramPath("prundex"), {}, options);
  }

  struct Contents {
    // The -1 start values cannot equal a real count, so a database that fails to open also fails
    // the comparisons of used and slots.
    int32_t used = -1;
    int32_t slots = -1;
    std::vector<std::string> records;  // records in use, by record number
    KeyEntries setKey;
    KeyEntries nameKey;
  };

  // Call this only when prundex has finished. It uses EXPECT and an early return because ASSERT
  // needs a function that returns void; the caller then goes on with the default contents.
  Contents Read() {
    Contents contents;
    Fileblock* fileblock = nullptr;
    OpenFileblock(fileblock, base_, false, false, false, false);
    EXPECT_TRUE(StoreOk) << StoreError;
    if (!StoreOk) return contents;
    contents.used = UsedRecords(fileblock);
    contents.slots = RecordSlots(fileblock);
    // Slots include deleted records, so the loop reads those too and drops them by their marker.
    // That is why records can be shorter than slots, as with 2 of 3 after a duplicate.
    for (int32_t number = 1; number <= contents.slots; ++number) {
      RotationSet set;
      GetRecord(fileblock, number, &set);
      if (set.DeletionMarker == 0) contents.records.push_back(Bytes(set));
    }
    contents.setKey = Walk(fileblock, SetKey);
    contents.nameKey = Walk(fileblock, NameKey);
    CloseFileblock(fileblock);
    // The structural check runs after the close and must report no findings, so each test that
    // calls Read also proves the files consistent.
    EXPECT_EQ(CheckFileblock(base_), std::vector<std::string>{});
    return contents;
  }

  // Collects the entries in the order the engine delivers them, which lets a comparison with a
  // sorted list check the key order as well as the content.
  static KeyEntries Walk(Fileblock* fileblock, uint16_t keyNumber) {
    KeyEntries entries;
    int32_t number = 0;
    std::string key;
    for (NextKey(fileblock, keyNumber, number, key); StoreOk; NextKey(fileblock, keyNumber, number, key)) {
      entries.emplace_back(key, number);
    }
    // The loop stops on any error, so the code is checked afterwards: 10250 is the end of the key,
    // and anything else means the walk broke off early.
    EXPECT_EQ(StoreError, 10250);
    return entries;
  }

  // The entries both keys must hold for these sets numbered 1..n.
  static std::pair<KeyEntries, KeyEntries> ExpectedKeys(const std::vector<RotationSet>& sets) {
    // The position in the list becomes the record number, so the sets must be given in record
    // order and the database must have no gap before the last of them.
    KeyEntries setKey;
    KeyEntries nameKey;
    for (size_t i = 0; i < sets.size(); ++i) {
      setKey.emplace_back(BuildSetKey(sets[i], SetKey), int32_t(i + 1));
      nameKey.emplace_back(BuildSetKey(sets[i], NameKey), int32_t(i + 1));
    }
    // Pairs sort by key first and by record number second. Records 1 and 2 with the same name key
    // are therefore expected in that order.
    std::sort(setKey.begin(), setKey.end());
    std::sort(nameKey.begin(), nameKey.end());
    return {setKey, nameKey};
  }

  // Gives the host path for file checks, whereas the engine is addressed through the DOS name in
  // base_.
  std::string Host(const std::string& name) const { return dir_ / name; }

  // This must stay declared before base_, whose initializer uses it; members are initialized in
  // order of declaration.
  test::TempDir dir_;
  // The name has no extension, since the engine's data and index files share it. Some tests point
  // it at another folder before calling WriteDatabase.
  std::string base_ = DosPathOf(dir_ / "KALIVEN");
};

// Sets 1, 3, 14 and 36 survive and move up to records 1 to 4, so both keys must carry the new
// record numbers and not the old 1, 3, 4 and 6.
TEST_F(PackProgramTest, DropsDeletedSetsAndRebuildsBothKeys) {
  const std::vector<RotationSet> sets = {Set(1, "MAIN.ANS"),   Set(2, "NEWS.ANS"),  Set(3, "main.ans"),
                                         Set(14, "LOGOFF.BBS"), Set(25, "BULL1.ANS"), Set(36, "X")};
  WriteDatabase(sets, {2, 5});

  test::ProcessResult result = RunPack();

  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "DONE\n");
  // The save file must be gone after a successful run, and without a duplicate there is no report.
  EXPECT_FALSE(FileExists(Host("KALIVEN.SAV")));
  EXPECT_FALSE(FileExists(Host("KALIVEN.MSG")));
  const std::vector<RotationSet> kept = {sets[0], sets[2], sets[3], sets[5]};
  Contents after = Read();
  EXPECT_EQ(after.used, 4);
  EXPECT_EQ(after.slots, 4);
  ASSERT_EQ(after.records.size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(after.records[i], Bytes(kept[i])) << "record " << i + 1;
  auto [setKey, nameKey] = ExpectedKeys(kept);
  EXPECT_EQ(after.setKey, setKey);
  EXPECT_EQ(after.nameKey, nameKey);  // "MAIN.ANS" and "main.ans" share one name key
}

// Records 1 and 3 both carry set number 5. The earlier record wins, and the later one survives
// only as a dump in the report.
TEST_F(PackProgramTest, DuplicateSetNumberIsReportedAndRemoved) {
  const std::vector<RotationSet> sets = {Set(5, "A.ANS"), Set(6, "B.ANS"), Set(5, "C.ANS")};
  WriteDatabase(sets);

  test::ProcessResult result = RunPack();

  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(ReadFile(Host("KALIVEN.MSG")),
            "Key 5\r\nwith Number 1 duplicate!\r\nDump follows\r\n" + Bytes(sets[2]) + "\r\n");
  Contents after = Read();
  EXPECT_EQ(after.used, 2);
  // The rejected record still takes up a slot marked as deleted, so slots is 3 while used is 2.
  EXPECT_EQ(after.slots, 3);
  EXPECT_EQ(after.records, (std::vector<std::string>{Bytes(sets[0]), Bytes(sets[1])}));
  auto [setKey, nameKey] = ExpectedKeys({sets[0], sets[1]});
  EXPECT_EQ(after.setKey, setKey);
  EXPECT_EQ(after.nameKey, nameKey);
}

TEST_F(PackProgramTest, RepairsADatabaseThatCannotBeOpened) {
  const std::vector<RotationSet> sets = {Set(1, "A.ANS"), Set(2, "B.ANS")};
  WriteDatabase(sets);
  // An engine that died with unsaved changes: update flag set, index lost.
  std::string data = ReadFile(Host("KALIVEN.DAT"));
  data[20] = 1;
  WriteFile(Host("KALIVEN.DAT"), data);
  std::filesystem::remove(Host("KALIVEN.IX"));
  Fileblock* fileblock = nullptr;
  OpenFileblock(fileblock, base_, false, false, false, false);
  // This proves that the engine really refuses the damaged files; otherwise the run below would
  // only pack a healthy database.
  ASSERT_FALSE(StoreOk);

  test::ProcessResult result = RunPack();

  EXPECT_EQ(result.exitCode, 0) << result.output;
  Contents after = Read();
  EXPECT_EQ(after.records, (std::vector<std::string>{Bytes(sets[0]), Bytes(sets[1])}));
  EXPECT_EQ(after.setKey, ExpectedKeys(sets).first);
  EXPECT_EQ(after.nameKey, ExpectedKeys(sets).second);
}

// A run killed at any point loses no set: the next run (after the partial
// data file is removed, when it asks for that with 10465) gives the packed
// database.
TEST_F(PackProgramTest, KilledRunLosesNoSet) {
  const std::vector<RotationSet> sets = {Set(1, "A.ANS"), Set(2, "B.ANS"), Set(3, "C.ANS"), Set(4, "D.ANS"),
                                         Set(5, "E.ANS")};
  const std::vector<RotationSet> kept = {sets[0], sets[2], sets[4]};
  std::vector<std::string> keptBytes;
  for (const RotationSet& set : kept) keptBytes.push_back(Bytes(set));
  bool ranToTheEnd = false;
  // The points lie close together at first and then further apart. The loop ends early at the
  // first run that completes before its crash point.
  for (int crashAt : {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48, 64, 96, 128}) {
    SCOPED_TRACE("killed at change " + std::to_string(crashAt));
    // Leftovers of the previous round would change how the next run starts. Removing a file that
    // does not exist is no error here.
    for (const char* name : {"KALIVEN.SAV", "KALIVEN.MSG"}) std::filesystem::remove(Host(name));
    WriteDatabase(sets, {2, 4});

    test::ProcessResult killed = RunPack(crashAt);
    if (killed.exitCode == 0) {
      ranToTheEnd = true;  // fewer changes than crashAt: nothing left to try
    } else {
      // A process ended by a signal is reported as 128 plus the signal number, so SIGKILL gives
      // 137. Any other code means the run failed by itself.
      ASSERT_EQ(killed.exitCode, 128 + 9) << killed.output;
      test::ProcessResult next = RunPack();
      if (next.exitCode != 0) {
        ASSERT_EQ(next.output, " ERROR  : 10465\n\n");
        // The save file must exist before the partial data file is deleted, because it then holds
        // the only full copy of the sets.
        ASSERT_TRUE(FileExists(Host("KALIVEN.SAV")));
        std::filesystem::remove(Host("KALIVEN.DAT"));
        next = RunPack();
      }
      ASSERT_EQ(next.exitCode, 0) << next.output;
    }
    Contents after = Read();
    EXPECT_EQ(after.records, keptBytes);
    EXPECT_EQ(after.slots, 3);
    EXPECT_EQ(after.setKey, ExpectedKeys(kept).first);
    EXPECT_EQ(after.nameKey, ExpectedKeys(kept).second);
    // The break comes after the checks, so the run that was not killed is verified as well.
    if (ranToTheEnd) break;
  }
  // If even the run with crash point 128 was killed, later changes were never tried and the list
  // of points needs larger values.
  EXPECT_TRUE(ranToTheEnd) << "the run makes more changes than the test kills it at";
}

// The database is built once in dir_ and only its data file is copied into the case folders, so
// one file is the entire content expected afterwards.
TEST_F(PackProgramTest, RunsThatCannotStartSayWhyAndExitWith10) {
  WriteDatabase({Set(1, "A.ANS")});
  const std::string database = ReadFile(Host("KALIVEN.DAT"));
  struct Case {
    std::string folder;  // in the temporary folder
    bool withDatabase;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"EMPTY", false, " ERROR  : 10410\nData file not found\n"},
      {"WITH BLANK", true, "The start directory has no DOS name: add a DRIVE line.\n"},
      {std::string(80, 'L'), true, "Start directory longer than 68 characters: add a DRIVE line.\n"},
  };
  // The folder name itself triggers the refusal: one contains a blank, and 80 characters exceed
  // the limit of 68 wherever the temporary folder lies.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = dir_ / c.folder;
    std::filesystem::create_directory(folder);
    if (c.withDatabase) WriteFile(folder + "/KALIVEN.DAT", database);

    test::ProcessOptions options;
    options.workingDirectory = folder;
    test::ProcessResult result = test::RunProcess(test::ProgramPath("prundex"), {}, options);

    EXPECT_EQ(result.exitCode, 10);
    EXPECT_EQ(result.output, c.output);
    // Nothing was created, moved or changed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), c.withDatabase ? 1 : 0);
    // For the folder without a database, the comparison relies on ReadFile giving an empty string
    // for a missing file.
    EXPECT_EQ(ReadFile(folder + "/KALIVEN.DAT"), c.withDatabase ? database : "");
  }
}

TEST_F(PackProgramTest, RebuildThatCouldNotFinishIsRefusedBeforeAnythingMoves) {
  // The data file used to be moved aside first, and the run then failed:
  // the engine found no KALIVEN.DAT (90) or no index (10010) afterwards.
  struct Case {
    std::string name;
    std::string readOnlyFile;  // "" for none
    std::string freeSpace;     // KALIVEN_TEST_FREE_SPACE, "" for the real figure
    std::string output;
  };
  const std::vector<Case> cases = {
      {"read-only data file", "KALIVEN.DAT", "",
       " ERROR  : 10140\nAccess not possible, undefined error\nNo write permission for KALIVEN.DAT\n"},
      {"read-only index", "KALIVEN.IX", "",
       " ERROR  : 10140\nAccess not possible, undefined error\nNo write permission for KALIVEN.IX\n"},
      {"no room for the copy", "", "100", " ERROR  : 10075\nFile write error\nNot enough free space: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so a permission set in one cannot affect the next. RunPack is
    // tied to dir_, hence the separate process options below.
    test::TempDir folder;
    base_ = DosPathOf(folder / "KALIVEN");
    WriteDatabase({Set(1, "A.ANS"), Set(2, "B.ANS")}, {1});
    const std::string data = ReadFile(folder / "KALIVEN.DAT");
    const std::string index = ReadFile(folder / "KALIVEN.IX");
    // This replaces the whole mode, leaving read permission for the owner alone. It has to follow
    // WriteDatabase, which needs to write these files.
    if (!c.readOnlyFile.empty()) std::filesystem::permissions(folder / c.readOnlyFile, std::filesystem::perms::owner_read);

    test::ProcessOptions options;
    options.workingDirectory = folder.path();
    if (!c.freeSpace.empty()) options.setEnv["KALIVEN_TEST_FREE_SPACE"] = c.freeSpace;
    test::ProcessResult result = test::RunProcess(test::ProgramPath("prundex"), {}, options);
    EXPECT_EQ(result.exitCode, 10);
    // Only the beginning is compared, because the free space message continues after the expected
    // text. substr accepts an output that is shorter.
    EXPECT_EQ(result.output.substr(0, c.output.size()), c.output) << result.output;
    // The site as it was: the same files, no save file.
    EXPECT_EQ(ReadFile(folder / "KALIVEN.DAT"), data);
    EXPECT_EQ(ReadFile(folder / "KALIVEN.IX"), index);
    EXPECT_FALSE(FileExists(folder / "KALIVEN.SAV"));
  }
}

// The files themselves stay writable here, so the refusal can come only from the folder, where the
// save file would have to be created.
TEST_F(PackProgramTest, FolderTheUserMayNotWriteIsRefusedBeforeAnythingMoves) {
  std::string reason;
  std::optional<test::ChildIdentity> nobody = test::OrdinaryUser(reason);
  if (!nobody) GTEST_SKIP() << reason;
  test::TempDir folder;
  base_ = DosPathOf(folder / "KALIVEN");
  WriteDatabase({Set(1, "A.ANS")});
  test::OpenToEveryone(folder.path());
  // This must follow OpenToEveryone, as it takes the write permission for the folder away again:
  // the mode becomes 0755, so others may list and enter it but not create or rename files.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
  const std::string data = ReadFile(folder / "KALIVEN.DAT");
  test::ProcessOptions options;
  options.workingDirectory = folder.path();
  // Only the child process changes its user; the test keeps its own rights and can still read the
  // files afterwards.
  options.identity = *nobody;
  test::ProcessResult result = test::RunProcess(test::ProgramPath("prundex"), {}, options);
  EXPECT_EQ(result.exitCode, 10);
  EXPECT_EQ(result.output,
            " ERROR  : 10140\nAccess not possible, undefined error\nNo write permission in the start directory.\n");
  EXPECT_EQ(ReadFile(folder / "KALIVEN.DAT"), data);
  EXPECT_FALSE(FileExists(folder / "KALIVEN.SAV"));
}

}  // namespace
}  // namespace kaliven
