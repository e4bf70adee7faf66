/*
 * Runs the record commands against a real database in a temporary directory and checks three
 * things after them: the notice shown, what is stored, and what CurrentSet holds. Tests prepare
 * records with Store, which bypasses the commands, put a set into CurrentSet as the entry screen
 * would, and call the command. Results are read back through the two keys, so a record whose key
 * is missing or stale is noticed. CurrentSet, NextSetNumber and the open database are globals
 * shared with the commands, which is why SetUp starts them afresh for each test.
 */
#include "editor/record_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/rotation_database.h"
#include "common/set_keys.h"
#include "common/site_config.h"
#include "editor/editor_state.h"
#include "platform/clock.h"
#include "platform/fault_injection.h"
#include "platform/screen.h"
#include "tests/database_lock_holder.h"
#include "tests/support/test_support.h"

namespace kaliven {
namespace {

using test::DosPathOf;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// A fresh database in a start directory, opened as node 1, headless on a
// fake clock; notices are collected as the plain lines they print.
class RecordCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    platform::SetHeadlessForTesting(true);
    platform::ResetScreenForTesting();
    platform::SetPlainOutputForTesting([this](std::string_view text) { notices_ += text; });
    std::filesystem::create_directories(dir_ / "display");
    // The trailing backslash is added by hand, as DosPathOf is used without one for the other
    // paths here.
    StartDirectory = DosPathOf(dir_.path()) + "\\";
    NodeNumber = 1;
    InitRotationStore();
    ASSERT_TRUE(OpenRotationDatabase(StartDirectory));
    // The search for a free number comes after the open because it depends on which sets are
    // stored; each test thus begins with an unsaved set in CurrentSet.
    NextSetNumber = 0;
    FindFreeSetNumber(CurrentSet, NextSetNumber);
  }
  void TearDown() override {
    // Closed while the fake clock and the output hook are still in place; both refer to members of
    // this fixture and are detached afterwards, before those members are destroyed.
    CloseRotationDatabase();
    platform::SetPlainOutputForTesting({});
    platform::SetHeadlessForTesting(std::nullopt);
    platform::SetClock(nullptr);
  }

  // Fills CurrentSet as a sysop would before F10.
  void FillCurrentSet(const std::string& destName, int screens = 2) {
    // The set number is left alone, so the caller decides by what CurrentSet already carries
    // whether F10 meets a free or a stored number.
    CurrentSet.DestName.Set(destName);
    CurrentSet.DestPath.Set(DosPathOf(dir_ / "display"));
    CurrentSet.SourceDir.Set(DosPathOf(dir_.path()));
    CurrentSet.ScreenCount = static_cast<int16_t>(screens);
    // Names are numbered from 1 while the list is indexed from 0: two screens give S1.ANS in
    // Screens[0] and S2.ANS in Screens[1].
    for (int i = 0; i < screens; ++i) CurrentSet.Screens[i].Set("S" + std::to_string(i + 1) + ".ANS");
  }

  // Stores a set numbered number directly, as another editor would have.
  void Store(int32_t number, const std::string& destName) {
    // Works on a local set, so CurrentSet and NextSetNumber stay as they were. A test that needs a
    // free number after this has to search again.
    RotationSet set;
    NewRotationSet(set, number, 0);
    set.DestName.Set(destName);
    int32_t recordNumber = 0;
    ASSERT_TRUE(LockDatabase());
    // The record goes in first because both keys are then added with the record number it yields.
    AddRecord(RotationDatabase, recordNumber, set.Bytes());
    AddKey(RotationDatabase, SetKey, recordNumber, BuildSetKey(set, SetKey));
    AddKey(RotationDatabase, NameKey, recordNumber, BuildSetKey(set, NameKey));
    ASSERT_TRUE(StoreOk);
    // The commands take the lock themselves, so it must be given back before one of them runs.
    UnlockDatabase();
  }

  // Returns 0 for every failed lookup, a lock conflict as well as a missing key, so a 0 proves
  // absence only while no other node holds the lock.
  int32_t FoundBy(uint16_t key, const std::string& value) {
    int32_t recordNumber = 0;
    FindKey(RotationDatabase, key, recordNumber, value);
    return StoreOk ? recordNumber : 0;
  }

