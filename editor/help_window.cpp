#include "editor/help_window.h"

#include <optional>
#include <string>

#include "common/activity_log.h"
#include "common/colours.h"
#include "common/file_checks.h"
#include "common/installed_data.h"
#include "common/notice.h"
#include "common/site_config.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "ui/help_viewer.h"

namespace kaliven {

namespace {

constexpr char kHelpFileName[] = "KALIVEN.HLP";

}  // namespace

std::string HelpFilePath() {
  const std::string inStartDirectory = StartDirectory + kHelpFileName;
  if (RegularFileThere(inStartDirectory)) return inStartDirectory;
  // Beside the program, then the installed suite's data folder
  // (share/kaliven); the help viewer opens DOS paths.
  if (std::optional<std::string> installed = FindInstalledDataFile(kHelpFileName)) {
    if (std::optional<std::string> dos = platform::DosPathOfHost(*installed)) return *dos;
  }
  return "";
}

void ShowHelpWindow(int topic, ui::CommandProcessor& keys) {
  ui::HelpViewerOptions options;
  options.style = SharedWindowStyle();
  options.highlightAttr = kTitleColours.Pick();
  ui::HelpViewer viewer(options);
  const std::string path = HelpFilePath();
  const int error = viewer.Create(path.empty() ? StartDirectory + kHelpFileName : path);
  if (error != 0) {
    // The set on screen stays: the sysop reads why and goes on editing.
    if (!viewer.message().empty()) WriteLog("!  " + viewer.message());
    ShowNotice(" HELP ", "Error initializing help window: " + std::to_string(error), true);
    return;
  }
  viewer.commands().CopyHooksFrom(keys);
  viewer.Run(topic);
}

}  // namespace kaliven
