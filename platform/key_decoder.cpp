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

// Function keys F1..F10 (and F11, F12) with their shifted, Ctrl and Alt words.
uint16_t FunctionKey(int number, Modifiers m) {
  if (number == 11) return m.shift ? 0x8700 : m.ctrl ? 0x8900 : m.alt ? 0x8B00 : 0x8500;
  if (number == 12) return m.shift ? 0x8800 : m.ctrl ? 0x8A00 : m.alt ? 0x8C00 : 0x8600;
  if (number < 1 || number > 10) return 0;
  int base = 0x3B;
  if (m.shift) base = 0x54;
  if (m.ctrl) base = 0x5E;
  if (m.alt) base = 0x68;
  return static_cast<uint16_t>((base + number - 1) << 8);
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
      {EditKey::kUp, {keys::kUp, 0x8D00}},      {EditKey::kDown, {keys::kDown, 0x9100}},
      {EditKey::kRight, {keys::kRight, 0x7400}}, {EditKey::kLeft, {keys::kLeft, 0x7300}},
      {EditKey::kHome, {keys::kHome, 0x7700}},  {EditKey::kEnd, {keys::kEnd, 0x7500}},
      {EditKey::kIns, {keys::kIns, 0x9200}},    {EditKey::kDel, {keys::kDel, 0x9300}},
      {EditKey::kPgUp, {keys::kPgUp, keys::kCtrlPgUp}}, {EditKey::kPgDn, {keys::kPgDn, keys::kCtrlPgDn}},
  };
  const Words& w = words.at(key);
  return m.ctrl ? w.ctrl : w.plain;
}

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

DecodedInput ControlSequence(std::string_view bytes, bool noMoreBytes) {
  // bytes begins "ESC [". Linux console function keys: "ESC [ [ A" .. "E".
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return noMoreBytes ? Key(keys::kEsc, 1) : Incomplete();
    char letter = bytes[3];
    if (letter >= 'A' && letter <= 'E') return Key(FunctionKey(letter - 'A' + 1, {}), 4);
    return Ignored(4);
  }
  size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;  // parameters
  size_t parametersEnd = i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediates
  if (i >= bytes.size()) return noMoreBytes ? Key(keys::kEsc, 1) : Incomplete();
  const char final = bytes[i];
  const size_t consumed = i + 1;
  if (final < 0x40 || final > 0x7E) return Ignored(i);  // broken sequence: drop up to the odd byte
  std::string_view parameters = bytes.substr(2, parametersEnd - 2);
  if (!parameters.empty() && parameters[0] == '<') return MouseReport(parameters, final, consumed);
  std::vector<int> values = Parameters(parameters);
  Modifiers m = ModifiersFrom(values.size() >= 2 ? values[1] : 0);

  if (final == 'Z') return Key(keys::kShiftTab, consumed);
  if (auto edit = EditKeyForLetter(final)) return Key(EditKeyWord(*edit, m), consumed);
  if (final >= 'P' && final <= 'S') return Key(FunctionKey(final - 'P' + 1, m), consumed);  // "ESC [ 1 ; 2 P"
  if (final == '~') {
    switch (values[0]) {
      case 1: case 7: return Key(EditKeyWord(EditKey::kHome, m), consumed);
      case 2: return Key(EditKeyWord(EditKey::kIns, m), consumed);
      case 3: return Key(EditKeyWord(EditKey::kDel, m), consumed);
      case 4: case 8: return Key(EditKeyWord(EditKey::kEnd, m), consumed);
      case 5: return Key(EditKeyWord(EditKey::kPgUp, m), consumed);
      case 6: return Key(EditKeyWord(EditKey::kPgDn, m), consumed);
      case 11: case 12: case 13: case 14: case 15:
        return Key(FunctionKey(values[0] - 10, m), consumed);
      case 17: case 18: case 19: case 20: case 21:
        return Key(FunctionKey(values[0] - 11, m), consumed);
      case 23: case 24:
        return Key(FunctionKey(values[0] - 12, m), consumed);
      default: break;
    }
  }
  return Ignored(consumed);
}

