#include "engine/engine_run.h"

#include <cstdlib>
#include <string>

#include "common/activity_log.h"
#include "common/file_sharing.h"
#include "common/notice.h"
#include "common/site_config.h"
#include "engine/candidate_list.h"
#include "engine/candidate_selection.h"
#include "engine/copy_passes.h"
#include "engine/engine_screen.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace kaliven {

namespace {

uint8_t savedTextAttribute = 0x07;

bool FileExistsHere(const std::string& dosPath) {
  uint8_t attributes = 0;
  return platform::Files().GetAttributes(dosPath, attributes) == platform::dos::kOk &&
         (attributes & (platform::kAttrDirectory | platform::kAttrVolume)) == 0;
}

// Every way out of a run after phase 1 began (the fatal exits 1, 30 and 65
// included) disposes of the list and removes the node's temporary file, so
// that years of unattended runs do not fill the start directory with them.
void RemoveTemporaryFileAtExit() {
  DisposeCandidateList();
  if (!TempFileName.empty() && FileExistsHere(TempFileName)) platform::Files().Delete(TempFileName);
}

}  // namespace

void FinishRun() {
  if (Settings.PurgeEnabled) PurgeLog();
  DisposeCandidateList();
  platform::SetTextAttribute(savedTextAttribute);
  if (!TempFileName.empty() && FileExistsHere(TempFileName)) platform::Files().Delete(TempFileName);
  if (Settings.LogEnabled) WriteLog("# ENDING KALIVEN!   : " + LogDate() + " " + LogTime());
  platform::Screen().cursorVisible = true;
  platform::Present();
}

int EngineRun() {
  // A start directory without a DOS form of at most 79 characters stops the
  // run here, with the message that says so, before any file is looked for.
  if (!platform::CurrentDosDirectoryFits()) CaptureStartDirectory();
  platform::ClearConsole();
  if (!FileSharingWorks()) {
    ShowNotice(" SHARE ", "Share is required to operate KALIVEN", true);
    return 99;
  }
  if (!FileExistsHere("KALIVEN.DAT")) {
    ShowNotice(" ERROR ", "KALIVEN.DAT was not found. Please run MORVDATA.", true);
    return 90;
  }
  DrawEngineScreen();

  SeedEngineRandom();
  DetermineNodeNumber();
  savedTextAttribute = platform::TextAttribute();
  CaptureStartDirectory();
  ReadSiteConfig(StartDirectory);

  std::atexit(RemoveTemporaryFileAtExit);
  if (BuildCandidateList() == BuildResult::DatabaseMissing) {
    FinishRun();
    return 15;
  }
  RunCopyPasses(CandidateCount);
  FinishRun();
  return 0;
}

}  // namespace kaliven