  // The number must be stored: for a missing one, FoundBy would hand record number 0 to GetRecord.
  RotationSet StoredSet(int32_t number) {
    RotationSet set{};
    GetRecord(RotationDatabase, FoundBy(SetKey, std::to_string(number)), set.Bytes());
    return set;
  }

  // The notices shown since the last call.
  std::string TakeNotices() { return std::exchange(notices_, {}); }

  TempDir dir_;
  platform::FakeClock clock_;
  std::string notices_;
};

TEST_F(RecordCommandsTest, AddRefusesAnIncompleteSetWithTheFirstFailedCheck) {
  // The rows pin the order of the checks as well as their messages. "MENU.*" with 0 screens fails
  // two of them, and the screen count is reported because it is tested before the extension; with
  // 2 screens the same name gets as far as the extension message.
  struct Case {
    const char* destName;
    bool validPath;
    int screens;
    const char* message;
  } cases[] = {
      {"", true, 2, "No destination name in DESTINATION NAME field."},
      {"LOGON.ANS", false, 2, "DESTINATION PATH is invalid, cannot add record."},
      {"MENU.*", true, 0, "You must use the PICK option on SCREEN TO ROTATE."},
      {"MENU.*", true, 2, "Destination Name Extension cannot be .*"},
  };
  for (const Case& c : cases) {
    // Fills in a valid path again on each pass, so the missing directory of the second case does
    // not carry over to the third.
    FillCurrentSet(c.destName, c.screens);
    if (!c.validPath) CurrentSet.DestPath.Set(DosPathOf(dir_ / "missing"));
    AddSet();
    const std::string shown = TakeNotices();
    EXPECT_THAT(shown, HasSubstr("CANNOT ADD RECORD: " + std::string(c.message))) << c.destName;
    EXPECT_EQ(RotationSetCount(), 0) << c.destName;
  }
}

TEST_F(RecordCommandsTest, AddStoresTheSetWithBothKeysAndShowsAFreshSet) {
  Store(1, "OTHER.ANS");
  // SetUp picked its number while the database was empty. Now that set 1 is stored, the search is
  // repeated and must arrive at 2.
  NextSetNumber = 0;
  FindFreeSetNumber(CurrentSet, NextSetNumber);
  ASSERT_EQ(CurrentSet.SetNumber, 2);
  FillCurrentSet("logon.ans");
  AddSet();
  EXPECT_THAT(TakeNotices(), HasSubstr("ADDED RECORD: LOGON.ANS was added to the Database."));
  const int32_t at = FoundBy(SetKey, "2");
  ASSERT_NE(at, 0);
  // Both keys must lead to the same record, not merely exist.
  EXPECT_EQ(FoundBy(NameKey, PackNameKey("LOGON.ANS")), at);
  EXPECT_EQ(StoredSet(2).DestName.Text(), "LOGON.ANS") << "stored in upper case";
  EXPECT_EQ(StoredSet(2).ScreenCount, 2);
  // A blank new set carrying the lowest free number.
  EXPECT_EQ(CurrentSet.SetNumber, 3);
  EXPECT_TRUE(CurrentSet.DestName.Empty());
  EXPECT_EQ(CurrentSet.ScreenSummary.Text(), "NONE");

  // F10 on a stored set, F8 on an unsaved one.
  CurrentSet = StoredSet(2);
  // The stored copy has a name, an existing path and two screens, so it passes the add checks and
  // is refused only because number 2 is found.
  AddSet();
  EXPECT_THAT(TakeNotices(), HasSubstr("DUPLICATE SET: You can olny UPDATE an already existing record."));
  NewRotationSet(CurrentSet, 9);
  UpdateSet();
  EXPECT_THAT(TakeNotices(), HasSubstr("UPDATE ERROR: You must create a record before updating it."));
  // OTHER.ANS and LOGON.ANS: neither refused command added a record.
  EXPECT_EQ(RotationSetCount(), 2);
}

