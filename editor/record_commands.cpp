#include "editor/record_commands.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/activity_log.h"
#include "common/notice.h"
#include "common/rotation_database.h"
#include "common/set_keys.h"
#include "editor/editor_state.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace kaliven {

namespace {

constexpr bool kWait = true;
constexpr bool kTimed = false;

std::string Decimal(long long value) { return std::to_string(value); }

// Whether a set number is stored. The store waits a few seconds for another
// node's lock before a read gives up; a read that gave up is told apart from
// a set that is not there, so that a stuck lock is never reported as a
// missing set.
enum class Lookup { kFound, kNotFound, kLocked };

Lookup LookUpSet(int32_t setNumber, int32_t& recordNumber) {
  recordNumber = 0;
  FindKey(RotationDatabase, SetKey, recordNumber, std::to_string(setNumber));
  if (StoreOk) return Lookup::kFound;
  return StoreErrorClass() == kLockConflictClass ? Lookup::kLocked : Lookup::kNotFound;
}

// The record number of the stored set numbered setNumber, or 0 (also when
// it could not be read).
int32_t StoredRecordOf(int32_t setNumber) {
  int32_t recordNumber = 0;
  return LookUpSet(setNumber, recordNumber) == Lookup::kFound ? recordNumber : 0;
}

bool IsExistingDirectory(std::string_view dosPath) {
  uint8_t attributes = 0;
  return platform::Files().GetAttributes(dosPath, attributes) == platform::dos::kOk &&
         (attributes & platform::kAttrDirectory) != 0;
}

// The first failed check of a set to be added (a ShowValidationMessage
// type), or 0 when it may be added.
int FirstFailedAddCheck(const RotationSet& set) {
  if (set.DestName.Empty()) return 1;
  if (set.DestPath.Empty() || !IsExistingDirectory(set.DestPath.View())) return 2;
  if (set.ScreenCount <= 0) return 4;
  if (platform::NameExtension(set.DestName.View()) == "*") return 3;
  return 0;
}

// Another node held the database lock through every retry: nothing has been
// changed, and the set stays on screen to be tried again.
void ReportDatabaseBusy() {
  ShowNotice(" DATABASE LOCKED ", "Another node holds the database. Try again.", kWait);
  FlushKeyboard();
}

}  // namespace

void AddSet() {
  CurrentSet.DestName.Set(platform::DosUpper(CurrentSet.DestName.View()));

  if (int failed = FirstFailedAddCheck(CurrentSet); failed != 0) {
    ShowValidationMessage(failed);
    return;
  }
  const std::string key1 = BuildSetKey(CurrentSet, SetKey);
  const std::string key2 = BuildSetKey(CurrentSet, NameKey);
  int32_t recordNumber = 0;
  const Lookup stored = LookUpSet(CurrentSet.SetNumber, recordNumber);
  if (stored == Lookup::kFound) {
    ShowNotice(" DUPLICATE SET ", "You can olny UPDATE an already existing record.", kWait);
    return;
  }
  if (stored == Lookup::kLocked) {
    ReportDatabaseBusy();
    return;
  }

  if (!LockDatabase()) {
    ReportDatabaseBusy();
    return;
  }
  CurrentSet.DeletionMarker = 0;
  AddRecord(RotationDatabase, recordNumber, CurrentSet.Bytes());
  if (!StoreOk) {
    const uint16_t error = StoreError;
    WriteLog("@  Attempted to add record " + CurrentSet.DestName.Text() + ". Error = " + Decimal(error));
    LogStoreError(error);
    UnlockDatabase();
    ShowNotice(" BTREE ERROR ", "Error adding file, see " + LogFileBaseName() + ".", kWait);
    platform::ClearConsole();
    std::exit(30);
  }
  AddKey(RotationDatabase, SetKey, recordNumber, key1);
  if (!StoreOk) ReportKeyAddFailure();
  AddKey(RotationDatabase, NameKey, recordNumber, key2);
  if (!StoreOk) ReportKeyAddFailure();
  // The record and its keys reach the disk here, or not at all (the store
  // rolled them back): then the record could not be stored.
  if (!UnlockDatabase()) {
    const uint16_t error = StoreError;
    WriteLog("@  Attempted to add record " + CurrentSet.DestName.Text() + ". Error = " + Decimal(error));
    LogStoreError(error);
    ShowNotice(" BTREE ERROR ", "Error adding file, see " + LogFileBaseName() + ".", kWait);
    platform::ClearConsole();
    std::exit(30);
  }

  ShowNotice(" ADDED RECORD ", CurrentSet.DestName.Text() + " was added to the Database.", kTimed);
  FlushKeyboard();
  BeginNewSet();
}

