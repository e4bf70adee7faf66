#include "common/file_sharing.h"

#include <string>

#include "platform/drives.h"
#include "platform/files.h"

namespace kaliven {

bool FileSharingWorks() {
  platform::FileSystem& files = platform::Files();
  std::string directory = platform::CurrentDosDirectory();
  std::string probe;
  platform::Handle handle = platform::kNoHandle;
  if (directory.empty() || files.CreateUnique(directory, probe, handle) != platform::dos::kOk) return false;
  bool locked = files.LockRegion(handle, 0, 1) == platform::dos::kOk;
  bool unlocked = locked && files.UnlockRegion(handle, 0, 1) == platform::dos::kOk;
  files.Close(handle);
  files.Delete(probe);
  return locked && unlocked;
}

}  // namespace kaliven