TEST_F(RecordCommandsTest, UpdateWritesWhatTheScreenHolds) {
  Store(4, "OLD.ANS");
  CurrentSet = StoredSet(4);
  CurrentSet.DestName.Set("NEW.ANS");
  CurrentSet.Priority = 0;  // no validation on update
  UpdateSet();
  EXPECT_THAT(TakeNotices(), HasSubstr("UPDATE: Finished with record update."));
  EXPECT_EQ(StoredSet(4).DestName.Text(), "NEW.ANS");
  EXPECT_EQ(StoredSet(4).Priority, 0);
  // The update has to move the name key too: the old name must no longer find the set and the new
  // one must.
  EXPECT_EQ(FoundBy(NameKey, PackNameKey("OLD.ANS")), 0);
  EXPECT_NE(FoundBy(NameKey, PackNameKey("NEW.ANS")), 0);
  EXPECT_EQ(CurrentSet.DestName.Text(), "NEW.ANS") << "the set stays on screen";
}

TEST_F(RecordCommandsTest, DeleteRemovesTheStoredSetEvenWhenItsNameChangedOnScreen) {
  Store(1, "A.ANS");
  Store(2, "B.ANS");
  Store(3, "C.ANS");
  CurrentSet = StoredSet(2);
  CurrentSet.DestName.Set("CHANGED.ANS");  // not updated
  DeleteSet();
  EXPECT_THAT(TakeNotices(), HasSubstr("DELETED: Record deleted from database."));
  EXPECT_EQ(FoundBy(SetKey, "2"), 0);
  // DeleteSet builds the keys from the stored copy. Built from the screen, the name key would be
  // looked for under CHANGED.ANS and B.ANS would stay behind.
  EXPECT_EQ(FoundBy(NameKey, PackNameKey("B.ANS")), 0);
  EXPECT_EQ(RotationSetCount(), 2);
  // Sets 1 and 3 remain, so the lowest free number is the gap at 2 and not 4. DeleteSet sets
  // NextSetNumber to 0 before it searches.
  EXPECT_EQ(CurrentSet.SetNumber, 2) << "the fresh set carries the number just freed";
  EXPECT_TRUE(CurrentSet.DestName.Empty());
  // The lock is free again for every other node.
  EXPECT_TRUE(LockDatabase());
  UnlockDatabase();

  DeleteSet();  // the fresh set is not stored
  EXPECT_THAT(TakeNotices(), HasSubstr("ERROR: This record does not exsist in database."));
  EXPECT_EQ(RotationSetCount(), 2);
}

// The delete reaches the disk at its unlock; when it cannot (here the
// journal's flush fails) the store rolls it back and the set stays, with
// both keys.
TEST_F(RecordCommandsTest, DeleteThatCannotReachTheDiskLeavesTheSet) {
  // Stored before the failing layer is installed, so the flush that fails belongs to the delete.
  Store(4, "D.ANS");
  CurrentSet = StoredSet(4);
  platform::FaultInjectingFiles failing(platform::RealFiles());
  failing.FailNth(platform::FaultInjectingFiles::Operation::Flush, 1, EIO);
  platform::SetFiles(&failing);
  DeleteSet();
  // Taken out before the checks read the database, and before the local object it points to goes
  // out of scope.
  platform::SetFiles(nullptr);
  EXPECT_THAT(TakeNotices(), HasSubstr("Error removing record from database."));
  EXPECT_NE(FoundBy(SetKey, "4"), 0);
  EXPECT_NE(FoundBy(NameKey, PackNameKey("D.ANS")), 0);
  EXPECT_EQ(RotationSetCount(), 1);
  EXPECT_TRUE(LockDatabase()) << "the lock is free again";
  UnlockDatabase();
}

// Covers both branches of BeginNewSet, which end at number 3 by different ways: an unsaved 3 is
// kept as it is, while from the stored set 1 the free number is searched for.
TEST_F(RecordCommandsTest, NewSetKeepsAnUnsavedNumberAndLeavesAStoredOne) {
  Store(1, "A.ANS");
  Store(2, "B.ANS");
  NextSetNumber = 0;
  FindFreeSetNumber(CurrentSet, NextSetNumber);
  ASSERT_EQ(CurrentSet.SetNumber, 3);
  CurrentSet.DestName.Set("EDITED.ANS");
  BeginNewSet();
  EXPECT_EQ(CurrentSet.SetNumber, 3);
  EXPECT_TRUE(CurrentSet.DestName.Empty()) << "the edits are dropped";

  CurrentSet = StoredSet(1);
  BeginNewSet();
  EXPECT_EQ(CurrentSet.SetNumber, 3);
  EXPECT_TRUE(CurrentSet.DestName.Empty());
}

