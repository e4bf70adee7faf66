#include "editor/help_window.h"

#include <unistd.h>

#include <climits>
#include <optional>
#include <string>

#include "common/activity_log.h"
#include "common/colours.h"
#include "common/notice.h"
#include "common/site_config.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "ui/help_viewer.h"

namespace kaliven {

namespace {

constexpr char kHelpFileName[] = "KALIVEN.HLP";

bool IsFile(const std::string& dosPath) {
  uint8_t attributes = 0;
  return platform::Files().GetAttributes(dosPath, attributes) == platform::dos::kOk &&
         (attributes & (platform::kAttrDirectory | platform::kAttrVolume)) == 0;
}

// The DOS form of the folder the running program lies in.
std::optional<std::string> ProgramFolder() {
  char self[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::nullopt;
  std::string path(self, static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return platform::DosPathOfHost(slash == 0 ? "/" : path.substr(0, slash));
}

std::string InFolder(const std::string& folder, const char* name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

}  // namespace

std::string HelpFilePath() {
  const std::string inStartDirectory = StartDirectory + kHelpFileName;
  if (IsFile(inStartDirectory)) return inStartDirectory;
  if (std::optional<std::string> folder = ProgramFolder()) {
    const std::string besideProgram = InFolder(*folder, kHelpFileName);
    if (IsFile(besideProgram)) return besideProgram;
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
