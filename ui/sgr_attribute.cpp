#include "ui/sgr_attribute.h"

#include <array>
#include <climits>

namespace kaliven::ui {

namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers (black, blue, green, cyan, red, magenta, brown, grey).
constexpr uint8_t kPcColourOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The background a PC colour 0..15 becomes: itself for 0..7; for the bright
// ones, their hue's background, and light grey for dark grey.
constexpr uint8_t kBackgroundOf[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 1, 2, 3, 4, 5, 6, 7};

struct Rgb {
  int red;
  int green;
  int blue;
};

// The VGA text-mode palette.
constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};

// Colours 16..255 of xterm's 256-colour palette: a 6x6x6 cube, then 24 greys.
Rgb XtermColour(int index) {
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int cube = index - 16;
  return {kLevels[cube / 36], kLevels[(cube / 6) % 6], kLevels[cube % 6]};
}

// A PC colour 0..15 from an ANSI colour 0..15 (the first 16 of the 256).
uint8_t PcColourOfAnsi16(int ansi) { return static_cast<uint8_t>(kPcColourOfAnsi[ansi & 7] | (ansi & 8)); }

}  // namespace

uint8_t NearestPcColour(int red, int green, int blue) {
  uint8_t best = 0;
  long bestDistance = LONG_MAX;
  for (size_t colour = 0; colour < kVgaPalette.size(); ++colour) {
    const long dr = red - kVgaPalette[colour].red;
    const long dg = green - kVgaPalette[colour].green;
    const long db = blue - kVgaPalette[colour].blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint8_t>(colour);
    }
  }
  return best;
}

void SgrAttribute::Reset() { *this = SgrAttribute{}; }

void SgrAttribute::SetExtendedColour(std::span<const int> parameters, size_t& index, bool background) {
  // parameters[index] is 38 or 48; what follows says how the colour is given.
  const size_t left = parameters.size() - index - 1;
  uint8_t colour = 0;
  if (left >= 2 && parameters[index + 1] == 5) {
    const int n = parameters[index + 2];
    index += 2;
    if (n > 255) return;
    if (n < 16) {
      colour = PcColourOfAnsi16(n);
    } else {
      const Rgb rgb = XtermColour(n);
      colour = NearestPcColour(rgb.red, rgb.green, rgb.blue);
    }
  } else if (left >= 4 && parameters[index + 1] == 2) {
    const int red = parameters[index + 2];
    const int green = parameters[index + 3];
    const int blue = parameters[index + 4];
    index += 4;
    if (red > 255 || green > 255 || blue > 255) return;
    colour = NearestPcColour(red, green, blue);
  } else {
    index = parameters.size();  // a form not known: the rest cannot be read
    return;
  }
  if (background) {
    background_ = kBackgroundOf[colour];
  } else {
    foreground_ = colour;
  }
}

void SgrAttribute::Apply(std::span<const int> parameters) {
  if (parameters.empty()) {
    Reset();
    return;
  }
  for (size_t i = 0; i < parameters.size(); ++i) {
    const int p = parameters[i];
    if (p == 0) {
      Reset();
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 22) {
      bold_ = false;
    } else if (p == 5 || p == 6) {
      blink_ = true;
    } else if (p == 25) {
      blink_ = false;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 27) {
      reverse_ = false;
    } else if (p >= 30 && p <= 37) {
      foreground_ = kPcColourOfAnsi[p - 30];
    } else if (p == 39) {
      foreground_ = 7;
    } else if (p >= 40 && p <= 47) {
      background_ = kPcColourOfAnsi[p - 40];
    } else if (p == 49) {
      background_ = 0;
    } else if (p >= 90 && p <= 97) {
      foreground_ = static_cast<uint8_t>(kPcColourOfAnsi[p - 90] | 8);
    } else if (p >= 100 && p <= 107) {
      background_ = kBackgroundOf[kPcColourOfAnsi[p - 100] | 8];
    } else if (p == 38 || p == 48) {
      SetExtendedColour(parameters, i, p == 48);
    }
  }
}

uint8_t SgrAttribute::Attribute() const {
  uint8_t foreground = foreground_;
  uint8_t background = background_;
  if (reverse_) {
    foreground = static_cast<uint8_t>(background_ | (foreground_ & 8));
    background = foreground_ & 7;
  }
  if (bold_) foreground |= 8;
  return static_cast<uint8_t>(foreground | (background << 4) | (blink_ ? 0x80 : 0));
}

}  // namespace kaliven::ui
