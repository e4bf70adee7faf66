#include "platform/key_decoder.h"

#include <map>
#include <optional>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace kaliven::platform {

namespace {

constexpr char kEscByte = '\x1B';

using Kind = DecodedInput::Kind;

DecodedInput Key(uint16_t key, size_t consumed) {
  DecodedInput result;
  result.kind = Kind::kKey;
  result.key = key;
  result.consumed = consumed;
  return result;
}

DecodedInput Ignored(size_t consumed) {
  DecodedInput result;
  result.kind = Kind::kIgnored;
  result.consumed = consumed;
  return result;
}

DecodedInput Incomplete() {
  DecodedInput result;
  result.kind = Kind::kIncomplete;
  return result;
}

// The built-in table's reading of the bytes, and whether a terminfo entry
// may read the same bytes otherwise (the forms that terminals disagree on).
struct BuiltInReading {
  DecodedInput input;
  bool terminfoDecides = false;
};

BuiltInReading Sure(DecodedInput input) { return {input, false}; }
BuiltInReading Unless(DecodedInput input) { return {input, true}; }

InputModes& Modes() {
  static InputModes modes;
  return modes;
}

// Sequences the terminal start-up learned from terminfo.
std::vector<std::pair<std::string, uint16_t>>& LearnedSequences() {
  static std::vector<std::pair<std::string, uint16_t>> sequences;
  return sequences;
}

// --- Modifier forms ----------------------------------------------------------

// xterm modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

Modifiers ModifiersFrom(int parameter) {
  Modifiers m;
  if (parameter >= 2) {
    int bits = parameter - 1;
    m.shift = (bits & 1) != 0;
    m.alt = (bits & 2) != 0;
    m.ctrl = (bits & 4) != 0;
  }
  return m;
}

Modifiers Shifted() {
  Modifiers m;
  m.shift = true;
  return m;
}

Modifiers Controlled() {
  Modifiers m;
  m.ctrl = true;
  return m;
}

// Function keys F1..F12 with their shifted, Ctrl and Alt words (the BIOS
// has one modifier at a time: Alt wins over Ctrl, Ctrl over Shift).
uint16_t FunctionKey(int number, Modifiers m) {
  if (number == 11) return m.alt ? 0x8B00 : m.ctrl ? 0x8900 : m.shift ? 0x8700 : keys::kF11;
  if (number == 12) return m.alt ? 0x8C00 : m.ctrl ? 0x8A00 : m.shift ? 0x8800 : keys::kF12;
  if (number < 1 || number > 10) return 0;
  uint16_t first = keys::kF1;
  if (m.shift) first = keys::kShiftF1;
  if (m.ctrl) first = keys::kCtrlF1;
  if (m.alt) first = keys::kAltF1;
  return static_cast<uint16_t>(first + ((number - 1) << 8));
}

// Cursor and editing keys, plain and with Ctrl (the BIOS has Ctrl forms of
// all of them; Shift and Alt give the plain key).
enum class EditKey { kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn };

uint16_t EditKeyWord(EditKey key, Modifiers m) {
  struct Words {
    uint16_t plain;
    uint16_t ctrl;
  };
  static const std::map<EditKey, Words> words = {
      {EditKey::kUp, {keys::kUp, keys::kCtrlUp}},         {EditKey::kDown, {keys::kDown, keys::kCtrlDown}},
      {EditKey::kRight, {keys::kRight, keys::kCtrlRight}}, {EditKey::kLeft, {keys::kLeft, keys::kCtrlLeft}},
      {EditKey::kHome, {keys::kHome, keys::kCtrlHome}},   {EditKey::kEnd, {keys::kEnd, keys::kCtrlEnd}},
      {EditKey::kIns, {keys::kIns, 0x9200}},              {EditKey::kDel, {keys::kDel, 0x9300}},
      {EditKey::kPgUp, {keys::kPgUp, keys::kCtrlPgUp}},   {EditKey::kPgDn, {keys::kPgDn, keys::kCtrlPgDn}},
  };
  const Words& w = words.at(key);
  return m.ctrl ? w.ctrl : w.plain;
}

// The final letters of cursor keys that CSI and SS3 share.
std::optional<EditKey> EditKeyForLetter(char final) {
  switch (final) {
    case 'A': return EditKey::kUp;
    case 'B': return EditKey::kDown;
    case 'C': return EditKey::kRight;
    case 'D': return EditKey::kLeft;
    case 'H': return EditKey::kHome;
    case 'F': return EditKey::kEnd;
    default: return std::nullopt;
  }
}

// rxvt's modified arrows: "ESC [ a" Shift-Up, "ESC O a" Ctrl-Up (a-d).
std::optional<EditKey> ArrowForLowerLetter(char final) {
  if (final < 'a' || final > 'd') return std::nullopt;
  return EditKeyForLetter(static_cast<char>(final - 'a' + 'A'));
}

// --- CSI and SS3 sequences -------------------------------------------------

std::vector<int> Parameters(std::string_view text) {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > 100000) value = 100000;
      any = true;
    } else if (c == ';' || c == ':') {
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  values.push_back(any ? value : 0);
  return values;
}

