#include "engine/engine_screen.h"

#include <vector>

#include "common/colours.h"
#include "engine/banner.h"
#include "platform/screen_image.h"
#include "platform/window.h"

namespace kaliven {

namespace {

constexpr int kLinesBelowBanner = 9;

// Never destroyed: the window stays on screen to the end of the process,
// and the screen is left as the run's last state.
platform::Window* statusWindow = nullptr;

}  // namespace

void DrawEngineScreen() {
  platform::DecodeScreenImage(kBannerImage, kBannerImageSize, platform::Screen());
  {
    // These line ends only put the cursor below the banner; they are not
    // output of the run.
    platform::ScopedPlainEchoOff quiet;
    platform::ConsoleGoTo(1, 1);
    for (int i = 0; i < kLinesBelowBanner; ++i) platform::ConsoleWriteLine();
  }
  platform::Screen().cursorVisible = false;
  if (statusWindow == nullptr) {
    statusWindow = new platform::Window(
        kStatusWindowInterior, SharedWindowStyle(),
        std::vector<platform::WindowHeader>{{" KALIVEN v3.0 ", platform::HeaderPlace::kTopCentre}});
  }
  statusWindow->Open();
  platform::Present();
}

}  // namespace kaliven
