// The editor's fixed screen furniture: the patterned background over the
// whole screen and the boxed title banner on rows 1 to 3.
//
// Layout of the 80 by 25 screen: rows 1..3 banner; the entry window with
// its frame on rows 5..21, columns 4..77; row 25 the key hint line;
// everything else the background pattern.
#pragma once

#include <cstdint>
#include <string>

namespace kaliven {

// The background: the medium shade block in light blue on black. The fill
// character stays in force for every later clearing and scrolling through
// the screen routines, so prompt windows, the preview and the blanker show
// the pattern too.
constexpr uint8_t kBackgroundFill = 177;
constexpr uint8_t kBackgroundAttr = 0x09;

// Fills the screen with the background pattern.
void PaintBackground();
// Draws the banner on rows 1..3, straight into the cells.
void PaintBanner();

// The banner's second row text: the copyright line, centred within 76
// columns, with a gap in its middle that the title "MORV DATA" sits in.
std::string BannerCopyrightLine();

}  // namespace kaliven
