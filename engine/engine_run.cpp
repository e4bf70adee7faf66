#include "engine/engine_run.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "common/activity_log.h"
#include "common/file_checks.h"
#include "common/file_sharing.h"
#include "common/notice.h"
#include "common/site_config.h"
#include "engine/candidate_list.h"
#include "engine/candidate_selection.h"
#include "engine/copy_passes.h"
#include "engine/engine_screen.h"
#include "platform/drives.h"
#include "platform/exit_cleanup.h"
#include "platform/files.h"
#include "platform/host_resolution.h"
#include "platform/screen.h"

namespace kaliven {

namespace {

uint8_t savedTextAttribute = 0x07;

// Every way out of a run after phase 1 began (the fatal exits 1, 30 and 65
// included) disposes of the list and removes the node's temporary file, so
// that years of unattended runs do not fill the start directory with them.
void RemoveTemporaryFileAtExit() {
  DisposeCandidateList();
  RemoveTemporaryFile();
}

// A run stopped by a signal (a BBS shutting down, a sysop's Ctrl-C, a hung
// up session) says so in the node's log; the temporary file goes as well
// (candidate_selection.cpp registers it).
void NoteSignalEnding() {
  if (std::optional<std::string> log = platform::HostPathOf(LogFileName())) {
    platform::SetSignalEndingNote(*log, "!  KALIVEN ended by signal #");
  }
}

}  // namespace

void FinishRun() {
  if (Settings.PurgeEnabled) PurgeLog();
  DisposeCandidateList();
  platform::SetTextAttribute(savedTextAttribute);
  RemoveTemporaryFile();
  if (Settings.LogEnabled) WriteLog("# ENDING KALIVEN!   : " + LogDate() + " " + LogTime());
  platform::Screen().cursorVisible = true;
  platform::Present();
}

int EngineRun() {
  // The run never changes its working directory; every file of it is named
  // by a DOS path, and the folders of those paths are looked up once.
  platform::PathMemoryForRun pathMemory;
  // A start directory without a DOS form that fits stops the run here, with
  // the message that says so, before any file is looked for.
  if (StartDirectoryProblem() != nullptr) CaptureStartDirectory();
  platform::ClearConsole();
  // The node and the start directory name the log, so that the endings
  // before the configuration is read are logged too.
  SeedEngineRandom();
  DetermineNodeNumber();
  CaptureStartDirectory();
  NoteSignalEnding();
  switch (ProbeFileSharing()) {
    case SharingProbe::Works:
      break;
    case SharingProbe::NoWritePermission:
      WriteLog("!  No write permission in " + StartDirectory);
      ShowNotice(" ERROR ", "No write permission in the start directory.", true);
      return 1;
    case SharingProbe::Missing:
      WriteLog("!  Share is required to operate KALIVEN");
      ShowNotice(" SHARE ", "Share is required to operate KALIVEN", true);
      return 99;
  }
  if (!RegularFileThere("KALIVEN.DAT")) {
    WriteLog("!  KALIVEN.DAT was not found. Please run MORVDATA.");
    ShowNotice(" ERROR ", "KALIVEN.DAT was not found. Please run MORVDATA.", true);
    return 90;
  }
  DrawEngineScreen();

  savedTextAttribute = platform::TextAttribute();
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