// SGR 1006 mouse report "ESC [ < b ; x ; y M" (press) or "... m" (release).
DecodedInput MouseReport(std::string_view parameters, char final, size_t consumed) {
  std::vector<int> values = Parameters(parameters.substr(1));
  if (values.size() < 3 || final != 'M') return Ignored(consumed);
  int code = values[0];
  if ((code & 32) != 0 || (code & 64) != 0 || (code & 3) == 3) return Ignored(consumed);  // motion, wheel
  DecodedInput result;
  result.kind = Kind::kMouseButton;
  result.button = code & 3;
  result.column = values[1];
  result.row = values[2];
  result.consumed = consumed;
  return result;
}

// The VT220 key numbers of "ESC [ n ~" (and rxvt's "^", "$", "@" finals).
// 25 to 34 are F13-F20, which PuTTY, rxvt and the Linux console send for
// Shift-F3 to Shift-F10 (their Shift-F1 and Shift-F2 are F11 and F12).
uint16_t NumberedKey(int number, Modifiers m) {
  switch (number) {
    case 1: case 7: return EditKeyWord(EditKey::kHome, m);
    case 2: return EditKeyWord(EditKey::kIns, m);
    case 3: return EditKeyWord(EditKey::kDel, m);
    case 4: case 8: return EditKeyWord(EditKey::kEnd, m);
    case 5: return EditKeyWord(EditKey::kPgUp, m);
    case 6: return EditKeyWord(EditKey::kPgDn, m);
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(number - 10, m);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(number - 11, m);
    case 23: case 24: return FunctionKey(number - 12, m);
    default: break;
  }
  m.shift = true;
  switch (number) {
    case 25: case 26: return FunctionKey(number - 22, m);
    case 28: case 29: return FunctionKey(number - 23, m);
    case 31: case 32: case 33: case 34: return FunctionKey(number - 24, m);
    default: return 0;
  }
}

// Bare CSI letters of the SCO console keyboard (PuTTY's SCO mode, scoansi):
// F1-F12 "M".."X", Shift "Y".."j", Ctrl "k".."v", and PgUp, PgDn, Ins. Their
// Shift-F2 is "ESC [ Z", which stays Shift-Tab.
uint16_t ScoKey(char final) {
  if (final >= 'M' && final <= 'X') return FunctionKey(final - 'M' + 1, {});
  if (final == 'Y') return FunctionKey(1, Shifted());
  if (final >= 'a' && final <= 'j') return FunctionKey(final - 'a' + 3, Shifted());
  if (final >= 'k' && final <= 'v') return FunctionKey(final - 'k' + 1, Controlled());
  switch (final) {
    case 'G': return keys::kPgDn;
    case 'I': return keys::kPgUp;
    case 'L': return keys::kIns;
    default: return 0;
  }
}

