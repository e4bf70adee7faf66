/*
 * Turns Linux errno values into DOS extended errors in two steps: one table gives the DOS code, a
 * second gives the class, action and locus that go with it. Both lookups scan for the first
 * matching row and have a fallback, so a failure is never reported as success. For example, ENOSPC
 * becomes kDiskFull, which brings out of resource, abort and block device (1, 4, 2).
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace kaliven::platform {

namespace {

// One row per DOS code: what DOS 3.3+ reports through function 59h with it.
struct CodeRow {
  uint16_t code;
  uint8_t errorClass;
  uint8_t action;
  uint8_t locus;
};

// Each code may appear once only, since the search stops at the first hit. A code added to the DOS
// list without a row here is still reported, but with unknown class and locus.
constexpr CodeRow kCodeTable[] = {
    {dos::kInvalidFunction, dos_class::kApplication, dos_action::kAbort, dos_locus::kUnknown},
    {dos::kFileNotFound, dos_class::kNotFound, dos_action::kReenterInput, dos_locus::kBlockDevice},
    {dos::kPathNotFound, dos_class::kNotFound, dos_action::kReenterInput, dos_locus::kBlockDevice},
    {dos::kTooManyOpenFiles, dos_class::kOutOfResource, dos_action::kAbort, dos_locus::kUnknown},
    {dos::kAccessDenied, dos_class::kAuthorization, dos_action::kReenterInput, dos_locus::kBlockDevice},
    {dos::kInvalidHandle, dos_class::kApplication, dos_action::kAbort, dos_locus::kUnknown},
    {dos::kInvalidAccessCode, dos_class::kApplication, dos_action::kAbort, dos_locus::kUnknown},
    {dos::kInvalidDrive, dos_class::kNotFound, dos_action::kReenterInput, dos_locus::kBlockDevice},
    {dos::kNotSameDevice, dos_class::kApplication, dos_action::kReenterInput, dos_locus::kBlockDevice},
    {dos::kNoMoreFiles, dos_class::kNotFound, dos_action::kReenterInput, dos_locus::kBlockDevice},
    {dos::kDriveNotReady, dos_class::kMedia, dos_action::kUserIntervention, dos_locus::kBlockDevice},
    {dos::kGeneralFailure, dos_class::kUnknown, dos_action::kAbort, dos_locus::kUnknown},
    {dos::kSharingViolation, dos_class::kLocked, dos_action::kDelayedRetry, dos_locus::kBlockDevice},
    {dos::kLockViolation, dos_class::kLocked, dos_action::kDelayedRetry, dos_locus::kBlockDevice},
    {dos::kDiskFull, dos_class::kOutOfResource, dos_action::kAbort, dos_locus::kBlockDevice},
    {dos::kFileExists, dos_class::kAlreadyExists, dos_action::kReenterInput, dos_locus::kBlockDevice},
};

// One row per errno value the file services meet. Anything else is a
// general failure.
struct ErrnoRow {
  int errnoValue;
  uint16_t code;
};

// Several errno values may share a code, but an errno value needs a single row. EAGAIN has none
// and would come out as a general failure, which is why callers that lock set their own code.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, dos::kFileNotFound},       // the resolver reports a missing directory as 3 itself
    {ENOTDIR, dos::kPathNotFound},
    {ENAMETOOLONG, dos::kPathNotFound},
    {ELOOP, dos::kPathNotFound},
    {EMFILE, dos::kTooManyOpenFiles},
    {ENFILE, dos::kTooManyOpenFiles},
    {EACCES, dos::kAccessDenied},
    {EPERM, dos::kAccessDenied},
    {EROFS, dos::kAccessDenied},
    {EISDIR, dos::kAccessDenied},       // DOS refuses to open a directory as a file with 5
    {ENOTEMPTY, dos::kAccessDenied},
    {EBADF, dos::kInvalidHandle},
    {ETXTBSY, dos::kSharingViolation},
    {EEXIST, dos::kFileExists},
    {EXDEV, dos::kNotSameDevice},
    {ENOSPC, dos::kDiskFull},
    {EDQUOT, dos::kDiskFull},
    {EFBIG, dos::kDiskFull},
    {EIO, dos::kDriveNotReady},         // the critical errors of DOS
    {ENXIO, dos::kDriveNotReady},
    {ENODEV, dos::kDriveNotReady},
    {ENOMEDIUM, dos::kDriveNotReady},
    {ESTALE, dos::kDriveNotReady},      // a network share that went away
};

}  // namespace

ExtendedError ExtendedErrorForCode(uint16_t code) {
  // Success has no row, so it must leave before the search or it would pick up the class and
  // action of an unknown error.
  if (code == dos::kOk) return {};
  for (const CodeRow& row : kCodeTable) {
    if (row.code == code) return {row.code, row.errorClass, row.action, row.locus};
  }
  // An unlisted code keeps its own number; it is not replaced by kGeneralFailure.
  return {code, dos_class::kUnknown, dos_action::kAbort, dos_locus::kUnknown};
}

ExtendedError ExtendedErrorFromErrno(int errnoValue) {
  if (errnoValue == 0) return {};
  for (const ErrnoRow& row : kErrnoTable) {
    // Going through the code keeps class, action and locus in one place, so ENOSPC, EDQUOT and
    // EFBIG cannot drift apart.
    if (row.errnoValue == errnoValue) return ExtendedErrorForCode(row.code);
  }
  return ExtendedErrorForCode(dos::kGeneralFailure);
}

// Five errno values arrive here as this one code: EIO, ENXIO, ENODEV, ENOMEDIUM and ESTALE.
bool IsCriticalError(uint16_t code) { return code == dos::kDriveNotReady; }

}  // namespace kaliven::platform
