// BIOS key words: scan code in the high byte, character in the low byte.
#pragma once

#include <cstdint>

namespace kaliven::platform::keys {

constexpr uint16_t kF1 = 0x3B00;
constexpr uint16_t kF2 = 0x3C00;
constexpr uint16_t kF3 = 0x3D00;
constexpr uint16_t kF4 = 0x3E00;
constexpr uint16_t kF5 = 0x3F00;
constexpr uint16_t kF6 = 0x4000;
constexpr uint16_t kF7 = 0x4100;
constexpr uint16_t kF8 = 0x4200;
constexpr uint16_t kF9 = 0x4300;
constexpr uint16_t kF10 = 0x4400;
constexpr uint16_t kAltD = 0x2000;
constexpr uint16_t kCtrlPgUp = 0x8400;
constexpr uint16_t kCtrlPgDn = 0x7600;
constexpr uint16_t kPgUp = 0x4900;
constexpr uint16_t kPgDn = 0x5100;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kIns = 0x5200;
constexpr uint16_t kDel = 0x5300;
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kSpace = 0x3920;
constexpr uint16_t kF11 = 0x8500;
constexpr uint16_t kF12 = 0x8600;
constexpr uint16_t kShiftF1 = 0x5400;  // Shift-F1 .. Shift-F10: 5400h .. 5D00h
constexpr uint16_t kCtrlF1 = 0x5E00;   // Ctrl-F1 .. Ctrl-F10: 5E00h .. 6700h
constexpr uint16_t kAltF1 = 0x6800;    // Alt-F1 .. Alt-F10: 6800h .. 7100h
constexpr uint16_t kCtrlUp = 0x8D00;
constexpr uint16_t kCtrlDown = 0x9100;
constexpr uint16_t kCtrlLeft = 0x7300;
constexpr uint16_t kCtrlRight = 0x7400;
constexpr uint16_t kCtrlHome = 0x7700;
constexpr uint16_t kCtrlEnd = 0x7500;

// The numeric keypad. With NumLock off its digit keys are the cursor keys
// above (7 Home, 8 Up, 9 PgUp, 4 Left, 6 Right, 1 End, 2 Down, 3 PgDn,
// 0 Ins, . Del) and 5 gives kKeypad5; with NumLock on they give their digit
// with the key's own scan code (kKeypadDigit7 4737h ...). The operator keys
// are the same in both states.
constexpr uint16_t kKeypad5 = 0x4C00;
constexpr uint16_t kKeypadPlus = 0x4E2B;
constexpr uint16_t kKeypadMinus = 0x4A2D;
constexpr uint16_t kKeypadStar = 0x372A;
constexpr uint16_t kKeypadSlash = 0x352F;  // as the BIOS reports it to programs that read plain key words
constexpr uint16_t kKeypadEnter = kEnter;  // likewise
// The word of keypad digit d (0..9) or '.' with NumLock on, 0 for any other character.
uint16_t KeypadDigitKey(char digit);
// The word of the same keypad key with NumLock off (7: Home ... 5: kKeypad5).
uint16_t KeypadCursorKey(char digit);

// The key word of a plain character as the PC keyboard gives it: letters,
// digits and punctuation with their scan codes, control characters
// (Ctrl-A 1E01h ...); a character without a key of its own gets scan code 0.
uint16_t KeyForCharacter(uint8_t ch);
// The key word of Alt and a letter or digit (Alt-D 2000h): scan code, character 0.
// 0 when ch has no Alt form.
uint16_t AltKeyForCharacter(uint8_t ch);

}  // namespace kaliven::platform::keys