BuiltInReading ControlSequence(std::string_view bytes, bool noMoreBytes) {
  // bytes begins "ESC [". Linux console function keys: "ESC [ [ A" .. "E".
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return Sure(noMoreBytes ? Key(keys::kEsc, 1) : Incomplete());
    char letter = bytes[3];
    if (letter >= 'A' && letter <= 'E') return Sure(Key(FunctionKey(letter - 'A' + 1, {}), 4));
    return Sure(Ignored(4));
  }
  size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;  // parameters
  size_t parametersEnd = i;
  // Intermediates; "$" is rxvt's final for Shift, and no terminal sends a
  // sequence with intermediates as a key.
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F && bytes[i] != '$') ++i;
  if (i >= bytes.size()) return Sure(noMoreBytes ? Key(keys::kEsc, 1) : Incomplete());
  const char final = bytes[i];
  const size_t consumed = i + 1;
  if ((final < 0x40 || final > 0x7E) && final != '$') return Sure(Ignored(i));  // broken: drop up to the odd byte
  std::string_view parameters = bytes.substr(2, parametersEnd - 2);
  if (!parameters.empty() && parameters[0] == '<') return Sure(MouseReport(parameters, final, consumed));
  const bool bare = parametersEnd == 2 && i == 2;
  std::vector<int> values = Parameters(parameters);
  Modifiers m = ModifiersFrom(values.size() >= 2 ? values[1] : 0);

  if (final == 'Z') return Sure(Key(keys::kShiftTab, consumed));
  if (final == 'E') return Sure(Key(keys::kKeypad5, consumed));  // xterm's keypad 5 without NumLock
  if (auto edit = EditKeyForLetter(final)) return Sure(Key(EditKeyWord(*edit, m), consumed));
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (final == '^' || final == '@') m.ctrl = true;
    if (final == '$' || final == '@') m.shift = true;
    uint16_t key = NumberedKey(values[0], m);
    return Sure(key != 0 ? Key(key, consumed) : Ignored(consumed));
  }
  if (!bare) {
    // "ESC [ 1 ; 2 P": xterm's F1-F4 with modifiers.
    if (final >= 'P' && final <= 'S') return Sure(Key(FunctionKey(final - 'P' + 1, m), consumed));
    return Sure(Ignored(consumed));
  }
  if (auto arrow = ArrowForLowerLetter(final)) return Unless(Key(EditKeyWord(*arrow, {}), consumed));
  if (uint16_t key = ScoKey(final); key != 0) return Unless(Key(key, consumed));
  return Sure(Ignored(consumed));
}

// A keypad key in its application-mode form ("ESC O p" .. "ESC O y" and
// the operators), as the PC keypad gives it in the keypad's NumLock state.
std::optional<uint16_t> KeypadKey(char final, const InputModes& modes) {
  if ((final >= 'p' && final <= 'y') || final == 'n') {
    const char digit = final == 'n' ? '.' : static_cast<char>('0' + final - 'p');
    return modes.numericKeypad ? keys::KeypadDigitKey(digit) : keys::KeypadCursorKey(digit);
  }
  switch (final) {
    case 'M': return keys::kKeypadEnter;
    case 'k': return keys::kKeypadPlus;
    case 'm': return keys::kKeypadMinus;
    case 'j': return keys::kKeypadStar;
    case 'o': return keys::kKeypadSlash;
    case 'l': return keys::KeyForCharacter(',');  // the VT keypad's comma
    default: return std::nullopt;
  }
}

