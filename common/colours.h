// The one colour set of all windows of the engine and the editor: notice
// boxes, the engine's status window, the editor's windows. Each element has
// a colour attribute and a monochrome attribute; Monochrome() (NO_COLOR
// set) picks the second.
//
// | Element       | Colour                     | Monochrome |
// |---------------|----------------------------|------------|
// | interior text | 1Fh bright white on blue   | 0Fh        |
// | frame         | 1Fh                        | 07h        |
// | title         | 2Fh bright white on green  | 70h        |
// | shadow        | 01h                        | 08h        |
// | entry field   | 1Eh yellow on blue         | 07h        |
// | field edited  | 2Fh (the title colours)    | 70h        |
// | protected     | 17h light grey on blue     | 07h        |
#pragma once

#include <cstdint>

#include "platform/screen.h"
#include "platform/window.h"

namespace kaliven {

struct ColourPair {
  uint8_t colour;
  uint8_t mono;
  // The attribute for the screen in use.
  uint8_t Pick() const { return platform::Monochrome() ? mono : colour; }
};

constexpr ColourPair kTextColours{0x1F, 0x0F};
constexpr ColourPair kFrameColours{0x1F, 0x07};
constexpr ColourPair kTitleColours{0x2F, 0x70};
constexpr ColourPair kShadowColours{0x01, 0x08};
// The editor's entry fields take their colours from the same set: fields
// yellow on the window's blue, the field being edited in the title colours,
// protected fields dimmer than the others.
constexpr ColourPair kFieldColours{0x1E, 0x07};
constexpr ColourPair kEditingFieldColours = kTitleColours;
constexpr ColourPair kProtectedFieldColours{0x17, 0x07};

// A window style in the shared colours, framed with double lines across and
// single lines down, with a shadow: the notice boxes' and the status window's.
inline platform::WindowStyle SharedWindowStyle() {
  platform::WindowStyle style;
  style.frame = platform::kDoubleAcrossFrame;
  style.textAttr = kTextColours.Pick();
  style.frameAttr = kFrameColours.Pick();
  style.headerAttr = kTitleColours.Pick();
  style.shadowAttr = kShadowColours.Pick();
  return style;
}

}  // namespace kaliven
