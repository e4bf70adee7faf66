// Windows of the text-mode toolkit: framed areas with headers and a shadow
// that take the console while they are the topmost window.
//
// Geometry is given by the interior (rows and columns 1-based, inclusive);
// the frame lies one cell outside it, the shadow two columns to the right of
// the frame and one row below it (its cells keep their characters and take
// the shadow attribute, clipped at the screen edges). Opening saves what
// lies under the frame and the shadow, draws, clears the interior and makes
// the interior the console area; closing puts back what was saved and gives
// the console (area and cursor) back to the window beneath, or to the whole
// screen. Windows stack: only the topmost may be closed first; closing a
// window beneath closes the ones above it too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace kaliven::platform {

// The characters of a frame (code page 437).
struct FrameCharacters {
  uint8_t topLeft = 0xDA;
  uint8_t topRight = 0xBF;
  uint8_t bottomLeft = 0xC0;
  uint8_t bottomRight = 0xD9;
  uint8_t top = 0xC4;
  uint8_t bottom = 0xC4;
  uint8_t left = 0xB3;
  uint8_t right = 0xB3;
};

// Double lines across, single lines down: notice boxes and the engine's
// status window.
constexpr FrameCharacters kDoubleAcrossFrame{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3};
constexpr FrameCharacters kSingleFrame{};
constexpr FrameCharacters kDoubleFrame{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA};

enum class HeaderPlace : uint8_t { kTopLeft, kTopCentre, kTopRight, kBottomLeft, kBottomCentre, kBottomRight };

struct WindowHeader {
  std::string text;  // code page 437; cut to fit between the corners
  HeaderPlace place = HeaderPlace::kTopCentre;
  // The header's own attribute (hint headers such as " <ESC> EXIT " in
  // colours of their own); without one, the style's headerAttr.
  std::optional<uint8_t> attr = std::nullopt;
};

struct WindowStyle {
  FrameCharacters frame = kDoubleAcrossFrame;
  bool framed = true;
  bool shadow = true;
  uint8_t textAttr = 0x1F;    // interior: clearing and console text
  uint8_t frameAttr = 0x1F;
  uint8_t headerAttr = 0x2F;
  uint8_t shadowAttr = 0x01;
  uint8_t fillCharacter = ' ';
};

class Window {
 public:
  Window(const ScreenArea& interior, const WindowStyle& style, std::vector<WindowHeader> headers = {});
  ~Window();  // closes the window if it is open
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Saves the screen beneath, draws frame, headers and shadow, clears the
  // interior and takes the console (cursor to the interior's top left, the
  // window's text attribute and fill character). False when the window
  // already is open or its interior lies outside the screen.
  bool Open();
  // Puts back the screen beneath and hands the console back.
  void Close();
  bool IsOpen() const { return open_; }

  // Redraws frame and headers (after the caller wrote over them).
  void DrawFrame();
  // Clears the interior with the fill character and text attribute and puts
  // the cursor at its top left.
  void Clear();

  const ScreenArea& interior() const { return interior_; }
  ScreenArea FrameArea() const;    // interior plus frame
  ScreenArea ShadowArea() const;   // frame area plus shadow, clipped to the screen
  const WindowStyle& style() const { return style_; }

 private:
  ScreenArea interior_;
  WindowStyle style_;
  std::vector<WindowHeader> headers_;
  bool open_ = false;
  // What lay beneath, and the console state to give back.
  std::vector<Cell> beneath_;
  ScreenArea savedConsoleArea_;
  int savedCursorRow_ = 1;
  int savedCursorColumn_ = 1;
  uint8_t savedTextAttr_ = 0x07;
  uint8_t savedFillCharacter_ = ' ';
};

// The topmost open window, or nullptr.
Window* CurrentWindow();

// A saved copy of a screen area, put back by Restore (small indicators such
// as "Lock retry #", or the whole screen for the editor's blanker).
class SavedScreenArea {
 public:
  // Saves area (clipped to the screen); nullopt when nothing of it lies on
  // the screen.
  static std::optional<SavedScreenArea> Save(const ScreenArea& area);
  void Restore() const;
  const ScreenArea& area() const { return area_; }

 private:
  SavedScreenArea(const ScreenArea& area, std::vector<Cell> cells) : area_(area), cells_(std::move(cells)) {}
  ScreenArea area_;
  std::vector<Cell> cells_;
};

}  // namespace kaliven::platform