BuiltInReading SingleShift(std::string_view bytes, bool noMoreBytes, const InputModes& modes) {
  // bytes begins "ESC O"; old xterms put a modifier digit in between ("ESC O 5 P").
  const uint16_t altO = keys::AltKeyForCharacter('O');
  size_t i = 2;
  int modifier = 0;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i < 4) modifier = modifier * 10 + (bytes[i++] - '0');
  if (i >= bytes.size()) return Sure(noMoreBytes ? Key(altO, 2) : Incomplete());
  const char final = bytes[i];
  const size_t consumed = i + 1;
  const Modifiers m = ModifiersFrom(modifier);
  if (final >= 'P' && final <= 'S') return Sure(Key(FunctionKey(final - 'P' + 1, m), consumed));
  if (final >= 'T' && final <= 'Z') return Sure(Key(FunctionKey(final - 'T' + 5, m), consumed));  // PuTTY VT100+
  if (final == '[') return Sure(Key(FunctionKey(12, m), consumed));
  if (auto edit = EditKeyForLetter(final)) return Sure(Key(EditKeyWord(*edit, m), consumed));
  if (final == 'E') return Sure(Key(keys::kKeypad5, consumed));
  if (auto arrow = ArrowForLowerLetter(final)) return Sure(Key(EditKeyWord(*arrow, Controlled()), consumed));
  if (auto keypad = KeypadKey(final, modes)) return Sure(Key(*keypad, consumed));
  if (final < 0x40 || final > 0x7E) return Sure(Key(altO, 2));  // Alt-O, then whatever came
  return Sure(Ignored(consumed));
}

// --- Plain characters --------------------------------------------------------

// A UTF-8 character that code page 437 has, as that byte.
std::optional<uint8_t> Cp437ForCodePoint(char32_t codePoint) {
  for (int ch = 0x80; ch <= 0xFF; ++ch) {
    if (Cp437ToUnicode(static_cast<uint8_t>(ch)) == codePoint) return static_cast<uint8_t>(ch);
  }
  return std::nullopt;
}

// A byte with the high bit set that is no character of the input: the
// eight-bit meta form of Alt and the character in the low seven bits
// (xterm without metaSendsEscape, rxvt with meta8). Where that has no Alt
// word, the byte counts as its code page 437 character.
DecodedInput MetaOrCp437(uint8_t byte) {
  const uint16_t alt = keys::AltKeyForCharacter(static_cast<uint8_t>(byte & 0x7F));
  return Key(alt != 0 ? alt : byte, 1);
}

// The bytes a UTF-8 character of this lead byte takes (0: no lead byte), and
// the range of its second byte (which excludes overlong forms and surrogates).
struct Utf8Lead {
  size_t length = 0;
  uint8_t secondLow = 0x80;
  uint8_t secondHigh = 0xBF;
};

Utf8Lead Utf8LeadOf(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4};
  return {};
}

// Bytes 80h-FFh. The rule that tells the three kinds of such input apart:
//  - code page 437 input (KALIVEN_CHARSET=CP437 or a 437 locale): every
//    such byte is its code page 437 character; Alt comes only as the ESC
//    prefix, because a meta byte (E4h, Alt-D) is also a character there (Σ);
//  - UTF-8 input (the default): a well-formed UTF-8 sequence is always a
//    character (shown as its code page 437 byte, ignored where the PC has
//    none), so an Alt that the terminal sends as UTF-8 (xterm's "ä" for
//    Alt-D in a UTF-8 locale) types the letter; any byte that cannot begin
//    or continue well-formed UTF-8 there (a lone E4h, or E4h followed by an
//    ASCII byte, or a lead byte still alone after the short wait) is the
//    eight-bit meta form.
DecodedInput PlainCharacter(std::string_view bytes, bool noMoreBytes, const InputModes& modes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80) return Key(keys::KeyForCharacter(lead), 1);
  if (!modes.utf8) return Key(lead, 1);
  const Utf8Lead form = Utf8LeadOf(lead);
  if (form.length == 0) return MetaOrCp437(lead);
  for (size_t i = 1; i < form.length; ++i) {
    if (i >= bytes.size()) return noMoreBytes ? MetaOrCp437(lead) : Incomplete();
    const auto byte = static_cast<uint8_t>(bytes[i]);
    const uint8_t low = i == 1 ? form.secondLow : 0x80;
    const uint8_t high = i == 1 ? form.secondHigh : 0xBF;
    if (byte < low || byte > high) return MetaOrCp437(lead);
  }
  char32_t codePoint = lead & (form.length == 2 ? 0x1F : form.length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < form.length; ++i) codePoint = (codePoint << 6) | (static_cast<uint8_t>(bytes[i]) & 0x3F);
  if (auto ch = Cp437ForCodePoint(codePoint)) return Key(*ch, form.length);
  return Ignored(form.length);  // a character the PC cannot show
}

