#include "common/rotation_database.h"

#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "common/activity_log.h"
#include "common/file_checks.h"
#include "common/notice.h"
#include "common/set_keys.h"
#include "common/site_config.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/window.h"

namespace kaliven {

Fileblock* RotationDatabase = nullptr;
std::string RotationDatabaseName;
RotationSet ScratchSet{};

namespace {

constexpr size_t kMaxFileblockName = 192;
constexpr uint8_t kRetryIndicatorAttr = 0x1F;
constexpr platform::ScreenArea kRetryIndicatorArea{1, 65, 1, 80};
constexpr uint16_t kFileDefect = 10010;         // "File defect, that can be corrected by rebuild"
constexpr uint16_t kAccessNotPossible = 10140;  // "Access not possible, undefined error"
constexpr uint16_t kOpenLockPrevents = 10355;   // "A lock prevents the operation"

// --- Lock retry state ------------------------------------------------------

uint8_t retryCounter = 0;
std::optional<platform::SavedScreenArea> retryIndicatorBeneath;

// The wait before a retry: 100 ms plus 0..99 ms, different on every node so
// that two nodes that met do not meet again on the next step.
uint32_t RetryWaitMs() {
  static std::minstd_rand generator(static_cast<uint32_t>(platform::CurrentClock().MonotonicMs()) ^
                                    (uint32_t{NodeNumber} * 2654435761u));
  return 100 + static_cast<uint32_t>(generator() % 100);
}

void RemoveRetryIndicator() {
  if (!retryIndicatorBeneath) return;
  retryIndicatorBeneath->Restore();
  retryIndicatorBeneath.reset();
  platform::Present();
}

void ShowRetryIndicator() {
  if (!retryIndicatorBeneath) retryIndicatorBeneath = platform::SavedScreenArea::Save(kRetryIndicatorArea);
  if (!retryIndicatorBeneath) return;  // shown only over an area we can put back
  platform::Screen().PutText(1, 65, "Lock retry #" + std::to_string(retryCounter), kRetryIndicatorAttr);
  platform::Present();
}

[[noreturn]] void EndProgram(int exitCode) { std::exit(exitCode); }

std::string Decimal(long long value) { return std::to_string(value); }

// The first file of the database (data, index, dialog file) that exists
// and that this process may not open for writing, or "" when there is
// none. A sharing conflict is no permission problem (extended error 32).
std::string UnwritableDatabaseFile(const std::string& baseName) {
  for (const char* extension : {".DAT", ".IX", ".DIA"}) {
    const std::string file = baseName + extension;
    platform::Handle handle = platform::kNoHandle;
    const uint16_t result =
        platform::Files().Open(file, platform::Access::ReadWrite, platform::Sharing::DenyNone, handle);
    if (result == platform::dos::kOk) {
      platform::Files().Close(handle);
      continue;
    }
    if (result == platform::dos::kAccessDenied &&
        platform::Files().LastError().code == platform::dos::kAccessDenied) {
      return file;
    }
  }
  return "";
}

// The open database has the record length and the keys the programs use.
bool LayoutIsOurs() {
  FileblockLayout layout;
  if (!FileblockLayoutOf(RotationDatabase, layout)) return false;
  if (layout.recordLength != kRotationSetSize || layout.keyCount != kRotationKeyCount) return false;
  for (int key = 0; key < kRotationKeyCount; ++key) {
    if (layout.keys[key].length != RotationSetKeys[key].length ||
        (layout.keys[key].allowDuplicates != 0) != (RotationSetKeys[key].allowDuplicates != 0)) {
      return false;
    }
  }
  return true;
}

// A failure of class 3 was rolled back by the store, with everything the
// locked sequence had done before it; any other failure changed nothing of
// its own, but what came before it in the sequence stands.
constexpr uint8_t kRolledBackClass = 3;

}  // namespace

// --- Store start and the database file -------------------------------------

void InitRotationStore() {
  // Node 0 names no slot of the dialog file: the open would only retry its
  // way to 10306. Both ends of the range are refused here, at once, and the
  // refusal is an ending a batch file or cron must be able to see.
  if (NodeNumber == 0 || NodeNumber > kHighestNodeNumber) {
    platform::ClearConsole();
    platform::ConsoleWriteLine("Invalid NodeId Number.  Node number out of range");
    WriteLog("!  Invalid NodeId Number " + Decimal(NodeNumber) + ".  Node number out of range");
    EndProgram(kNodeNumberExitCode);
  }
  NodeId = NodeNumber;
  StoreInit(kRotationDatabaseNetworkType, kExactlyEightPageBuffers, 0);
  if (!StoreOk) {
    uint16_t error = StoreError;
    platform::ClearConsole();
    WriteLog("@  Insufficient memory for pagestack " + Decimal(error));
    LogStoreError(error);
    platform::ConsoleWriteLine("Insufficient memory for pagestack " + Decimal(error));
    EndProgram(kStoreStartExitCode);
  }
}

bool OpenRotationDatabase(std::string_view directory) {
  std::string name = std::string(directory) + "KALIVEN";
  if (name.size() > kMaxFileblockName) name.resize(kMaxFileblockName);
  RotationDatabaseName = name;

  if (!FileThere(name + ".DAT")) {
    CreateFileblock(name, kRotationSetSize, kRotationKeyCount, RotationSetKeys);
    if (!StoreOk) WriteLog("@  Unable to create file database. Error = " + Decimal(StoreError));
  }
  // A file this user may not write cannot be mended by waiting for another
  // node: it is named at once, without the lock retries.
  std::string unwritable = UnwritableDatabaseFile(name);
  uint16_t error = 0;
  if (unwritable.empty()) {
    do {
      OpenFileblock(RotationDatabase, name, false, false, true, true);
    } while (!NeedsRetry());
    error = StoreOk ? 0 : StoreError;
    if (error == 0 && !LayoutIsOurs()) {
      // Every record call moves as many bytes as the header says: a damaged
      // record length would read past the record buffer. A rebuild writes
      // the header afresh from the programs' own layout.
      CloseFileblock(RotationDatabase);
      RotationDatabase = nullptr;
      error = kFileDefect;
    }
    if (error == 0) return true;
    if (error == kAccessNotPossible || error == kOpenLockPrevents) unwritable = UnwritableDatabaseFile(name);
  }
  if (!unwritable.empty()) error = kAccessNotPossible;

  // The number, its text and, where there is one, the repair: a sysop who
  // reads the log needs all three.
  WriteLog("@  Unable to open file database. Error = " + Decimal(error));
  LogStoreError(error);
  if (!unwritable.empty()) {
    WriteLog("@  No write permission for " + unwritable);
  } else if (RebuildRepairs(error)) {
    WriteLog("@  Run PRUNDEX to rebuild the database.");
  }
  platform::ClearConsole();
  // The message names the node's real log, where the lines above went.
  ShowNotice(" ERROR ", "View " + LogFileBaseName() + " for details.", true);
  EndProgram(30);
}

uint16_t OpenRotationDatabaseForReading(std::string_view directory) {
  std::string name = std::string(directory) + "KALIVEN";
  if (name.size() > kMaxFileblockName) name.resize(kMaxFileblockName);
  RotationDatabaseName = name;
  // A database without its dialog file (just packed, say) has no station
  // that shares it; it is read without the network's locks.
  const bool dialogFileThere = FileThere(name + ".DIA");
  for (int retries = 0;; ++retries) {
    OpenFileblock(RotationDatabase, name, true, !dialogFileThere, false, true);
    if (StoreOk || StoreErrorClass() != kLockConflictClass || retries == kMaxLockRetries) break;
    platform::CurrentClock().SleepMs(RetryWaitMs());
  }
  if (!StoreOk) return StoreError;
  if (!LayoutIsOurs()) {
    CloseFileblock(RotationDatabase);
    RotationDatabase = nullptr;
    return kFileDefect;
  }
  return 0;
}

bool RebuildRepairs(uint16_t error) {
  switch (error) {
    case 10010:  // "File defect, that can be corrected by rebuild"
    case 10060:  // "Too many keys, or file read error"
    case 10120:  // "PageSize incompatible with Fileblock"
    case 10121:  // "MaxKeyLen too small"
    case 10170:  // "Consistency of fileblock endangered"
    case 10180:  // "Attempt to repair Fileblock failed"
      return true;
    default:
      return false;
  }
}

void CloseRotationDatabase() {
  if (RotationDatabase != nullptr) {
    do {
      CloseFileblock(RotationDatabase);
    } while (!NeedsRetry());
  }
  StoreExit();
}

// --- Retrying lock conflicts -------------------------------------------------

bool NeedsRetry() {
  if (StoreOk || StoreErrorClass() != kLockConflictClass) return LockRetry(false);
  return LockRetry(true);
}

bool LockRetry(bool retry) {
  if (!retry) {
    retryCounter = 0;
    RemoveRetryIndicator();
    return true;
  }
  if (retryCounter < kMaxLockRetries) {
    ShowRetryIndicator();
    ++retryCounter;
    platform::CurrentClock().SleepMs(RetryWaitMs());
    return false;
  }
  // Give up: the call ends with the lock conflict in StoreOk/StoreError, which
  // its caller reports; no node waits forever for another one.
  WriteLog("Unable to lock file " + RotationDatabaseName);
  retryCounter = 0;
  RemoveRetryIndicator();
  return true;
}

int LockRetryCount() { return retryCounter; }

bool LockDatabase() {
  do {
    LockFileblock(RotationDatabase);
  } while (!NeedsRetry());
  return StoreOk;
}

bool UnlockDatabase() {
  do {
    UnlockFileblock(RotationDatabase);
  } while (!NeedsRetry());
  return StoreOk;
}

// --- Reports -----------------------------------------------------------------

void ReportKeyAddFailure() {
  uint16_t error = StoreError;
  ShowNotice(" BTREE ERROR ", "Error adding key word. See " + LogFileBaseName(), true);
  WriteLog("@  Error Adding key , Error = " + Decimal(error));
  LogStoreError(error);
  UnlockDatabase();
  platform::ClearConsole();
  EndProgram(30);
}

void ShowValidationMessage(int type) {
  struct Message {
    const char* title;
    const char* text;
  };
  static constexpr Message kMessages[7] = {
      {" CANNOT ADD RECORD ", "No destination name in DESTINATION NAME field."},
      {" CANNOT ADD RECORD ", "DESTINATION PATH is invalid, cannot add record."},
      {" CANNOT ADD RECORD ", "Destination Name Extension cannot be .*"},
      {" CANNOT ADD RECORD ", "You must use the PICK option on SCREEN TO ROTATE."},
      {" ERROR ", "Error removing KEY 1 from database."},
      {" ERROR ", "Error removing KEY 2 from database."},
      {" ERROR ", "Error removing record from database."},
  };
  if (type < 1 || type > 7) return;
  std::string text = kMessages[type - 1].text;
  if (text.size() > 60) text.resize(60);
  ShowNotice(kMessages[type - 1].title, text, true);
  FlushKeyboard();
}

void LogStoreError(uint16_t error) { WriteLog(StoreMessage(error)); }

void FlushKeyboard() {
  while (platform::KeyPressed()) {
    std::optional<uint16_t> key = platform::ReadKey(0);
    if (!key || (*key & 0xFF) == ' ') break;
  }
}

// --- Record updates ------------------------------------------------------------

bool UpdateRotationSet(RotationSet& record) {
  int32_t recordNumber = 0;
  FindKey(RotationDatabase, SetKey, recordNumber, BuildSetKey(record, SetKey));
  if (!StoreOk) {
    ShowNotice(" UPDATE ERROR ", "You must create a record before updating it.", false);
    FlushKeyboard();
    return false;
  }
  static RotationSet stored;
  GetRecord(RotationDatabase, recordNumber, &stored);
  const std::string oldKey1 = BuildSetKey(stored, SetKey);
  const std::string oldKey2 = BuildSetKey(stored, NameKey);

  if (!LockDatabase()) {
    ShowNotice(" ERROR ", "An error was encountered updating record.", true);
    return false;
  }
  DeleteKey(RotationDatabase, SetKey, recordNumber, oldKey1);
  if (!StoreOk) {
    UnlockDatabase();
    ShowValidationMessage(5);
    return false;
  }
  DeleteKey(RotationDatabase, NameKey, recordNumber, oldKey2);
  if (!StoreOk) {
    // Key 2 was not there (a damaged index): key 1 goes back, so that the
    // set stays findable by its number.
    if (StoreErrorClass() != kRolledBackClass) AddKey(RotationDatabase, SetKey, recordNumber, oldKey1);
    UnlockDatabase();
    ShowValidationMessage(6);
    return false;
  }
  const std::string newKey1 = BuildSetKey(record, SetKey);
  const std::string newKey2 = BuildSetKey(record, NameKey);
  record.DeletionMarker = 0;
  PutRecord(RotationDatabase, recordNumber, &record, true);
  if (!StoreOk) {
    if (StoreErrorClass() != kRolledBackClass) {
      AddKey(RotationDatabase, SetKey, recordNumber, oldKey1);
      AddKey(RotationDatabase, NameKey, recordNumber, oldKey2);
    }
    UnlockDatabase();
    ShowNotice(" ERROR ", "An error was encountered updating record.", true);
    return false;
  }
  AddKey(RotationDatabase, SetKey, recordNumber, newKey1);
  if (!StoreOk) ReportKeyAddFailure();
  AddKey(RotationDatabase, NameKey, recordNumber, newKey2);
  if (!StoreOk) ReportKeyAddFailure();
  // The sequence reaches the disk here; when it cannot, the store has
  // rolled it back.
  if (!UnlockDatabase()) {
    ShowNotice(" ERROR ", "An error was encountered updating record.", true);
    return false;
  }
  return true;
}

bool StoreSequentialMarker(int32_t recordNumber, int32_t setNumber, int16_t currentScreen) {
  return StoreSequentialMarkers({SequentialMarker{recordNumber, setNumber, currentScreen}}) == 1;
}

int StoreSequentialMarkers(const std::vector<SequentialMarker>& markers) {
  if (markers.empty()) return 0;
  if (!LockDatabase()) {
    ShowNotice(" ERROR ", "An error was encountered updating record.", false);
    return 0;
  }
  static RotationSet stored;
  std::vector<std::string> written;  // the destination of each marker put
  std::vector<int16_t> values;
  uint16_t error = 0;
  for (const SequentialMarker& marker : markers) {
    GetRecord(RotationDatabase, marker.recordNumber, &stored);
    // A slot deleted or given to another set meanwhile has nothing to advance.
    if (!StoreOk || stored.DeletionMarker != 0 || stored.SetNumber != marker.setNumber) continue;
    stored.CurrentScreen = marker.currentScreen;
    PutRecord(RotationDatabase, marker.recordNumber, &stored, true);
    if (!StoreOk) {
      // The store rolled the whole sequence back: none of them is stored.
      error = StoreError;
      break;
    }
    written.push_back(stored.DestName.Text());
    values.push_back(marker.currentScreen);
  }
  // The sequence reaches the disk when the lock ends; a commit that fails
  // is rolled back, and then nothing was stored either.
  if (!UnlockDatabase() && error == 0 && !written.empty()) error = StoreError;
  if (error != 0) {
    WriteLog("@  Unable to update record. Error = " + Decimal(error));
    ShowNotice(" ERROR ", "An error was encountered updating record.", false);
    return 0;
  }
  for (size_t i = 0; i < written.size(); ++i) {
    platform::ConsoleWriteLine(" SEQUENTIAL MARKER UPDATED - " + written[i] + " SET TO " + Decimal(values[i]));
  }
  if (!written.empty()) FlushKeyboard();
  return static_cast<int>(written.size());
}

// --- Counting and free set numbers ---------------------------------------------

int16_t RotationSetCount() {
  return static_cast<int16_t>(static_cast<uint16_t>(UsedRecords(RotationDatabase) & 0xFFFF));
}

void FindFreeSetNumber(RotationSet& record, int32_t& setNumber) {
  NewRotationSet(ScratchSet, setNumber);
  int16_t count = RotationSetCount();
  if (count == 0) {
    setNumber = 1;
    ScratchSet.SetNumber = 1;
    record = ScratchSet;
    return;
  }
  if (count >= SetLimit) {
    int32_t recordNumber = 0;
    FindKey(RotationDatabase, SetKey, recordNumber, "1");
    if (StoreOk) GetRecord(RotationDatabase, recordNumber, &record);
    return;
  }
  int32_t k = 1;
  for (;; ++k) {
    int32_t recordNumber = 0;
    FindKey(RotationDatabase, SetKey, recordNumber, std::to_string(k));
    if (!StoreOk || k == SetLimit) break;
  }
  setNumber = k;
  NewRotationSet(ScratchSet, setNumber);
  record = ScratchSet;
}

}  // namespace kaliven