DecodedInput SingleShift(std::string_view bytes, bool noMoreBytes) {
  // bytes begins "ESC O".
  if (bytes.size() < 3) return noMoreBytes ? Key(keys::AltKeyForCharacter('O'), 2) : Incomplete();
  const char final = bytes[2];
  if (final >= 'P' && final <= 'S') return Key(FunctionKey(final - 'P' + 1, {}), 3);
  if (auto edit = EditKeyForLetter(final)) return Key(EditKeyWord(*edit, {}), 3);
  if (final == 'M') return Key(keys::kEnter, 3);  // keypad Enter
  return Ignored(3);
}

// --- Plain characters --------------------------------------------------------

// A UTF-8 character that code page 437 has, as that byte.
std::optional<uint8_t> Cp437ForCodePoint(char32_t codePoint) {
  for (int ch = 0x80; ch <= 0xFF; ++ch) {
    if (Cp437ToUnicode(static_cast<uint8_t>(ch)) == codePoint) return static_cast<uint8_t>(ch);
  }
  return std::nullopt;
}

DecodedInput PlainCharacter(std::string_view bytes, bool noMoreBytes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80) return Key(keys::KeyForCharacter(lead), 1);
  // A UTF-8 sequence from a UTF-8 terminal; anything else is a raw code
  // page 437 byte from a terminal that speaks it.
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
  if (lead > 0xF4) length = 0;
  if (length == 0) return Key(lead, 1);
  for (size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return noMoreBytes ? Key(lead, 1) : Incomplete();
    if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) return Key(lead, 1);
  }
  char32_t codePoint = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (static_cast<uint8_t>(bytes[i]) & 0x3F);
  if (auto ch = Cp437ForCodePoint(codePoint)) return Key(*ch, length);
  return Ignored(length);  // a character the PC cannot show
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

}  // namespace

DecodedInput DecodeInput(std::string_view bytes, bool noMoreBytes) {
  if (bytes.empty()) return {};
  if (bytes[0] != kEscByte) return PlainCharacter(bytes, noMoreBytes);
  if (bytes.size() == 1) return noMoreBytes ? Key(keys::kEsc, 1) : Incomplete();

  DecodedInput builtIn;
  if (bytes[1] == '[') {
    builtIn = ControlSequence(bytes, noMoreBytes);
  } else if (bytes[1] == 'O') {
    builtIn = SingleShift(bytes, noMoreBytes);
  } else if (bytes[1] == kEscByte) {
    builtIn = Key(keys::kEsc, 1);  // Esc pressed twice: the first one alone
  } else {
    // ESC and a character: the character with Alt (Alt-D 2000h); where Alt
    // has no form, the Esc alone and the character after it.
    uint16_t alt = keys::AltKeyForCharacter(static_cast<uint8_t>(bytes[1]));
    builtIn = alt != 0 ? Key(alt, 2) : Key(keys::kEsc, 1);
  }
  if (builtIn.kind == Kind::kKey && builtIn.key != keys::kEsc) return builtIn;
  if (builtIn.kind == Kind::kMouseButton) return builtIn;
  if (auto learned = Learned(bytes, noMoreBytes)) return *learned;
  return builtIn;
}

void AddKeySequence(std::string sequence, uint16_t key) {
  if (sequence.empty()) return;
  // The built-in reading wins where it knows the sequence.
  DecodedInput builtIn = DecodeInput(sequence, true);
  if (builtIn.kind == Kind::kKey && builtIn.consumed == sequence.size() && builtIn.key != keys::kEsc) return;
  if (builtIn.kind == Kind::kMouseButton) return;
  for (const auto& learned : LearnedSequences()) {
    if (learned.first == sequence) return;
  }
  LearnedSequences().emplace_back(std::move(sequence), key);
}

}  // namespace kaliven::platform
