#include "editor/screen_list.h"

#include <algorithm>

namespace kaliven {

std::string ScreenSummaryText(int screenCount) {
  if (screenCount <= 0) return "NONE";
  return std::to_string(screenCount) + " SELECTED";
}

void RenewScreenSummary(RotationSet& set) { set.ScreenSummary.Set(ScreenSummaryText(set.ScreenCount)); }

void StoreMarkedScreens(RotationSet& set, const std::string& directory, const std::vector<std::string>& marked) {
  set.SourceDir.Set(directory);
  int16_t count = 0;
  for (const std::string& name : marked) {
    if (count >= SetLimit) break;  // the record holds SetLimit names; further marks are ignored
    set.Screens[count].Set(name);
    ++count;
  }
  set.ScreenCount = count;
  RenewScreenSummary(set);
}

void CompactScreenList(RotationSet& set) {
  // A damaged count is brought into the list's bounds first.
  int count = std::clamp<int>(set.ScreenCount, 0, SetLimit);
  for (;;) {
    while (count > 0 && set.Screens[count - 1].Empty()) --count;
    // One pass carries the first gap to the end of the list.
    bool metGap = false;
    for (int i = 1; i <= count - 1; ++i) {
      if (set.Screens[i - 1].Empty()) {
        metGap = true;
        set.Screens[i - 1] = set.Screens[i];
        set.Screens[i].Set("");
      }
    }
    if (!metGap) break;
    --count;
  }
  set.ScreenCount = static_cast<int16_t>(count);
}

}  // namespace kaliven
