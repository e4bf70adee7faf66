/*
 * Feeds literal byte strings to DecodeInput and checks the kind, key word and byte count that come
 * back, mostly as tables walked by a loop. The EXPECT checks do not stop a test, so one run
 * reports each row that fails. Some tests pass their InputModes explicitly; the others use the
 * two-argument DecodeInput, which reads the process's modes and so counts on the defaults. Learned
 * key sequences are also process-wide: they enter through AddKeySequence or LearnTerminfoKeys, and
 * a test that adds them must end with ResetKeyDecoderForTesting, or later tests in the same
 * process would decode with a changed table.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "platform/terminfo_keys.h"

namespace kaliven::platform {
namespace {

using Kind = DecodedInput::Kind;

TEST(KeyDecoder, RawSequencesGiveBiosKeyWords) {
  struct Case {
    // Copied into a std::string below, so the text ends at the first zero byte: a row cannot hold
    // an input that contains 00h.
    const char* bytes;
    // A BIOS key word has the scan code in the high byte and the character in the low byte. "a" is
    // 1E61h, scan code 1Eh with character 61h; Ctrl-A keeps the scan code and gives 1E01h. The é
    // row is 0082h, a character with no scan code.
    uint16_t key;
  };
  // The literals for Alt are split, as in "\x1b" "d", because a hex escape takes every hex digit
  // that follows: "\x1bd" would be read as the single value 1BDh, not as ESC and d. Letters such
  // as O or P are not hex digits and need no split.
  const Case cases[] = {
      // F1-F10: SS3 and CSI forms
      {"\x1bOP", keys::kF1}, {"\x1bOQ", keys::kF2}, {"\x1bOR", keys::kF3}, {"\x1bOS", keys::kF4},
      {"\x1b[11~", keys::kF1}, {"\x1b[12~", keys::kF2}, {"\x1b[13~", keys::kF3}, {"\x1b[14~", keys::kF4},
      {"\x1b[15~", keys::kF5}, {"\x1b[17~", keys::kF6}, {"\x1b[18~", keys::kF7}, {"\x1b[19~", keys::kF8},
      {"\x1b[20~", keys::kF9}, {"\x1b[21~", keys::kF10}, {"\x1b[[A", keys::kF1}, {"\x1b[[E", keys::kF5},
      // Alt, Ctrl and Shift forms
      {"\x1b" "d", keys::kAltD}, {"\x1b" "D", keys::kAltD}, {"\x1b[5;5~", keys::kCtrlPgUp},
      {"\x1b[6;5~", keys::kCtrlPgDn}, {"\x1b[Z", keys::kShiftTab}, {"\x1b[1;5D", 0x7300},
      // cursor and editing keys
      {"\x1b[A", keys::kUp}, {"\x1b[B", keys::kDown}, {"\x1b[C", keys::kRight}, {"\x1b[D", keys::kLeft},
      {"\x1bOA", keys::kUp}, {"\x1bOD", keys::kLeft}, {"\x1b[H", keys::kHome}, {"\x1b[F", keys::kEnd},
      {"\x1b[1~", keys::kHome}, {"\x1b[4~", keys::kEnd}, {"\x1b[2~", keys::kIns}, {"\x1b[3~", keys::kDel},
      {"\x1b[5~", keys::kPgUp}, {"\x1b[6~", keys::kPgDn},
      // single bytes
      {"\t", keys::kTab}, {"\r", keys::kEnter}, {"\x7f", keys::kBackspace}, {"\b", keys::kBackspace},
      {" ", keys::kSpace}, {"a", 0x1E61}, {"A", 0x1E41}, {"z", 0x2C7A}, {"1", 0x0231}, {"0", 0x0B30},
      {"\x01", 0x1E01}, {"\xc3\xa9", 0x0082},  // é typed on a UTF-8 terminal: code page 437 82h
  };
  for (const Case& c : cases) {
    const std::string bytes = c.bytes;
    // With noMoreBytes false a row passes only if its bytes are complete in themselves, so none of
    // these keys has to sit out the short wait. The é row also needs the default utf8 mode, since
    // in code page 437 its two bytes would be two characters.
    DecodedInput decoded = DecodeInput(bytes, false);
    EXPECT_EQ(decoded.kind, Kind::kKey) << testing::PrintToString(bytes);
    EXPECT_EQ(decoded.key, c.key) << testing::PrintToString(bytes) << std::hex << " got " << decoded.key;
    // The whole sequence must be taken; a byte left behind would be decoded by the next call as a
    // key of its own.
    EXPECT_EQ(decoded.consumed, bytes.size()) << testing::PrintToString(bytes);
  }
}

// Covers where one input ends: when to wait for more, when to settle, and how much to leave for
// the next call.
TEST(KeyDecoder, LoneEscWaitsThenCountsAsEsc) {
  // Prefixes of sequences wait for more while more may come ...
  for (const char* prefix : {"\x1b", "\x1b[", "\x1bO", "\x1b[5;", "\x1b[<0;3"}) {
    // The last prefix is a mouse report cut off inside its column number, so waiting applies to
    // mouse reports as well as to keys.
    EXPECT_EQ(DecodeInput(prefix, false).kind, Kind::kIncomplete) << testing::PrintToString(std::string(prefix));
  }
  // ... and after the short wait a lone Esc is Esc, taking one byte.
  DecodedInput lone = DecodeInput("\x1b", true);
  EXPECT_EQ(lone.kind, Kind::kKey);
  EXPECT_EQ(lone.key, keys::kEsc);
  EXPECT_EQ(lone.consumed, 1u);
  // A second ESC settles the first one even though more bytes may come. Just one byte is taken, so
  // "ESC [ A" stays whole and the next call can read it as Up.
  DecodedInput twice = DecodeInput("\x1b\x1b[A", false);
  EXPECT_EQ(twice.key, keys::kEsc);
  EXPECT_EQ(twice.consumed, 1u);
  // A key after a sequence is left for the next call.
  DecodedInput first = DecodeInput("\x1bOPx", false);
  EXPECT_EQ(first.key, keys::kF1);
  // The three bytes are ESC, O and P; the x stays in the input.
  EXPECT_EQ(first.consumed, 3u);
}

TEST(KeyDecoder, MousePressesAndIgnoredSequences) {
  // An SGR report carries button, column and row in that order, so "0;12;5" is button 0 at column
  // 12, row 5. The final M marks a press.
  DecodedInput press = DecodeInput("\x1b[<0;12;5M", false);
  EXPECT_EQ(press.kind, Kind::kMouseButton);
  // The position is handed on as the terminal sent it. SGR counts from 1, so callers that index
  // from 0 have to subtract 1 themselves.
  EXPECT_EQ(press.column, 12);
  EXPECT_EQ(press.row, 5);
  EXPECT_EQ(press.button, 0);
  EXPECT_EQ(press.consumed, 10u);
  // In turn: a release (final m in lower case), a wheel step (button value 64), a movement report
  // (the 32 bit is set) and a CSI sequence with no meaning here.
  for (const char* ignored : {"\x1b[<0;12;5m", "\x1b[<64;1;1M", "\x1b[<32;1;1M", "\x1b[99x"}) {
    DecodedInput decoded = DecodeInput(ignored, false);
    EXPECT_EQ(decoded.kind, Kind::kIgnored) << testing::PrintToString(std::string(ignored));
    // Ignored input must still be consumed to its last byte. Otherwise the tail, for example
    // ";1;1M", would reach the program as typed characters.
    EXPECT_EQ(decoded.consumed, std::string(ignored).size());
  }
}

TEST(KeyDecoder, LearnedSequencesAddToTheTable) {
  // This sequence has no built-in reading, so the learned word is what DecodeInput returns for it.
  AddKeySequence("\x1b[200z", keys::kF9);
  AddKeySequence("\x1bOP", keys::kF5);  // a built-in sequence keeps its meaning
  EXPECT_EQ(DecodeInput("\x1b[200z", false).key, keys::kF9);
  EXPECT_EQ(DecodeInput("\x1bOP", false).key, keys::kF1);
  // Reached even when a check above fails, because EXPECT_EQ does not leave the test.
  ResetKeyDecoderForTesting();
}

// What each terminal sends for the keys the editor binds and the keys of
// field editing, and the key word the program must see. The tmux and GNU
// screen rows are what tmux 3.3 and screen 4.9 delivered to a program when
// the keys were typed (send-keys); the others are those terminals' forms as
// their terminfo entries and manuals give them.
TEST(KeyDecoder, KeysOfEveryTerminal) {
  struct Case {
    // The terminal and key names only label a failure. DecodeInput is never told which terminal is
    // in use, so rows with the same bytes must agree on the word, as the "ESC O P" rows of several
    // terminals do.
    const char* terminal;
    const char* key;
    const char* bytes;
    uint16_t word;
  };
  // The final letter alone does not settle a key: "ESC [ P" is F4 in the SCO rows, while xterm's
  // "ESC [ 1 ; 2 P" is Shift-F1. Shift on a cursor or paging key gives the plain word (rxvt's "ESC
  // [ 5 $" is PgUp), and with Ctrl and Shift together the Ctrl word wins. Shifted function keys do
  // have words of their own: Shift-F3 to Shift-F10 run from 5600h to 5D00h.
  const Case cases[] = {
      {"xterm", "F1", "\x1bOP", keys::kF1},
      {"xterm", "F2", "\x1bOQ", keys::kF2},
      {"xterm", "F4", "\x1bOS", keys::kF4},
      {"xterm", "F5", "\x1b[15~", keys::kF5},
      {"xterm", "F6", "\x1b[17~", keys::kF6},
      {"xterm", "F8", "\x1b[19~", keys::kF8},
      {"xterm", "F9", "\x1b[20~", keys::kF9},
      {"xterm", "F10", "\x1b[21~", keys::kF10},
      {"xterm", "F11", "\x1b[23~", keys::kF11},
      {"xterm", "F12", "\x1b[24~", keys::kF12},
      {"xterm", "Shift-F1", "\x1b[1;2P", keys::kShiftF1},
      {"xterm", "Ctrl-F10", "\x1b[21;5~", 0x6700},
      {"xterm", "Shift-Tab", "\x1b[Z", keys::kShiftTab},
      {"xterm", "Alt-D (metaSendsEscape)", "\x1b" "d", keys::kAltD},
      {"xterm", "Alt-D (eight-bit meta)", "\xe4", keys::kAltD},
      {"xterm", "Ctrl-PgUp", "\x1b[5;5~", keys::kCtrlPgUp},
      {"xterm", "Ctrl-PgDn", "\x1b[6;5~", keys::kCtrlPgDn},
      {"xterm", "Home", "\x1b[H", keys::kHome},
      {"xterm", "Home (application cursor keys)", "\x1bOH", keys::kHome},
      {"xterm", "End", "\x1b[F", keys::kEnd},
      {"xterm", "End (application cursor keys)", "\x1bOF", keys::kEnd},
      {"xterm", "Ins", "\x1b[2~", keys::kIns},
      {"xterm", "Del", "\x1b[3~", keys::kDel},
      {"xterm", "PgUp", "\x1b[5~", keys::kPgUp},
      {"xterm", "PgDn", "\x1b[6~", keys::kPgDn},
      {"xterm", "Up", "\x1b[A", keys::kUp},
      {"xterm", "Down (application cursor keys)", "\x1bOB", keys::kDown},
      {"xterm", "Left", "\x1b[D", keys::kLeft},
      {"xterm", "Right", "\x1b[C", keys::kRight},
      {"xterm", "Ctrl-Left", "\x1b[1;5D", keys::kCtrlLeft},
      {"xterm", "keypad 5 without NumLock", "\x1b[E", keys::kKeypad5},
      {"tmux", "F1", "\x1bOP", keys::kF1},
      {"tmux", "F5", "\x1b[15~", keys::kF5},
      {"tmux", "F12", "\x1b[24~", keys::kF12},
      {"tmux", "Home", "\x1b[1~", keys::kHome},
      {"tmux", "End", "\x1b[4~", keys::kEnd},
      {"tmux", "Ins", "\x1b[2~", keys::kIns},
      {"tmux", "Del", "\x1b[3~", keys::kDel},
      {"tmux", "PgUp", "\x1b[5~", keys::kPgUp},
      {"tmux", "PgDn", "\x1b[6~", keys::kPgDn},
      {"tmux", "Ctrl-PgUp", "\x1b[5;5~", keys::kCtrlPgUp},
      {"tmux", "Ctrl-PgDn", "\x1b[6;5~", keys::kCtrlPgDn},
      {"tmux", "Shift-Tab", "\x1b[Z", keys::kShiftTab},
      {"tmux", "Alt-D", "\x1b" "d", keys::kAltD},
      {"tmux", "Up", "\x1b[A", keys::kUp},
      {"tmux", "keypad Enter", "\n", keys::kEnter},
      {"GNU screen", "F1", "\x1bOP", keys::kF1},
      {"GNU screen", "F12", "\x1b[24~", keys::kF12},
      {"GNU screen", "Home", "\x1b[1~", keys::kHome},
      {"GNU screen", "End", "\x1b[4~", keys::kEnd},
      {"GNU screen", "Ctrl-PgUp", "\x1b[5;5~", keys::kCtrlPgUp},
      {"GNU screen", "Ctrl-PgDn", "\x1b[6;5~", keys::kCtrlPgDn},
      {"GNU screen", "Shift-Tab", "\x1b[Z", keys::kShiftTab},
      {"GNU screen", "Alt-D", "\x1b" "d", keys::kAltD},
      {"GNU screen", "keypad 7 (NumLock on)", "\x1bOw", keys::KeypadDigitKey('7')},
      {"GNU screen", "keypad Enter", "\x1bOM", keys::kEnter},
      {"PuTTY ESC[n~", "F1", "\x1b[11~", keys::kF1},
      {"PuTTY ESC[n~", "F2", "\x1b[12~", keys::kF2},
      {"PuTTY ESC[n~", "F4", "\x1b[14~", keys::kF4},
      {"PuTTY ESC[n~", "F5", "\x1b[15~", keys::kF5},
      {"PuTTY ESC[n~", "F10", "\x1b[21~", keys::kF10},
      {"PuTTY ESC[n~", "F11", "\x1b[23~", keys::kF11},
      {"PuTTY ESC[n~", "F12", "\x1b[24~", keys::kF12},
      {"PuTTY ESC[n~", "Shift-F3", "\x1b[25~", 0x5600},
      {"PuTTY ESC[n~", "Shift-F10", "\x1b[34~", 0x5D00},
      {"PuTTY ESC[n~", "Home", "\x1b[1~", keys::kHome},
      {"PuTTY ESC[n~", "End", "\x1b[4~", keys::kEnd},
      {"PuTTY ESC[n~", "Ins", "\x1b[2~", keys::kIns},
      {"PuTTY ESC[n~", "Del", "\x1b[3~", keys::kDel},
      {"PuTTY ESC[n~", "PgUp", "\x1b[5~", keys::kPgUp},
      {"PuTTY ESC[n~", "PgDn", "\x1b[6~", keys::kPgDn},
      {"PuTTY ESC[n~", "Up", "\x1b[A", keys::kUp},
      {"PuTTY ESC[n~", "Up (application cursor keys)", "\x1bOA", keys::kUp},
      {"PuTTY ESC[n~", "Shift-Tab", "\x1b[Z", keys::kShiftTab},
      {"PuTTY ESC[n~", "Alt-D", "\x1b" "d", keys::kAltD},
      {"PuTTY SCO", "F1", "\x1b[M", keys::kF1},
      {"PuTTY SCO", "F2", "\x1b[N", keys::kF2},
      {"PuTTY SCO", "F3", "\x1b[O", keys::kF3},
      {"PuTTY SCO", "F4", "\x1b[P", keys::kF4},
      {"PuTTY SCO", "F5", "\x1b[Q", keys::kF5},
      {"PuTTY SCO", "F6", "\x1b[R", keys::kF6},
      {"PuTTY SCO", "F8", "\x1b[T", keys::kF8},
      {"PuTTY SCO", "F9", "\x1b[U", keys::kF9},
      {"PuTTY SCO", "F10", "\x1b[V", keys::kF10},
      {"PuTTY SCO", "F11", "\x1b[W", keys::kF11},
      {"PuTTY SCO", "F12", "\x1b[X", keys::kF12},
      {"PuTTY SCO", "Shift-F1", "\x1b[Y", keys::kShiftF1},
      {"PuTTY SCO", "Shift-F10", "\x1b[h", 0x5D00},
      {"PuTTY SCO", "Ctrl-F1", "\x1b[k", keys::kCtrlF1},
      {"PuTTY SCO", "Home", "\x1b[H", keys::kHome},
      {"PuTTY SCO", "End", "\x1b[F", keys::kEnd},
      {"PuTTY SCO", "PgUp", "\x1b[I", keys::kPgUp},
      {"PuTTY SCO", "PgDn", "\x1b[G", keys::kPgDn},
      {"PuTTY SCO", "Ins", "\x1b[L", keys::kIns},
      {"PuTTY SCO", "Shift-Tab", "\x1b[Z", keys::kShiftTab},
      {"PuTTY VT100+", "F1", "\x1bOP", keys::kF1},
      {"PuTTY VT100+", "F4", "\x1bOS", keys::kF4},
      {"PuTTY VT100+", "F5", "\x1bOT", keys::kF5},
      {"PuTTY VT100+", "F6", "\x1bOU", keys::kF6},
      {"PuTTY VT100+", "F9", "\x1bOX", keys::kF9},
      {"PuTTY VT100+", "F10", "\x1bOY", keys::kF10},
      {"PuTTY VT100+", "F11", "\x1bOZ", keys::kF11},
      {"PuTTY VT100+", "F12", "\x1bO[", keys::kF12},
      {"PuTTY Xterm R6", "F1", "\x1b[11~", keys::kF1},
      {"PuTTY Xterm R6", "F4", "\x1b[14~", keys::kF4},
      {"PuTTY Xterm R6", "F5", "\x1b[15~", keys::kF5},
      {"PuTTY Xterm R6", "F12", "\x1b[24~", keys::kF12},
      {"PuTTY Linux", "F1", "\x1b[[A", keys::kF1},
      {"PuTTY Linux", "F5", "\x1b[[E", keys::kF5},
      {"PuTTY Linux", "F6", "\x1b[17~", keys::kF6},
      {"rxvt", "F1", "\x1b[11~", keys::kF1},
      {"rxvt", "F10", "\x1b[21~", keys::kF10},
      {"rxvt", "Home", "\x1b[7~", keys::kHome},
      {"rxvt", "End", "\x1b[8~", keys::kEnd},
      {"rxvt", "Ctrl-PgUp", "\x1b[5^", keys::kCtrlPgUp},
      {"rxvt", "Ctrl-PgDn", "\x1b[6^", keys::kCtrlPgDn},
      {"rxvt", "Shift-PgUp", "\x1b[5$", keys::kPgUp},
      {"rxvt", "Ctrl-Home", "\x1b[7^", keys::kCtrlHome},
      {"rxvt", "Ctrl-Shift-PgDn", "\x1b[6@", keys::kCtrlPgDn},
      {"rxvt", "Ctrl-F1", "\x1b[11^", keys::kCtrlF1},
      {"rxvt", "Shift-F12", "\x1b[24$", 0x8800},
      {"rxvt", "Shift-Up", "\x1b[a", keys::kUp},
      {"rxvt", "Ctrl-Up", "\x1bOa", keys::kCtrlUp},
      {"rxvt", "Ctrl-Left", "\x1bOd", keys::kCtrlLeft},
      {"rxvt", "Shift-Tab", "\x1b[Z", keys::kShiftTab},
      {"rxvt", "Alt-D", "\x1b" "d", keys::kAltD},
      {"rxvt", "Alt-D (meta8)", "\xe4", keys::kAltD},
      {"Linux console", "F1", "\x1b[[A", keys::kF1},
      {"Linux console", "F2", "\x1b[[B", keys::kF2},
      {"Linux console", "F5", "\x1b[[E", keys::kF5},
      {"Linux console", "F6", "\x1b[17~", keys::kF6},
      {"Linux console", "F10", "\x1b[21~", keys::kF10},
      {"Linux console", "F12", "\x1b[24~", keys::kF12},
      {"Linux console", "Home", "\x1b[1~", keys::kHome},
      {"Linux console", "End", "\x1b[4~", keys::kEnd},
      {"Linux console", "Ins", "\x1b[2~", keys::kIns},
      {"Linux console", "Del", "\x1b[3~", keys::kDel},
      {"Linux console", "PgUp (and Ctrl-PgUp)", "\x1b[5~", keys::kPgUp},
      {"Linux console", "PgDn (and Ctrl-PgDn)", "\x1b[6~", keys::kPgDn},
      {"Linux console", "Shift-Tab", "\x1b\t", keys::kShiftTab},
      {"Linux console", "Alt-D", "\x1b" "d", keys::kAltD},
      {"Linux console", "Up", "\x1b[A", keys::kUp},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.bytes;
    // The wait must count as over here because of the eight-bit meta rows: a lone E4h could begin
    // a UTF-8 character and would otherwise be kIncomplete. Passing InputModes{} keeps the table
    // independent of the process's modes, though not of learned sequences.
    DecodedInput decoded = DecodeInput(bytes, true, InputModes{});
    SCOPED_TRACE(std::string(c.terminal) + " " + c.key + " " + testing::PrintToString(bytes));
    EXPECT_EQ(decoded.kind, Kind::kKey);
    EXPECT_EQ(decoded.key, c.word) << std::hex << "got " << decoded.key << " want " << c.word;
    EXPECT_EQ(decoded.consumed, bytes.size());
    // A terminal sends a key in one write, but a slow line may split it:
    // every proper prefix waits for the rest.
    for (size_t length = 1; length < bytes.size(); ++length) {
      if (bytes[0] != '\x1b') break;
      // For "ESC [ 15 ~" this tries ESC, "ESC [", "ESC [ 1" and "ESC [ 15". A new row whose
      // beginning is already a complete key would fail here, and on a slow line it would be
      // decoded too early. One-byte rows have no proper prefix to try.
      EXPECT_EQ(DecodeInput(bytes.substr(0, length), false, InputModes{}).kind, Kind::kIncomplete) << length;
    }
  }
}

// Where terminals disagree on a bare CSI form, the terminal's own terminfo
// entry decides; without one the built-in reading stands. The Linux
// console's keypad 5 is "ESC [ G", which SCO terminals send for PgDn.
TEST(KeyDecoder, TerminfoDecidesWhereTerminalsDisagree) {
  // Taken before anything is learned, so that the different answer below can only come from the
  // linux entry.
  EXPECT_EQ(DecodeInput("\x1b[G", true).key, keys::kPgDn);
  LearnTerminfoKeys(ReadTerminfoEntry("linux"));
  EXPECT_EQ(DecodeInput("\x1b[G", true).key, keys::kKeypad5) << "TERM=linux";
  // Learning an entry changes the disputed forms and leaves the console's own F1 form as it was.
  EXPECT_EQ(DecodeInput("\x1b[[A", true).key, keys::kF1);
  // Clears the linux readings before the next terminal is tried; without this the checks for
  // putty-sco would run on a mix of both entries.
  ResetKeyDecoderForTesting();

  LearnTerminfoKeys(ReadTerminfoEntry("putty-sco"));
  EXPECT_EQ(DecodeInput("\x1b[P", true).key, keys::kF4) << "TERM=putty-sco";
  EXPECT_EQ(DecodeInput("\x1b[G", true).key, keys::kPgDn);
  ResetKeyDecoderForTesting();

  // vt100 names keypad keys as function keys (kf5 is "ESC O t", keypad 4):
  // the keypad keeps them.
  LearnTerminfoKeys(ReadTerminfoEntry("vt100"));
  // The digit word is expected because the two-argument call uses the process's modes, where
  // numericKeypad is true by default.
  EXPECT_EQ(DecodeInput("\x1bOt", true).key, keys::KeypadDigitKey('4'));
  ResetKeyDecoderForTesting();
}

// Checks what is read from terminfo without learning it, so the decoder's table stays untouched
// and no reset is needed.
TEST(KeyDecoder, TerminfoEntries) {
  struct Case {
    const char* type;
    bool fullScreen;
    bool keypadModes;
  };
  // The linux row shows that the two flags are independent: fullScreen is set and keypadModes is
  // not. An empty or unknown type is an ordinary result with both flags off, not a failure.
  const Case cases[] = {
      {"xterm", true, true},  {"tmux-256color", true, true}, {"screen", true, true}, {"rxvt", true, true},
      {"putty", true, true},  {"linux", true, false},        {"dumb", false, false}, {"", false, false},
      {"no-such-terminal-type", false, false},
  };
  for (const Case& c : cases) {
    const TerminfoEntry& entry = ReadTerminfoEntry(c.type);
    EXPECT_EQ(entry.fullScreen, c.fullScreen) << c.type;
    EXPECT_EQ(entry.keypadModes, c.keypadModes) << c.type;
  }
  bool ctrlPgUp = false;
  // Gathers over all the pairs, since neither the position of the key in the list nor its exact
  // sequence matters, only that some sequence gives Ctrl-PgUp.
  for (const auto& [sequence, key] : ReadTerminfoEntry("xterm").keys) ctrlPgUp |= key == keys::kCtrlPgUp;
  EXPECT_TRUE(ctrlPgUp) << "xterm's extended kPRV5";
}

// Bytes 80h-FFh: UTF-8 characters, code page 437 characters, or Alt in its
// eight-bit meta form (the rule is written at PlainCharacter).
TEST(KeyDecoder, HighBytesByInputCharacterSet) {
  struct Case {
    bool utf8;
    const char* bytes;
    bool noMoreBytes;
    Kind kind;
    uint16_t key;
    // Zero for kIncomplete: the bytes stay in the input and are offered again once more have
    // arrived or the wait is over.
    size_t consumed;
  };
  // The meta form is the character with its top bit set: E4h less 80h is 64h, "d", and B1h gives
  // 31h, "1", hence 7800h. E4h may open a three-byte UTF-8 character, so it waits unless the next
  // byte cannot continue it, as x cannot. B1h can never open one and is settled at once. Where
  // neither reading yields a key, as with E0h in the overlong row, the byte itself is the low half
  // of the word and the bytes after it are left for later calls.
  const Case cases[] = {
      {true, "\xc3\xa4", false, Kind::kKey, 0x0084, 2},           // ä typed: code page 437 84h
      {true, "\xe2\x95\x90", false, Kind::kKey, 0x00CD, 3},      // ═
      {true, "\xe4\xb8\xad", false, Kind::kIgnored, 0, 3},       // 中: no PC glyph
      {true, "\xe4", false, Kind::kIncomplete, 0, 0},             // may begin a character
      {true, "\xe4", true, Kind::kKey, keys::kAltD, 1},            // ... alone after the wait: Alt-D
      {true, "\xe4x", false, Kind::kKey, keys::kAltD, 1},          // not continued: Alt-D
      {true, "\xc4", true, Kind::kKey, keys::kAltD, 1},            // Alt-Shift-D
      {true, "\xb1", false, Kind::kKey, 0x7800, 1},                // Alt-1
      {true, "\xe0\x80\x80", false, Kind::kKey, 0x00E0, 1},      // overlong: no character; Alt-` has no word
      {true, "\xff", false, Kind::kKey, 0x00FF, 1},
      {false, "\xe4", false, Kind::kKey, 0x00E4, 1},               // Σ
      {false, "\x82", false, Kind::kKey, 0x0082, 1},               // é
      {false, "\xc3\xa4", false, Kind::kKey, 0x00C3, 1},          // two characters
      {false, "\x1b" "d", false, Kind::kKey, keys::kAltD, 2},
  };
  for (const Case& c : cases) {
    InputModes modes;
    modes.utf8 = c.utf8;
    DecodedInput decoded = DecodeInput(c.bytes, c.noMoreBytes, modes);
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + (c.utf8 ? " utf8" : " cp437"));
    EXPECT_EQ(decoded.kind, c.kind);
    // Rows that give no key expect 0, so a key word may not be left in a result of kind
    // kIncomplete or kIgnored.
    EXPECT_EQ(decoded.key, c.key) << std::hex << decoded.key;
    EXPECT_EQ(decoded.consumed, c.consumed);
  }
}

// The keypad in application mode, read by the NumLock state.
TEST(KeyDecoder, KeypadByNumLockState) {
  struct Case {
    const char* bytes;
    uint16_t numLockOn;
    uint16_t numLockOff;
  };
  // With NumLock on the word is the scan code plus the digit: "ESC O w" is 4737h, 47h with "7"
  // (37h). With it off the same key is Home, 4700h. The operator keys and Enter have no cursor
  // meaning, so both columns are equal there.
  const Case cases[] = {
      {"\x1bOw", 0x4737, keys::kHome}, {"\x1bOx", 0x4838, keys::kUp},   {"\x1bOy", 0x4939, keys::kPgUp},
      {"\x1bOt", 0x4B34, keys::kLeft}, {"\x1bOu", 0x4C35, keys::kKeypad5}, {"\x1bOv", 0x4D36, keys::kRight},
      {"\x1bOq", 0x4F31, keys::kEnd},  {"\x1bOr", 0x5032, keys::kDown}, {"\x1bOs", 0x5133, keys::kPgDn},
      {"\x1bOp", 0x5230, keys::kIns},  {"\x1bOn", 0x532E, keys::kDel},
      {"\x1bOk", 0x4E2B, 0x4E2B},      {"\x1bOm", 0x4A2D, 0x4A2D},       {"\x1bOj", 0x372A, 0x372A},
      {"\x1bOo", 0x352F, 0x352F},      {"\x1bOM", keys::kEnter, keys::kEnter},
  };
  for (const Case& c : cases) {
    // Needs no assignment, because numericKeypad is true by default; the two mode sets differ in
    // that field alone.
    InputModes on;
    InputModes off;
    off.numericKeypad = false;
    EXPECT_EQ(DecodeInput(c.bytes, true, on).key, c.numLockOn) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(DecodeInput(c.bytes, true, off).key, c.numLockOff) << testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace kaliven::platform
