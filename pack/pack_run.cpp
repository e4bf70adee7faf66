#include "pack/pack_run.h"

#include <optional>
#include <string>

#include "common/rotation_set.h"
#include "common/set_keys.h"
#include "common/site_config.h"
#include "pack/pack_banner.h"
#include "pack/pack_preflight.h"
#include "pack/pack_progress.h"
#include "platform/screen.h"
#include "store/store.h"

namespace kaliven {

namespace {

constexpr char kFileblockName[] = "KALIVEN";
constexpr uint8_t kNoNetwork = 0;
constexpr int32_t kMemoryToKeepFree = 40000;

// The database's files are named relative to the current directory, which
// therefore needs a DOS form of at most 68 characters; without one every
// name would fail to resolve and the run would report a data file missing
// that is there. The same texts as the other programs' start-up.
bool StartDirectoryUsable() {
  const char* problem = StartDirectoryProblem();
  if (problem == nullptr) return true;
  platform::ConsoleWriteLine(problem);
  platform::Present();
  return false;
}

}  // namespace

void PackKeyBuilder(std::string& key, const void* record, uint16_t keyNumber) {
  const auto& set = *static_cast<const RotationSet*>(record);
  if (keyNumber == SetKey || keyNumber == NameKey) key = BuildSetKey(set, keyNumber);
  PaintProgress(set);
}

int PackRunOn(std::string_view baseName) {
  platform::ClearConsole();
  platform::ConsoleGoTo(1, 1);
  PaintPackBanner();
  {
    // Five empty lines bring the cursor to row 6; headless they would only
    // be blank lines in a cron mail.
    platform::ScopedPlainEchoOff quiet;
    for (int line = 0; line < 5; ++line) platform::ConsoleWriteLine();
  }
  platform::Present();
  if (!StartDirectoryUsable()) return kPackExitFailed;
  ResetSpinner();

  if (std::optional<PackRefusal> refusal = CheckBeforeRebuild(baseName)) {
    platform::ConsoleWriteLine(" ERROR  : " + std::to_string(refusal->error));
    platform::ConsoleWriteLine(StoreMessage(refusal->error));
    platform::ConsoleWriteLine(refusal->detail);
    platform::Present();
    return kPackExitFailed;
  }

  StoreInit(kNoNetwork, kMemoryToKeepFree, 0);
  ReorganizeFileblock(baseName, kRotationSetSize, kRotationKeyCount, RotationSetKeys, PackKeyBuilder);
  if (StoreOk) {
    StoreExit();
    PaintDone();
    if (platform::Headless()) platform::WritePlainLine("DONE");
    platform::Present();
    return kPackExitOk;
  }
  uint16_t error = StoreError;
  platform::ConsoleWriteLine(" ERROR  : " + std::to_string(error));
  platform::ConsoleWriteLine(StoreMessage(error));
  platform::Present();
  return kPackExitFailed;
}

int PackRun() { return PackRunOn(kFileblockName); }

}  // namespace kaliven
