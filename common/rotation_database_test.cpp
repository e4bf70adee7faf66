/*
 * Exercises the rotation database calls on a fileblock created in a temporary directory, as node
 * 1, on a fake clock and a headless screen. The fixture sets the global directory and node number,
 * starts the store and opens the database; its helpers then add sets and read them back from the
 * store, so that checks do not rest on a test's own copy. Two replacements of platform parts make
 * rare cases happen at will: a file layer that fails one chosen record write, and a clock that
 * reads the screen at each wait. The lock conflict needs a second process, which runs a helper
 * test of this same program.
 */
#include "common/rotation_database.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/set_keys.h"
#include "common/site_config.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "tests/database_lock_holder.h"
#include "tests/support/test_support.h"

namespace kaliven {
namespace {

using test::DosPathOf;
using test::ReadFile;
using test::TempDir;
using ::testing::HasSubstr;

// Fails the write of one whole record of the data file (once), forwarding
// everything else.
class FailRecordWrite : public platform::FileSystem {
 public:
  int32_t failRecord = 0;  // record number whose write fails; 0: none
  using H = platform::Handle;
  uint16_t Open(std::string_view p, platform::Access a, platform::Sharing s, H& o) override { return r().Open(p, a, s, o); }
  uint16_t Create(std::string_view p, H& o) override { return r().Create(p, o); }
  uint16_t CreateUnique(std::string_view d, std::string& n, H& o) override { return r().CreateUnique(d, n, o); }
  uint16_t Close(H h) override { return r().Close(h); }
  uint16_t Read(H h, void* b, uint32_t c, uint32_t& g) override { return r().Read(h, b, c, g); }
  uint16_t Write(H h, const void* b, uint32_t c, uint32_t& w) override {
    return r().Write(h, b, c, w);
  }
  uint16_t Seek(H h, int64_t o, platform::SeekFrom f, int64_t& p) override { return r().Seek(h, o, f, p); }
  uint16_t ReadAt(H h, uint64_t o, void* b, uint32_t c, uint32_t& g) override { return r().ReadAt(h, o, b, c, g); }
  uint16_t WriteAt(H h, uint64_t o, const void* b, uint32_t c, uint32_t& w) override {
    // Record n begins at byte n * 1525, so failRecord 1 matches a write of 1525 bytes at offset
    // 1525. The length is compared too, so that a shorter write at the same place passes. The
    // product is formed in 64 bits, as the offset is.
    if (failRecord != 0 && c == kRotationSetSize && o == uint64_t{kRotationSetSize} * static_cast<uint32_t>(failRecord)) {
      // Disarmed before the failure is returned: a later write of the same record goes through,
      // and a test can read 0 as proof that the write was reached.
      failRecord = 0;
      return platform::dos::kDiskFull;
    }
    return r().WriteAt(h, o, b, c, w);
  }
  uint16_t Size(H h, uint64_t& s) override { return r().Size(h, s); }
  uint16_t Truncate(H h, uint64_t s) override { return r().Truncate(h, s); }
  uint16_t Commit(H h) override { return r().Commit(h); }
  uint16_t Duplicate(H h, H& o) override { return r().Duplicate(h, o); }
  uint16_t LockRegion(H h, uint32_t o, uint32_t l) override { return r().LockRegion(h, o, l); }
  uint16_t UnlockRegion(H h, uint32_t o, uint32_t l) override { return r().UnlockRegion(h, o, l); }
  uint16_t Delete(std::string_view p) override { return r().Delete(p); }
  uint16_t Rename(std::string_view f, std::string_view t) override { return r().Rename(f, t); }
  uint16_t GetAttributes(std::string_view p, uint8_t& a) override { return r().GetAttributes(p, a); }
  platform::ExtendedError LastError() const override { return platform::RealFiles().LastError(); }

 private:
  // Goes to RealFiles and not to the installed file layer, which during the test is this object
  // and would call itself without end.
  static platform::FileSystem& r() { return platform::RealFiles(); }
};

// Records what row 1 shows at every wait.
class WatchingClock : public platform::FakeClock {
 public:
  void SleepMs(uint32_t milliseconds) override {
    // Sixteen cells hold the longest indicator, "Lock retry #49" (14 characters), and two cells of
    // what lies beside it.
    std::string row = platform::Screen().RowText(1, 65, 16);
    // One entry per retry: the store's own lock steps sleep too while the
    // counter stands.
    if (row.rfind("Lock retry #", 0) == 0 && (seen.empty() || seen.back() != row)) seen.push_back(row);
    // The sleep must still reach the fake clock, because the pauses between retries are measured
    // on the clock.
    FakeClock::SleepMs(milliseconds);
  }
  std::vector<std::string> seen;
};

// A database in a fresh start directory, opened as node 1 on a fake clock.
class RotationDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    platform::SetHeadlessForTesting(true);
    platform::ResetScreenForTesting();
    // The trailing backslash is needed: the database name is made by putting "KALIVEN" straight
    // after the directory.
    StartDirectory = DosPathOf(dir_.path()) + "\\";
    // Set before the store starts, which takes its NodeId from here and ends the program for a
    // number outside 1..250.
    NodeNumber = 1;
    InitRotationStore();
    ASSERT_TRUE(OpenRotationDatabase(StartDirectory));
  }
  // Closes the database while its directory still exists, then takes out the clock before clock_
  // is destroyed, so that no global pointer outlives the fixture.
  void TearDown() override {
    CloseRotationDatabase();
    platform::SetFiles(nullptr);
    platform::SetClock(nullptr);
  }

