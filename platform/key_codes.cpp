#include "platform/key_codes.h"

namespace kaliven::platform::keys {

namespace {

// Scan codes of the US PC keyboard for the printable ASCII characters
// 20h-7Eh (shifted and unshifted characters share their key's code).
constexpr uint8_t kScanCodes[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

uint16_t Word(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>((scan << 8) | ch); }

}  // namespace

uint16_t KeyForCharacter(uint8_t ch) {
  switch (ch) {
    case 0x08:
    case 0x7F:
      return kBackspace;
    case 0x09:
      return kTab;
    case 0x0A:  // a terminal that turns Enter into a line feed
    case 0x0D:
      return kEnter;
    case 0x1B:
      return kEsc;
    case 0x00:
      return 0x0300;  // Ctrl-@
    case 0x1C:
      return Word(0x2B, ch);
    case 0x1D:
      return Word(0x1B, ch);
    case 0x1E:
      return Word(0x07, ch);
    case 0x1F:
      return Word(0x0C, ch);
    default:
      break;
  }
  if (ch >= 0x01 && ch <= 0x1A) return Word(kScanCodes['a' + ch - 1 - 0x20], ch);  // Ctrl-A .. Ctrl-Z
  if (ch >= 0x20 && ch <= 0x7E) return Word(kScanCodes[ch - 0x20], ch);
  return ch;  // characters beyond ASCII: no key of their own
}

uint16_t AltKeyForCharacter(uint8_t ch) {
  // ASCII letters only: the locale's isalpha would also take Latin-1 letters.
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch - 'A' + 'a');
  if (ch >= 'a' && ch <= 'z') return Word(kScanCodes[ch - 0x20], 0);
  if (ch >= '1' && ch <= '9') return Word(static_cast<uint8_t>(0x78 + ch - '1'), 0);
  if (ch == '0') return 0x8100;
  if (ch == '-') return 0x8200;
  if (ch == '=') return 0x8300;
  return 0;
}

namespace {

struct KeypadKey {
  char digit;
  uint8_t scan;
  uint16_t cursorKey;
};
constexpr KeypadKey kKeypad[] = {
    {'7', 0x47, kHome}, {'8', 0x48, kUp},   {'9', 0x49, kPgUp},    {'4', 0x4B, kLeft},
    {'5', 0x4C, kKeypad5}, {'6', 0x4D, kRight}, {'1', 0x4F, kEnd}, {'2', 0x50, kDown},
    {'3', 0x51, kPgDn}, {'0', 0x52, kIns},  {'.', 0x53, kDel},
};

const KeypadKey* FindKeypadKey(char digit) {
  for (const KeypadKey& key : kKeypad) {
    if (key.digit == digit) return &key;
  }
  return nullptr;
}

}  // namespace

uint16_t KeypadDigitKey(char digit) {
  const KeypadKey* key = FindKeypadKey(digit);
  return key == nullptr ? 0 : Word(key->scan, static_cast<uint8_t>(digit));
}

uint16_t KeypadCursorKey(char digit) {
  const KeypadKey* key = FindKeypadKey(digit);
  return key == nullptr ? 0 : key->cursorKey;
}

}  // namespace kaliven::platform::keys
