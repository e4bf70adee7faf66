// Access to the rotation database: the fileblock KALIVEN in the start
// directory (KALIVEN.DAT, KALIVEN.IX, KALIVEN.DIA), shared by every node's
// engine and the editor.
//
// Fileblock parameters: record length 1525, the two keys of set_keys.h, the
// store started with network type 2 (DOS region locks) and exactly 8 page
// buffers (memory argument 40000000h), opened in network and save mode with
// NodeId = NodeNumber.
//
// Calls that meet another node's lock (store error class 2) are repeated
// through NeedsRetry/LockRetry, 100-199 ms apart on the clock, with a
// "Lock retry #n" indicator at the top right of the screen. After 50 retries
// the call gives up: "Unable to lock file " + the database's name is logged
// and the caller sees the failure in StoreOk/StoreError; nothing waits
// forever.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/rotation_set.h"
#include "store/store.h"

namespace kaliven {

constexpr int32_t kRotationDatabaseNetworkType = 2;
constexpr int32_t kExactlyEightPageBuffers = 0x40000000;
constexpr int kMaxLockRetries = 50;
// The store's error class of a call that met another node's lock.
constexpr uint8_t kLockConflictClass = 2;

// The process's one rotation database handle (nullptr until opened).
extern Fileblock* RotationDatabase;
// The fileblock name the database was opened with (StartDirectory + "KALIVEN").
extern std::string RotationDatabaseName;
// A record buffer the editor uses for browsing and that FindFreeSetNumber fills.
extern RotationSet ScratchSet;

// Exit codes of InitRotationStore: a node number outside 1..250, a store that
// cannot start. Both are logged ("!  Invalid NodeId Number ...", "@  ...").
constexpr int kNodeNumberExitCode = 20;
constexpr uint16_t kHighestNodeNumber = 250;
constexpr int kStoreStartExitCode = 30;

// Sets NodeId and starts the store. Ends the program for a node number
// outside 1..250 (kNodeNumberExitCode) or a failed start
// (kStoreStartExitCode), with the console message and a log line of each.
void InitRotationStore();
// Creates the database when KALIVEN.DAT is missing, then opens it (retrying
// lock conflicts). Ends the program with exit code 30 when it cannot be opened.
bool OpenRotationDatabase(std::string_view directory);
void CloseRotationDatabase();

// Opens the existing database for reading only, as a plan of a run needs:
// nothing is created, repaired, logged or shown, and no lock is held
// between reads (each read takes the store's temporary read lock, so that
// it never sees half of another node's change). Lock conflicts at the open
// are retried as LockRetry does, without its indicator and log line.
// Returns 0, or the store's error: 10440 ("No creating of dialog file in
// read only mode") means a program stopped in the middle of a change and
// left the repair that the next run or editor makes.
uint16_t OpenRotationDatabaseForReading(std::string_view directory);

// True when the last store call is finished with; false after waiting for a
// retry of a lock conflict.
bool NeedsRetry();
bool LockRetry(bool retry);

// Both return false (StoreOk false) when the lock could not be had or given
// back after the retries.
bool LockDatabase();
bool UnlockDatabase();

// Notice, two log lines, unlock, exit code 30.
[[noreturn]] void ReportKeyAddFailure();
// Types 1..7: the editor's validation and key-removal messages.
void ShowValidationMessage(int type);

// Rewrites record (found by its SetNumber) and its keys, in one locked
// sequence: true when the update is on the disk. Every failure shows its
// notice and leaves the set as it was, both keys included: a save-mode
// failure (class 3) rolls the whole sequence back in the store, and a key 2
// that was not there to remove gets key 1 back here. A key that cannot be
// added ends the program (ReportKeyAddFailure), the rollback done.
bool UpdateRotationSet(RotationSet& record);

// Writes back only the sequential marker of the set stored at recordNumber:
// under the database lock the stored record is read again and only its
// CurrentScreen changes, so a change another program made meanwhile is kept,
// and the keys (which do not change) stay in place. A slot that no longer
// holds setNumber is left alone. On success writes the console line
// " SEQUENTIAL MARKER UPDATED - " + DestName + " SET TO " + currentScreen.
// Returns false (with a notice) when the marker could not be stored.
bool StoreSequentialMarker(int32_t recordNumber, int32_t setNumber, int16_t currentScreen);

// One marker to write back: the set setNumber at recordNumber and its new
// CurrentScreen.
struct SequentialMarker {
  int32_t recordNumber = 0;
  int32_t setNumber = 0;
  int16_t currentScreen = 0;
};

// The same for several markers under one lock: one locked sequence, so the
// store commits (and flushes) once for all of them, and they are stored all
// or none. The console line is written for each marker stored, once the
// commit has succeeded. Returns how many were stored.
int StoreSequentialMarkers(const std::vector<SequentialMarker>& markers);

// Records in use: the low 16 bits of UsedRecords, signed.
int16_t RotationSetCount();
// The editor's search for the lowest unused set number (see the .cpp).
void FindFreeSetNumber(RotationSet& record, int32_t& setNumber);

// Reads waiting keys until a space is read or none is waiting.
void FlushKeyboard();
// Errors of a damaged index, dialog file or data file header, which the
// pack utility mends by rebuilding the database from its records.
bool RebuildRepairs(uint16_t error);
// Writes StoreMessage(error) as one log line.
void LogStoreError(uint16_t error);

// --- Test hooks ---------------------------------------------------------
// The retry counter (0 when no retry is under way).
int LockRetryCount();

}  // namespace kaliven