  // Stores a set with both its keys under one lock and returns its record number, which is not its
  // set number. The record goes in first because the keys need the number it is given. StoreOk is
  // checked before the unlock, which reports through it as well.
  int32_t Add(int32_t setNumber, const std::string& destName) {
    RotationSet record;
    NewRotationSet(record, setNumber, 0);
    record.DestName.Set(destName);
    int32_t recordNumber = 0;
    EXPECT_TRUE(LockDatabase());
    AddRecord(RotationDatabase, recordNumber, &record);
    AddKey(RotationDatabase, SetKey, recordNumber, BuildSetKey(record, SetKey));
    AddKey(RotationDatabase, NameKey, recordNumber, BuildSetKey(record, NameKey));
    EXPECT_TRUE(StoreOk);
    UnlockDatabase();
    return recordNumber;
  }

  RotationSet Stored(int32_t recordNumber) {
    RotationSet record{};
    GetRecord(RotationDatabase, recordNumber, &record);
    return record;
  }

  // Gives the record number filed under value, or 0 when the search fails, so that one comparison
  // covers both outcomes.
  int32_t FoundBy(uint16_t key, const std::string& value) {
    int32_t recordNumber = 0;
    FindKey(RotationDatabase, key, recordNumber, value);
    return StoreOk ? recordNumber : 0;
  }

  TempDir dir_;
  WatchingClock clock_;
};