void UpdateSet() {
  if (!UpdateRotationSet(CurrentSet)) return;
  ShowNotice(" UPDATE ", "Finished with record update.", kTimed);
  FlushKeyboard();
}

void DeleteSet() {
  int32_t recordNumber = 0;
  const Lookup stored = LookUpSet(CurrentSet.SetNumber, recordNumber);
  if (stored == Lookup::kLocked) {
    ReportDatabaseBusy();
    return;
  }
  if (stored == Lookup::kNotFound) {
    ShowNotice(" ERROR ", "This record does not exsist in database.", kTimed);
    FlushKeyboard();
    return;
  }
  // The keys come from the stored copy: a destination name changed on
  // screen and not yet updated must not make the key removal miss.
  GetRecord(RotationDatabase, recordNumber, ScratchSet.Bytes());
  const std::string key1 = BuildSetKey(ScratchSet, SetKey);
  const std::string key2 = BuildSetKey(ScratchSet, NameKey);

  if (!LockDatabase()) {
    ReportDatabaseBusy();
    return;
  }
  DeleteKey(RotationDatabase, SetKey, recordNumber, key1);
  if (!StoreOk) {
    UnlockDatabase();
    ShowValidationMessage(5);
    return;
  }
  DeleteKey(RotationDatabase, NameKey, recordNumber, key2);
  if (!StoreOk) {
    UnlockDatabase();
    ShowValidationMessage(6);
    return;
  }
  DeleteRecord(RotationDatabase, recordNumber);
  if (!StoreOk) {
    // A save-mode failure (class 3) rolled the whole delete back, keys
    // included; only after any other failure are they put back here.
    if (StoreErrorClass() != 3) {
      AddKey(RotationDatabase, SetKey, recordNumber, key1);
      AddKey(RotationDatabase, NameKey, recordNumber, key2);
    }
    UnlockDatabase();
    ShowValidationMessage(7);
    return;
  }
  // The delete reaches the disk here, or not at all: then the set is
  // still there, keys and all.
  if (!UnlockDatabase()) {
    ShowValidationMessage(7);
    return;
  }
  ShowNotice(" DELETED ", "Record deleted from database.", kTimed);
  FlushKeyboard();
  NextSetNumber = 0;
  FindFreeSetNumber(CurrentSet, NextSetNumber);
}

void BeginNewSet() {
  if (StoredRecordOf(CurrentSet.SetNumber) != 0) {
    FindFreeSetNumber(CurrentSet, NextSetNumber);
  } else {
    NewRotationSet(CurrentSet, NextSetNumber);
  }
}

void PreviousSet() {
  if (CurrentSet.SetNumber == 1) {
    ShowNotice(" FIRST RECORD ", "You are at the first record, previous not available.", kTimed);
    FlushKeyboard();
    return;
  }
  for (int32_t number = CurrentSet.SetNumber - 1; number >= 1; --number) {
    if (int32_t recordNumber = StoredRecordOf(number); recordNumber != 0) {
      // Read aside first: a failed read must not leave half a record on screen.
      GetRecord(RotationDatabase, recordNumber, ScratchSet.Bytes());
      if (StoreOk) CurrentSet = ScratchSet;
      return;
    }
  }
  ShowNotice(" NO PREVIOUS RECORD ", "No previous records were found.", kTimed);
  FlushKeyboard();
}

void NextSet() {
  if (CurrentSet.SetNumber >= SetLimit) {
    ShowNotice(" LAST RECORD ", "You are at the last record, next not available.", kTimed);
    FlushKeyboard();
    return;
  }
  // A damaged set number below 0 starts the walk at set 1.
  for (int32_t number = std::max(CurrentSet.SetNumber + 1, 1); number <= SetLimit; ++number) {
    if (int32_t recordNumber = StoredRecordOf(number); recordNumber != 0) {
      GetRecord(RotationDatabase, recordNumber, ScratchSet.Bytes());
      if (StoreOk) CurrentSet = ScratchSet;
      return;
    }
  }
  ShowNotice(" LAST RECORD ", "This is the last viewable record. Press F9 for NEW", kTimed);
  FlushKeyboard();
}

}  // namespace kaliven