// A sequence learned from terminfo, or a prefix of one.
std::optional<DecodedInput> Learned(std::string_view bytes, bool noMoreBytes) {
  bool prefix = false;
  for (const auto& [sequence, key] : LearnedSequences()) {
    if (bytes.substr(0, sequence.size()) == sequence) return Key(key, sequence.size());
    if (!noMoreBytes && bytes.size() < sequence.size() && sequence.compare(0, bytes.size(), bytes) == 0) prefix = true;
  }
  if (prefix) return Incomplete();
  return std::nullopt;
}

BuiltInReading EscapeSequence(std::string_view bytes, bool noMoreBytes, const InputModes& modes) {
  // bytes begins with ESC and has at least two bytes.
  switch (bytes[1]) {
    case '[': return ControlSequence(bytes, noMoreBytes);
    case 'O': return SingleShift(bytes, noMoreBytes, modes);
    case kEscByte: return Sure(Key(keys::kEsc, 1));  // Esc pressed twice: the first one alone
    case '\t': return Sure(Key(keys::kShiftTab, 2));  // the Linux console's Shift-Tab
    default: break;
  }
  // ESC and a character: the character with Alt (Alt-D 2000h); where Alt
  // has no form, the Esc alone and the character after it.
  uint16_t alt = keys::AltKeyForCharacter(static_cast<uint8_t>(bytes[1]));
  return Sure(alt != 0 ? Key(alt, 2) : Key(keys::kEsc, 1));
}

// Whether the built-in reading settles the bytes without a look at terminfo.
bool Settled(const BuiltInReading& reading) {
  if (reading.input.kind == Kind::kMouseButton) return true;
  return reading.input.kind == Kind::kKey && reading.input.key != keys::kEsc && !reading.terminfoDecides;
}

}  // namespace

DecodedInput DecodeInput(std::string_view bytes, bool noMoreBytes, const InputModes& modes) {
  if (bytes.empty()) return {};
  if (bytes[0] != kEscByte) return PlainCharacter(bytes, noMoreBytes, modes);
  if (bytes.size() == 1) return noMoreBytes ? Key(keys::kEsc, 1) : Incomplete();
  BuiltInReading builtIn = EscapeSequence(bytes, noMoreBytes, modes);
  if (Settled(builtIn)) return builtIn.input;
  if (auto learned = Learned(bytes, noMoreBytes)) return *learned;
  return builtIn.input;
}

DecodedInput DecodeInput(std::string_view bytes, bool noMoreBytes) { return DecodeInput(bytes, noMoreBytes, Modes()); }

InputModes CurrentInputModes() { return Modes(); }

void SetInputModes(const InputModes& modes) { Modes() = modes; }

void AddKeySequence(std::string sequence, uint16_t key) {
  if (sequence.size() < 2 || sequence[0] != kEscByte) return;  // single bytes keep their own reading
  const BuiltInReading builtIn = EscapeSequence(sequence, true, InputModes{});
  if (Settled(builtIn) && builtIn.input.consumed == sequence.size()) return;
  for (const auto& learned : LearnedSequences()) {
    if (learned.first == sequence) return;
  }
  LearnedSequences().emplace_back(std::move(sequence), key);
}

void ResetKeyDecoderForTesting() {
  LearnedSequences().clear();
  Modes() = InputModes{};
}

}  // namespace kaliven::platform