TEST_F(RotationDatabaseTest, FindFreeSetNumberTakesTheFirstGap) {
  RotationSet record;
  // Starts at a number that is neither answer, so the search must overwrite it.
  int32_t n = 77;
  FindFreeSetNumber(record, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(record.SetNumber, 1);
  for (int32_t set : {1, 2, 4}) Add(set, "LOGON.ANS");
  // Three and not four: the search above only proposed number 1 and stored nothing.
  EXPECT_EQ(RotationSetCount(), 3);
  FindFreeSetNumber(record, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(record.SetNumber, 3);
  EXPECT_EQ(record.ScreenSummary.Text(), "NONE");
}

TEST_F(RotationDatabaseTest, UpdateRewritesTheRecordAndItsKeys) {
  int32_t at = Add(5, "OLD.ANS");
  RotationSet record = Stored(at);
  record.DestName.Set("NEW.ANS");
  record.CurrentScreen = 4;
  EXPECT_TRUE(UpdateRotationSet(record));
  EXPECT_EQ(Stored(at).CurrentScreen, 4);
  EXPECT_EQ(FoundBy(SetKey, "5"), at);
  // Searched in lower case on purpose: the packed name key must be the same for either case.
  EXPECT_EQ(FoundBy(NameKey, PackNameKey("new.ans")), at);
  // The old name must be gone, or it would still lead to a record that now carries another name.
  EXPECT_EQ(FoundBy(NameKey, PackNameKey("OLD.ANS")), 0);
}

TEST_F(RotationDatabaseTest, FailedRecordWriteGivesTheSetItsKeysBack) {
  int32_t at = Add(6, "KEEP.ANS");
  RotationSet record = Stored(at);
  record.DestName.Set("LOST.ANS");
  FailRecordWrite failing;
  // Armed only after Add has stored the set, so that its own record write is not the one to fail.
  failing.failRecord = at;
  platform::SetFiles(&failing);
  EXPECT_FALSE(UpdateRotationSet(record)) << "the record write fails when the unlock writes it";
  platform::SetFiles(nullptr);
  EXPECT_EQ(failing.failRecord, 0) << "the record write was not reached";
  EXPECT_EQ(Stored(at).DestName.Text(), "KEEP.ANS");
  EXPECT_EQ(FoundBy(SetKey, "6"), at);
  EXPECT_EQ(FoundBy(NameKey, PackNameKey("KEEP.ANS")), at);
}

TEST_F(RotationDatabaseTest, SequentialMarkerChangesOnlyTheMarker) {
  int32_t at = Add(8, "SEQ.ANS");
  RotationSet editorsChange = Stored(at);
  editorsChange.DestPath.Set("C:\\BBS\\DISPLAY");  // made by the editor after the engine read the set
  ASSERT_TRUE(LockDatabase());
  // Only the record is written: DestPath is the source of neither key, so both stay valid.
  PutRecord(RotationDatabase, at, &editorsChange, true);
  UnlockDatabase();

  std::string output;
  platform::SetPlainOutputForTesting([&](std::string_view text) { output += text; });
  EXPECT_TRUE(StoreSequentialMarker(at, 8, 3));
  // Removes the callback, which holds a reference to the local output.
  platform::SetPlainOutputForTesting({});
  RotationSet stored = Stored(at);
  EXPECT_EQ(stored.CurrentScreen, 3);
  EXPECT_EQ(stored.DestPath.Text(), "C:\\BBS\\DISPLAY");
  EXPECT_EQ(FoundBy(SetKey, "8"), at);
  EXPECT_EQ(FoundBy(NameKey, PackNameKey("SEQ.ANS")), at);
  EXPECT_THAT(output, HasSubstr(" SEQUENTIAL MARKER UPDATED - SEQ.ANS SET TO 3"));

  // A slot that now holds another set is left alone.
  EXPECT_FALSE(StoreSequentialMarker(at, 9, 1));
  EXPECT_EQ(Stored(at).CurrentScreen, 3);
}

// --- Lock conflicts with another node -----------------------------------

// Run by the test below in a second process: holds the database lock as
// node 2 until the file RELEASE appears in the directory it is given.
TEST(RotationDatabaseHelper, HoldLockForAnotherTest) {
  // The variable is unset in an ordinary run, where this test skips itself; it names the directory
  // of the database to lock.
  const char* dir = std::getenv("KALIVEN_TEST_HOLD_LOCK_IN");
  if (dir == nullptr) GTEST_SKIP() << "helper of LockRetryGivesUpAndShowsItsCounter";
  StartDirectory = DosPathOf(dir) + "\\";
  // Differs from the fixture's node 1, so that the two processes meet as separate nodes.
  NodeNumber = 2;
  InitRotationStore();
  OpenRotationDatabase(StartDirectory);
  ASSERT_TRUE(LockDatabase());
  // Written only once the lock is held, so whoever waits for this file cannot start too early.
  test::WriteFile(std::string(dir) + "/LOCKED", "");
  while (!test::FileExists(std::string(dir) + "/RELEASE")) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  UnlockDatabase();
  CloseRotationDatabase();
}

TEST_F(RotationDatabaseTest, LockRetryGivesUpAndShowsItsCounter) {
  test::DatabaseLockHolder holder(dir_.path());
  ASSERT_TRUE(holder.Holding());

  WatchingClock& watching = clock_;
  // Gives the indicator something to cover, so that the checks below can tell whether text and
  // colour come back.
  platform::Screen().PutText(1, 65, "under the count", 0x07);
  // At 100 to 199 ms each, 50 retries take some 5 to 10 seconds, but on the fake clock and not in
  // real time.
  EXPECT_FALSE(LockDatabase());  // gives up instead of waiting forever
  // Back at 0 after giving up, so the next conflict starts with a full set of retries.
  EXPECT_EQ(LockRetryCount(), 0);
  // Fatal when it fails, because front and back may not be called on an empty list. The count runs
  // from #0 to #49, and "Lock retry #0" covers 13 cells, which leaves "nt" of the text beneath.
  ASSERT_EQ(watching.seen.size(), static_cast<size_t>(kMaxLockRetries));
  // Only the indicator's own characters are written: the rest of the area
  // keeps what lay beneath it.
  EXPECT_EQ(watching.seen.front(), "Lock retry #0nt ");
  EXPECT_EQ(watching.seen.back(), "Lock retry #49t ");
  EXPECT_EQ(platform::Screen().RowText(1, 65, 15), "under the count");  // put back
  EXPECT_EQ(platform::Screen().At(1, 65).attr, 0x07);
  EXPECT_THAT(ReadFile(dir_ / "MORVLOG.001"), HasSubstr("Unable to lock file " + StartDirectory + "KALIVEN\r\n"));

  test::ProcessResult helper = holder.Release();
  EXPECT_EQ(helper.exitCode, 0) << helper.output;
  // Giving up must leave nothing behind that would keep this node from locking later.
  EXPECT_TRUE(LockDatabase());  // free again
  UnlockDatabase();
}

}  // namespace
}  // namespace kaliven
