// Error numbers of the keyed record store.
//
// 99xx are DOS file errors as the file layer maps them, 100xx-102xx
// fileblock, record and key errors, 103xx network and lock errors, 104xx
// reorganization and usage errors. StoreMessage (store.h) gives the texts.
#pragma once

#include <cstdint>

namespace kaliven::store {

constexpr uint16_t kNoError = 0;
constexpr uint16_t kInvalidPathName = 9900;
constexpr uint16_t kTooManyOpenFiles = 9901;
constexpr uint16_t kFileNotFound = 9903;
constexpr uint16_t kInvalidHandle = 9904;
constexpr uint16_t kInvalidAccessCode = 9908;
constexpr uint16_t kPageStackTooSmall = 10000;
constexpr uint16_t kSaveModeAddRecord = 10001;
constexpr uint16_t kSaveModeDeleteRecord = 10002;
constexpr uint16_t kSaveModeAddKey = 10003;
constexpr uint16_t kSaveModeDeleteKey = 10004;
constexpr uint16_t kSaveModePutRecord = 10005;
// The changes of a locked sequence could not be written at UnlockFileblock
// and were rolled back.
constexpr uint16_t kSaveModeUnlock = 10006;
constexpr uint16_t kFileDefect = 10010;
constexpr uint16_t kBadRecordLength = 10020;
constexpr uint16_t kInsufficientMemory = 10030;
constexpr uint16_t kBadKeyCount = 10050;
constexpr uint16_t kKeyLengthInvalid = 10055;
constexpr uint16_t kTooManyKeys = 10060;
constexpr uint16_t kFileReadError = 10070;
constexpr uint16_t kFileWriteError = 10075;
constexpr uint16_t kFileblockNotOpen = 10080;
constexpr uint16_t kNoMemoryForCreate = 10090;
constexpr uint16_t kNoMemoryForOpen = 10100;
constexpr uint16_t kDriveNotReady = 10110;
constexpr uint16_t kPageSizeIncompatible = 10120;
constexpr uint16_t kMaxKeyLenTooSmall = 10121;
constexpr uint16_t kKeyTooLong = 10125;
constexpr uint16_t kRecordZeroPut = 10130;
constexpr uint16_t kRecordOutOfRange = 10135;
constexpr uint16_t kAccessNotPossible = 10140;
constexpr uint16_t kTooFewHandlesForFlush = 10150;
constexpr uint16_t kNotCorrectlyClosed = 10160;
constexpr uint16_t kInvalidKeyNumber = 10164;
constexpr uint16_t kConsistencyEndangered = 10170;
constexpr uint16_t kRepairFailed = 10180;
constexpr uint16_t kNoMatchingKey = 10200;
constexpr uint16_t kRecordLocked = 10205;
constexpr uint16_t kKeyToDeleteNotFound = 10220;
constexpr uint16_t kDuplicateKey = 10230;
constexpr uint16_t kNoLargerKey = 10250;
constexpr uint16_t kSequentialNotAllowed = 10255;
constexpr uint16_t kTooManyAccesses = 10306;
constexpr uint16_t kNetworkInitError = 10310;
constexpr uint16_t kNetworkExitError = 10315;
constexpr uint16_t kCloseBlockedByLock = 10322;
constexpr uint16_t kLockFailed = 10330;
constexpr uint16_t kReadLockFailed = 10332;
constexpr uint16_t kUnlockFailed = 10340;
constexpr uint16_t kTemporaryUnlockFailed = 10341;
constexpr uint16_t kOpenUnlockFailed = 10342;
constexpr uint16_t kOpenLockPrevents = 10355;
constexpr uint16_t kNoMemoryForNetwork = 10356;
constexpr uint16_t kAccessLockPrevents = 10397;
constexpr uint16_t kMustBeLocked = 10398;
constexpr uint16_t kTemporaryLockPrevents = 10399;
constexpr uint16_t kNoRepairReadOnly = 10430;
constexpr uint16_t kNoDialogReadOnly = 10440;
constexpr uint16_t kInvalidFileblock = 10445;
constexpr uint16_t kAlreadyInitialised = 10450;
constexpr uint16_t kNotInitialised = 10455;

}  // namespace kaliven::store
