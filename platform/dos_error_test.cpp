/*
 * Runs errno values through both lookup steps and compares all four parts of the extended error.
 * The codes that have no errno case here are checked by their class alone, and the critical-error
 * test is applied to one value of each kind.
 */
#include "platform/dos_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace kaliven::platform {
namespace {

TEST(DosError, ErrnoValuesMapToWhatDosReports) {
  struct Case {
    int errnoValue;
    uint16_t code;
    // The expected values are plain numbers rather than the named constants, so a changed constant
    // fails the test. In the first row 8, 3, 2 stand for not found, re-enter input and block
    // device. EINVAL and E2BIG have no table row and show the fallback.
    uint8_t errorClass, action, locus;
  };
  const Case cases[] = {
      {ENOENT, dos::kFileNotFound, 8, 3, 2},       {ENOTDIR, dos::kPathNotFound, 8, 3, 2},
      {EMFILE, dos::kTooManyOpenFiles, 1, 4, 1},   {ENFILE, dos::kTooManyOpenFiles, 1, 4, 1},
      {EACCES, dos::kAccessDenied, 3, 3, 2},       {EPERM, dos::kAccessDenied, 3, 3, 2},
      {EROFS, dos::kAccessDenied, 3, 3, 2},        {EBADF, dos::kInvalidHandle, 7, 4, 1},
      {ENOSPC, dos::kDiskFull, 1, 4, 2},           {EDQUOT, dos::kDiskFull, 1, 4, 2},
      {EIO, dos::kDriveNotReady, 11, 7, 2},        {ENXIO, dos::kDriveNotReady, 11, 7, 2},
      {ENODEV, dos::kDriveNotReady, 11, 7, 2},     {EEXIST, dos::kFileExists, 12, 3, 2},
      {EXDEV, dos::kNotSameDevice, 7, 3, 2},       {EINVAL, dos::kGeneralFailure, 13, 4, 1},
      {E2BIG, dos::kGeneralFailure, 13, 4, 1},
  };
  for (const Case& c : cases) {
    ExtendedError e = ExtendedErrorFromErrno(c.errnoValue);
    EXPECT_EQ(e.code, c.code) << c.errnoValue;
    EXPECT_EQ(e.errorClass, c.errorClass) << c.errnoValue;
    EXPECT_EQ(e.action, c.action) << c.errnoValue;
    EXPECT_EQ(e.locus, c.locus) << c.errnoValue;
  }
  EXPECT_EQ(ExtendedErrorFromErrno(0).code, 0);
  // Sharing and lock violations come from the services themselves: class locked.
  EXPECT_EQ(ExtendedErrorForCode(dos::kSharingViolation).errorClass, 10);
  EXPECT_EQ(ExtendedErrorForCode(dos::kLockViolation).errorClass, 10);
  EXPECT_TRUE(IsCriticalError(ExtendedErrorFromErrno(EIO).code));
  EXPECT_FALSE(IsCriticalError(ExtendedErrorFromErrno(ENOENT).code));
}

}  // namespace
}  // namespace kaliven::platform