TEST_F(RecordCommandsTest, BrowsingWalksSetNumbersWithinTheLimit) {
  // The stored numbers leave gaps to walk over and include 100, where NextSet stops without
  // searching.
  for (int32_t number : {1, 7, 99, 100}) Store(number, "S" + std::to_string(number) + ".ANS");
  struct Case {
    int32_t from;
    bool next;             // F6, else F5
    int32_t shown;         // the set shown afterwards
    const char* notice;    // "" for none
  } cases[] = {
      {1, false, 1, "FIRST RECORD: You are at the first record, previous not available."},
      {7, false, 1, ""},   // 2..6 missing
      {98, true, 99, ""},
      {99, true, 100, ""},
      {100, true, 100, "LAST RECORD: You are at the last record, next not available."},
      {50, true, 99, ""},  // 51..98 missing
      {8, false, 7, ""},
  };
  for (const Case& c : cases) {
    // Browsing needs only the number to start from, so the starting set need not be stored: from
    // 50, NextSet tries 51 to 98 in vain and shows 99.
    NewRotationSet(CurrentSet, c.from);
    c.next ? NextSet() : PreviousSet();
    EXPECT_EQ(CurrentSet.SetNumber, c.shown) << c.from << (c.next ? " F6" : " F5");
    const std::string shown = TakeNotices();
    if (*c.notice != '\0') {
      EXPECT_THAT(shown, HasSubstr(c.notice)) << c.from;
    } else {
      EXPECT_EQ(shown, "") << c.from;
      // The name shows that the whole record was loaded and not just the number changed.
      EXPECT_EQ(CurrentSet.DestName.Text(), "S" + std::to_string(c.shown) + ".ANS");
    }
  }
}

// Here the walk itself runs out, unlike at the limits where it never starts: from 3 it tries 2 and
// 1, from 6 it tries 7 up to the limit. The notices differ from those at the limits, and the shown
// set stays.
TEST_F(RecordCommandsTest, BrowsingPastTheStoredSets) {
  Store(5, "S5.ANS");
  NewRotationSet(CurrentSet, 3);
  PreviousSet();
  EXPECT_THAT(TakeNotices(), HasSubstr("NO PREVIOUS RECORD: No previous records were found."));
  EXPECT_EQ(CurrentSet.SetNumber, 3);
  NewRotationSet(CurrentSet, 6);
  NextSet();
  EXPECT_THAT(TakeNotices(), HasSubstr("LAST RECORD: This is the last viewable record. Press F9 for NEW"));
  EXPECT_EQ(CurrentSet.SetNumber, 6);
}

// Another node holds the database lock through every retry: add and
// delete change nothing, and the set stays on screen to be tried again.
TEST_F(RecordCommandsTest, ALockThatStaysTakenChangesNothing) {
  // Has to come before the holder, since Store takes the same lock.
  Store(1, "A.ANS");
  test::DatabaseLockHolder holder(dir_.path());
  ASSERT_TRUE(holder.Holding());

  FillCurrentSet("NEW.ANS");
  // The notice is the same whether the lookup of the set number gives up or LockDatabase fails, as
  // both ways end in ReportDatabaseBusy.
  AddSet();
  EXPECT_THAT(TakeNotices(), HasSubstr("DATABASE LOCKED: Another node holds the database. Try again."));
  EXPECT_EQ(CurrentSet.DestName.Text(), "NEW.ANS") << "the set stays on screen";

  NewRotationSet(CurrentSet, 1);  // set 1 is stored
  DeleteSet();
  EXPECT_THAT(TakeNotices(), HasSubstr("DATABASE LOCKED")) << "not \"does not exsist\"";

  // Released before the checks below: while the lock is held, FoundBy could return 0 for a set
  // that is still there.
  EXPECT_EQ(holder.Release().exitCode, 0);
  EXPECT_EQ(RotationSetCount(), 1) << "nothing was added";
  EXPECT_NE(FoundBy(SetKey, "1"), 0) << "nothing was deleted";
}

}  // namespace
}  // namespace kaliven
