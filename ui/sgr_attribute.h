// The PC text attribute that the SGR sequences (CSI ... m) of ANSI screens
// select.
//
// A PC cell has 16 foreground colours, 8 background colours and the blink
// bit (attribute bits 0-3, 4-6, 7). The parameters map onto them so:
//   0 (and an empty list)  attribute 07h: light grey on black, nothing else
//   1 / 22                 bold on / off: bold shows the bright foreground
//   5, 6 / 25              blink on / off: the blink bit
//   7 / 27                 reverse on / off: foreground and background swap
//                          (the bright bit stays with the foreground shown)
//   30-37, 39              foreground in ANSI order (red 1, green 2, yellow
//                          3, blue 4 ...) as the PC colour; 39 light grey
//   40-47, 49              background likewise; 49 black
//   90-97                  the bright foregrounds 8-15
//   100-107                bright backgrounds: the PC has none (bit 7 is
//                          blink), so each takes its own hue's background,
//                          and bright black (dark grey) takes light grey, as
//                          the screens that use it set black text on it
//   38;5;n / 48;5;n        xterm's 256 colours: 0-15 as above, the rest the
//                          nearest of the 16 PC colours (a background: that
//                          colour's background as for 40-47 and 100-107)
//   38;2;r;g;b / 48;2;...  a true colour: the nearest PC colour likewise
// Every other parameter (underline, italic, faint, overline, fonts ...) is
// ignored; a 38 or 48 without its values ends the list.
#pragma once

#include <cstdint>
#include <span>

namespace kaliven::ui {

class SgrAttribute {
 public:
  static constexpr uint8_t kDefault = 0x07;

  void Reset();
  // Applies the parameters of one SGR sequence, in order.
  void Apply(std::span<const int> parameters);
  uint8_t Attribute() const;

 private:
  void SetExtendedColour(std::span<const int> parameters, size_t& index, bool background);

  uint8_t foreground_ = 7;  // 0..15
  uint8_t background_ = 0;  // 0..7
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
};

// The PC colour (0..15) nearest to a colour given as red, green, blue
// (0..255 each), by the VGA palette; the lower number on a tie.
uint8_t NearestPcColour(int red, int green, int blue);

}  // namespace kaliven::ui
