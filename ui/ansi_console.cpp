/*
 * Interprets a byte stream as ANSI text and draws the result into the cells of a text screen.
 * Write passes each byte through Byte, which picks the handler of the current state; the handlers
 * set the next state, so a sequence may stop in one call and go on in the next. Plain characters
 * end up in Print, and a finished CSI sequence in DispatchCsi, which moves the cursor, erases, or
 * hands colours to sgr_. Both work on row_, column_ and wrapPending_, and the screen's own cursor
 * is brought in line when Write returns.
 */
#include "ui/ansi_console.h"

#include <algorithm>

namespace kaliven::ui {

namespace {

using platform::TextScreen;

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kCancel = 0x18;
constexpr uint8_t kEndOfFileCharacter = 0x1A;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;

bool IsIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

AnsiConsole::AnsiConsole(TextScreen& screen) : screen_(screen) { Reset(); }

void AnsiConsole::Reset() {
  state_ = State::kGround;
  sgr_.Reset();
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  savedRow_ = 1;
  savedColumn_ = 1;
  // The parameter values and the two flags need no clearing here, because StartCsi clears them at
  // every ESC [.
  parameterCount_ = 0;
  screen_.cursorRow = row_;
  screen_.cursorColumn = column_;
}

void AnsiConsole::Write(std::string_view bytes) {
  for (char byte : bytes) {
    // Leaves the loop but not the method, so the cursor reached before the Ctrl-Z is still copied
    // to the screen.
    if (state_ == State::kEndOfFile) break;
    Byte(static_cast<uint8_t>(byte));
  }
  screen_.cursorRow = row_;
  screen_.cursorColumn = column_;
}

// --- The states ---------------------------------------------------------------

void AnsiConsole::Byte(uint8_t byte) {
  // Ctrl-Z ends the file wherever it stands, inside a sequence too.
  if (byte == kEndOfFileCharacter) {
    // Only Reset leaves this state.
    state_ = State::kEndOfFile;
    return;
  }
  switch (state_) {
    case State::kGround:
      GroundByte(byte);
      break;
    case State::kEscape:
      EscapeByte(byte);
      break;
    case State::kEscapeIntermediate:
      EscapeIntermediateByte(byte);
      break;
    case State::kCsiParameter:
      CsiParameterByte(byte);
      break;
    case State::kCsiIntermediate:
      CsiIntermediateByte(byte);
      break;
    case State::kString:
    case State::kStringEscape:
      StringByte(byte);
      break;
    case State::kEndOfFile:
      break;
  }
}

void AnsiConsole::GroundByte(uint8_t byte) {
  if (byte == kEscape) {
    state_ = State::kEscape;
    return;
  }
  // In the ground state a control byte that Control does not know, such as 01h or CAN, falls
  // through to Print and shows as a glyph.
  if (Control(byte)) return;
  Print(byte);
}

bool AnsiConsole::Control(uint8_t byte) {
  switch (byte) {
    case kBell:
      return true;
    case kBackspace:
      wrapPending_ = false;
      column_ = std::max(column_ - 1, 1);
      return true;
    case kTab:
      wrapPending_ = false;
      // From column 2 this gives (1 / 8 + 1) * 8 + 1 = 9; from column 75 it gives 81, which is cut
      // to 80.
      column_ = std::min(((column_ - 1) / 8 + 1) * 8 + 1, TextScreen::kColumns);
      return true;
    case kLineFeed:
      wrapPending_ = false;
      LineFeed();
      return true;
    case kCarriageReturn:
      wrapPending_ = false;
      column_ = 1;
      return true;
    default:
      return false;
  }
}

bool AnsiConsole::SequenceCommonByte(uint8_t byte) {
  // ESC and CAN must be tested before the range below 20h, which contains them both.
  if (byte == kEscape) {
    state_ = State::kEscape;
  } else if (byte == kCancel) {
    state_ = State::kGround;
  } else if (byte < 0x20) {
    // The result is dropped on purpose: a control byte without an action is not printed here, and
    // the state stays, so ESC [ 3 CR LF 1 m still sets colour 31.
    Control(byte);
  } else if (byte == kDelete) {
    // ignored
  } else if (byte >= 0x80) {
    state_ = State::kGround;
    Print(byte);
  } else {
    return false;
  }
  return true;
}

void AnsiConsole::EscapeByte(uint8_t byte) {
  if (SequenceCommonByte(byte)) return;
  // Set before the switch, so that a final byte simply ends the sequence; the cases that read on
  // overwrite it.
  state_ = State::kGround;
  switch (byte) {
    case '[':
      StartCsi();
      state_ = State::kCsiParameter;
      break;
    case ']':  // OSC
    case 'P':  // DCS
    case '_':  // APC
    case '^':  // PM
    case 'X':  // SOS
      state_ = State::kString;
      break;
    case '7':
      // The same pair of fields serves CSI s and u, so either form restores what the other saved.
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case '8':
      wrapPending_ = false;
      row_ = savedRow_;
      column_ = savedColumn_;
      break;
    default:
      if (IsIntermediate(byte)) state_ = State::kEscapeIntermediate;
      break;  // any other final: ignored
  }
}

void AnsiConsole::EscapeIntermediateByte(uint8_t byte) {
  if (SequenceCommonByte(byte)) return;
  if (!IsIntermediate(byte)) state_ = State::kGround;  // the final: ignored
}

void AnsiConsole::StartCsi() {
  parameters_.fill(0);
  parameterCount_ = 0;
  tooManyParameters_ = false;
  // A flag left over from an ignored sequence would otherwise silence the next one.
  ignoreSequence_ = false;
}

void AnsiConsole::CsiParameterByte(uint8_t byte) {
  if (SequenceCommonByte(byte)) return;
  if (byte >= '0' && byte <= '9') {
    // The count stays 0 for a sequence without parameters, which is how Parameter tells that one
    // is missing.
    if (parameterCount_ == 0) parameterCount_ = 1;
    // Without this, the digits of a seventeenth parameter would be appended to the sixteenth.
    if (tooManyParameters_) return;
    int& value = parameters_[static_cast<size_t>(parameterCount_ - 1)];
    // Clamping at each digit keeps the product within 9999 * 10 + 9, so no run of digits can
    // overflow the int.
    value = std::min(value * 10 + (byte - '0'), kMaxParameterValue);
  } else if (byte == ';') {
    if (parameterCount_ == 0) parameterCount_ = 1;  // an empty first parameter
    if (parameterCount_ < kMaxParameters) {
      ++parameterCount_;
    } else {
      tooManyParameters_ = true;
    }
  } else if (byte >= 0x3A && byte <= 0x3F) {
    // Reading goes on to the final byte, so that the rest of the sequence is not printed as text.
    ignoreSequence_ = true;  // subparameters and private markers: not ours
  } else if (IsIntermediate(byte)) {
    ignoreSequence_ = true;
    state_ = State::kCsiIntermediate;
  } else {
    state_ = State::kGround;
    DispatchCsi(byte);
  }
}

void AnsiConsole::CsiIntermediateByte(uint8_t byte) {
  if (SequenceCommonByte(byte)) return;
  if (IsFinal(byte)) state_ = State::kGround;  // dropped: the sequence has intermediates
  // parameter bytes after intermediates: malformed, read on to the final
}

void AnsiConsole::StringByte(uint8_t byte) {
  // Strings bypass SequenceCommonByte: control bytes and bytes from 80h up are content here and
  // must neither act nor print.
  if (state_ == State::kStringEscape) {
    if (byte == '\\') {
      state_ = State::kGround;  // ST
      return;
    }
    // Any other byte after the ESC: the string has ended, a new sequence begins.
    state_ = State::kEscape;
    // EscapeByte leaves the state alone for a byte such as DEL, so kEscape has to be set before
    // the call.
    EscapeByte(byte);
    return;
  }
  if (byte == kBell || byte == kCancel) {
    state_ = State::kGround;
  } else if (byte == kEscape) {
    state_ = State::kStringEscape;
  }
  // everything else belongs to the string and is dropped
}

// --- Actions --------------------------------------------------------------------

void AnsiConsole::Print(uint8_t byte) {
  // The wrap is carried out only now that another character has come, before the cell is chosen.
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 1;
    LineFeed();
  }
  screen_.Put(row_, column_, byte, sgr_.Attribute());
  if (column_ == TextScreen::kColumns) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void AnsiConsole::LineFeed() {
  if (row_ == TextScreen::kRows) {
    screen_.ScrollUp(TextScreen::kWholeScreen, 1, ' ', sgr_.Attribute());
  } else {
    ++row_;
  }
}

int AnsiConsole::Parameter(int index, int fallback) const {
  if (index >= parameterCount_) return fallback;
  const int value = parameters_[static_cast<size_t>(index)];
  // An explicit 0 counts as missing, so ESC [ 0 A moves up one row.
  return value == 0 ? fallback : value;
}

// Both ends are included and rows between them are cleared whole: 24, 79 to 25, 80 clears two
// cells of row 24 and all of row 25.
void AnsiConsole::Erase(int fromRow, int fromColumn, int toRow, int toColumn) {
  const uint8_t attr = sgr_.Attribute();
  for (int row = fromRow; row <= toRow; ++row) {
    const int first = row == fromRow ? fromColumn : 1;
    const int last = row == toRow ? toColumn : TextScreen::kColumns;
    for (int column = first; column <= last; ++column) screen_.Put(row, column, ' ', attr);
  }
}

void AnsiConsole::DispatchCsi(uint8_t final) {
  if (ignoreSequence_) return;
  const int rows = TextScreen::kRows;
  const int columns = TextScreen::kColumns;
  switch (final) {
    case 'A':
      row_ = std::max(row_ - Parameter(0, 1), 1);
      break;
    case 'B':
      row_ = std::min(row_ + Parameter(0, 1), rows);
      break;
    case 'C':
      column_ = std::min(column_ + Parameter(0, 1), columns);
      break;
    case 'D':
      column_ = std::max(column_ - Parameter(0, 1), 1);
      break;
    case 'H':
    case 'f':
      // Parameter yields at least 1 here, so only the upper edge needs clipping.
      row_ = std::min(Parameter(0, 1), rows);
      column_ = std::min(Parameter(1, 1), columns);
      break;
    case 'J':
      switch (Parameter(0, 0)) {
        case 0:
          Erase(row_, column_, rows, columns);
          break;
        case 1:
          Erase(1, 1, row_, column_);
          break;
        case 2:
          Erase(1, 1, rows, columns);
          row_ = 1;
          column_ = 1;
          break;
        default:
          return;
      }
      break;
    case 'K':
      switch (Parameter(0, 0)) {
        case 0:
          Erase(row_, column_, row_, columns);
          break;
        case 1:
          Erase(row_, 1, row_, column_);
          break;
        case 2:
          Erase(row_, 1, row_, columns);
          break;
        default:
          return;
      }
      break;
    case 'm':
      sgr_.Apply(std::span<const int>(parameters_.data(), static_cast<size_t>(parameterCount_)));
      return;  // colours leave a pending wrap alone
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      // Saving does not move the cursor, so a pending wrap survives it; restoring below cancels
      // the wrap.
      return;
    case 'u':
      row_ = savedRow_;
      column_ = savedColumn_;
      break;
    default:
      return;  // not ours: ignored
  }
  // Reached by the cases that break; those that return keep the pending wrap.
  wrapPending_ = false;
}

}  // namespace kaliven::ui
