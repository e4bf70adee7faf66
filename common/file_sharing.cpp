/*
 * Finds out whether region locks work by locking and unlocking one byte of a temporary file that
 * it creates and deletes again.
 */
#include "common/file_sharing.h"

#include <string>

#include "platform/drives.h"
#include "platform/files.h"

namespace kaliven {

SharingProbe ProbeFileSharing() {
  platform::FileSystem& files = platform::Files();
  std::string directory = platform::CurrentDosDirectory();
  std::string probe;
  platform::Handle handle = platform::kNoHandle;
  if (directory.empty()) return SharingProbe::Missing;
  if (files.CreateUnique(directory, probe, handle) != platform::dos::kOk) {
    // The error is read before any other file call, so that it still belongs to the failed
    // creation.
    return files.LastError().code == platform::dos::kAccessDenied ? SharingProbe::NoWritePermission
                                                                  : SharingProbe::Missing;
  }
  bool locked = files.LockRegion(handle, 0, 1) == platform::dos::kOk;
  // Unlocking is tried only after a successful lock; closing and deleting follow either way.
  bool unlocked = locked && files.UnlockRegion(handle, 0, 1) == platform::dos::kOk;
  files.Close(handle);
  files.Delete(probe);
  return locked && unlocked ? SharingProbe::Works : SharingProbe::Missing;
}

bool FileSharingWorks() { return ProbeFileSharing() == SharingProbe::Works; }

}  // namespace kaliven
