// DOS error codes and the extended error (function 59h) of a Linux failure.
//
// Every failing file service reports a DOS error code and keeps the extended
// error as DOS gives it: code, class, suggested action and locus. The one
// table that turns errno values into them lives in dos_error.cpp.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace kaliven::platform {

// Error classes, suggested actions and loci of function 59h.
namespace dos_class {
constexpr uint8_t kOutOfResource = 1;
constexpr uint8_t kTemporary = 2;
constexpr uint8_t kAuthorization = 3;
constexpr uint8_t kHardwareFailure = 5;
constexpr uint8_t kApplication = 7;
constexpr uint8_t kNotFound = 8;
constexpr uint8_t kLocked = 10;
constexpr uint8_t kMedia = 11;
constexpr uint8_t kAlreadyExists = 12;
constexpr uint8_t kUnknown = 13;
}  // namespace dos_class

namespace dos_action {
constexpr uint8_t kRetry = 1;
constexpr uint8_t kDelayedRetry = 2;
constexpr uint8_t kReenterInput = 3;
constexpr uint8_t kAbort = 4;
constexpr uint8_t kImmediateExit = 5;
constexpr uint8_t kIgnore = 6;
constexpr uint8_t kUserIntervention = 7;
}  // namespace dos_action

namespace dos_locus {
constexpr uint8_t kUnknown = 1;
constexpr uint8_t kBlockDevice = 2;
constexpr uint8_t kNetwork = 3;
constexpr uint8_t kSerialDevice = 4;
constexpr uint8_t kMemory = 5;
}  // namespace dos_locus

// The extended error DOS reports together with a given error code (class,
// action and locus as DOS sets them for that code).
ExtendedError ExtendedErrorForCode(uint16_t code);

// The extended error for a failed Linux call. A lock conflict from fcntl
// (EAGAIN, EACCES) is not an errno question: callers that lock report
// dos::kLockViolation themselves.
ExtendedError ExtendedErrorFromErrno(int errnoValue);

// True for the critical errors of DOS (drive not ready: EIO, a vanished
// device), which the store's critical-error handling turns into its own error.
bool IsCriticalError(uint16_t code);

}  // namespace kaliven::platform
