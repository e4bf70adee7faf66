/*
 * Checks the console by writing bytes to it and comparing the cells, attributes and cursor of the
 * screen it draws on. Screen files and a table of short sequences both go through ExpectCells,
 * while a second table covers colours alone. The files are also written again in small pieces, to
 * show that the state carries across calls. The last test takes the drawn screen on through the
 * presenter and parses its output, so that it covers the whole path from input bytes to terminal
 * bytes.
 */
#include "ui/ansi_console.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/presenter.h"
#include "ui/sauce.h"

namespace kaliven::ui {
namespace {

using platform::TextScreen;

// Opened in binary mode so that CR LF and Ctrl-Z arrive unchanged. A file that cannot be opened
// records a failure without stopping the test, and the caller goes on with an empty string.
std::string ReadScreenFile(const std::string& name) {
  const std::string path = std::string(KALIVEN_ANSI_SCREENS) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// True when any row of the screen holds text.
bool ScreenHolds(const TextScreen& screen, const std::string& text) {
  // Each row is searched by itself, so text that wraps from one row into the next is not found.
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The ASSERT returns from this helper at the first differing cell, which keeps one shifted row
// from reporting hundreds of failures; the calling test carries on.
void ExpectSameCells(const TextScreen& a, const TextScreen& b, const std::string& what) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      ASSERT_EQ(a.At(row, column), b.At(row, column)) << what << " at " << row << "," << column;
    }
  }
}

// --- The real screens -------------------------------------------------------

struct CellCheck {
  int row;
  int column;
  std::string text;  // characters from that cell on
  // A PC text attribute: the low four bits are the foreground, the next three the background and
  // the top bit blinking. So 87h is light grey on black, blinking.
  int attr;          // attribute of the first of them; -1: not checked
};

void ExpectCells(const TextScreen& screen, const std::vector<CellCheck>& cells) {
  for (const CellCheck& cell : cells) {
    // Exactly as many cells are read as the text has characters, so what stands to the right goes
    // unchecked unless the text includes it.
    EXPECT_EQ(screen.RowText(cell.row, cell.column, static_cast<int>(cell.text.size())), cell.text)
        << "row " << cell.row << " column " << cell.column;
    if (cell.attr >= 0) {
      EXPECT_EQ(screen.At(cell.row, cell.column).attr, cell.attr) << "row " << cell.row << " column " << cell.column;
    }
  }
}

// What one file must leave on the screen once it is written in full: sample cells, text that must
// be absent, whether a Ctrl-Z was met, and the final cursor.
struct RealScreen {
  const char* file;
  std::vector<CellCheck> cells;
  std::vector<std::string> notShown;  // text that must appear nowhere
  bool endOfFile;                     // the file holds a Ctrl-Z
  int cursorRow;
  int cursorColumn;
};

TEST(AnsiConsoleTest, ShowsTheRealScreensAsDrawn) {
  // Skipping returns from the test at once, so that a build without the files does not fail on
  // each of them.
  if (std::string(KALIVEN_ANSI_SCREENS).empty()) GTEST_SKIP() << "the real ANSI screens are not on this machine";
  const RealScreen screens[] = {
      // Bright backgrounds (100) show as light grey, so the logo's black
      // letters stay readable; the hyperlink's URL (OSC 8) is dropped and
      // only its label shows; the notes after the Ctrl-Z do not show.
      {"IBMPC.ANS",
       {{1, 14, "\xDC\xDC\xDC", 0x0F},
        {3, 14, "\xDB\xDB\xDD", 0x77},
        {5, 21, "Current date is Tue 1-01-1980", 0x02},
        {5, 57, "IBM", 0x70},
        {3, 71, "PHM.lu", 0x08},
        {13, 21, "A>_", 0x02}},
       {"http", "8;;", "IBM 5150", "Majerus"},
       true, 25, 71},
      // Full-width lines ended by CR LF: the frame's rows follow one another
      // without empty rows between them, and the blinking cursor mark.
      {"MSDOS.ANS",
       {{1, 1, "\xC9\xCD\xCD", 0x07},
        {1, 80, "\xBB", 0x07},
        {2, 1, "\xBA   AMIBIOS System Configuration", 0x07},
        {10, 1, "\xC8", 0x07},
        {10, 80, "\xBC", 0x07},
        {11, 1, "128 KB CACHE MEMORY", 0x07},
        {20, 1, "C:\\>", 0x07},
        {20, 5, "_", 0x87}},
       {},
       false, 21, 1},
      // The power pellets blink in bright yellow; 25 lines without a line
      // end after the last fill the screen without scrolling it.
      {"PACMAN.ANS",
       {{1, 8, "1UP 00      HIGH  SCORE", 0x07},
        {2, 3, "\xC9\xCD", 0x09},
        {5, 5, "o", 0x8E},
        {5, 7, "\xB3", 0x09},
        {15, 23, "READY!", -1},
        {25, 6, "C  C  C  C", 0x0E}},
       {"Pac-Man maze", "http"},
       true, 25, 50},
      // 29 lines on a 25-row screen: the first four scroll off the top.
      {"TESTPAT.ANS",
       {{1, 33, "Majerus.net", -1},
        {3, 31, " Black ", 0x70},
        {25, 1, "\xDE\xDB\xDB\xDD   \xDE\xDB\xDB\xDB\xDD", 0x0F}},
       {"http"},
       false, 25, 76},
      // Reverse video (SGR 7) on light grey text gives black on grey.
      {"TETRIS.ANS",
       {{1, 2, "\xDE", 0x07},
        {2, 32, "S C O R E", 0x70},
        {4, 30, "    1 6 1 3  ", 0x70},
        {17, 48, "PHM.lu", 0x08}},
       {"Tetris", "Nintendo"},
       true, 18, 44},
  };
  for (const RealScreen& expected : screens) {
    SCOPED_TRACE(expected.file);
    const std::string file = ReadScreenFile(expected.file);
    TextScreen screen;
    AnsiConsole console(screen);
    // ShownPart is applied only here; the runs in pieces below write the whole file. Equal cells
    // therefore also show that whatever ShownPart leaves out would not have changed the picture.
    console.Write(ShownPart(file));
    ExpectCells(screen, expected.cells);
    for (const std::string& text : expected.notShown) EXPECT_FALSE(ScreenHolds(screen, text)) << text;
    EXPECT_EQ(console.EndOfFile(), expected.endOfFile);
    EXPECT_EQ(screen.cursorRow, expected.cursorRow);
    EXPECT_EQ(screen.cursorColumn, expected.cursorColumn);

    // Fed in pieces (one byte at a time, and lines as the preview writes
    // them), the interpreter carries its state across and draws the same.
    TextScreen byteByByte;
    AnsiConsole bytes(byteByByte);
    // The hardest split: every sequence is interrupted after each of its bytes, so the state, the
    // parameters and a pending wrap must all outlive a call.
    for (char byte : file) bytes.Write(std::string_view(&byte, 1));
    ExpectSameCells(screen, byteByByte, "byte by byte");
    TextScreen inOddPieces;
    AnsiConsole pieces(inOddPieces);
    // Seven does not divide a line of 80, so the cuts fall at shifting places in the rows; substr
    // shortens the last piece when fewer bytes remain.
    for (size_t at = 0; at < file.size(); at += 7) pieces.Write(std::string_view(file).substr(at, 7));
    ExpectSameCells(screen, inOddPieces, "in pieces of 7");
  }
}

// --- Sequences ----------------------------------------------------------------

struct SequenceCase {
  // Names the case in the failure message through SCOPED_TRACE.
  const char* what;
  std::string bytes;
  std::vector<CellCheck> cells;
  // The position after the last byte. With a wrap pending it is still column 80, not column 1 of
  // the next row.
  int cursorRow;
  int cursorColumn;
};

// Keeps ESC in a literal of its own. A hex escape takes in every hex digit after it, so "\x1bc"
// would be read as one oversized number; the split literals in the tables below have the same
// reason.
std::string Esc(const std::string& rest) { return "\x1b" + rest; }

// Every case starts on a screen of dots in attribute 07h, so that each
// cell a case writes or clears shows.
TEST(AnsiConsoleTest, InterpretsSequencesAndSurvivesMalformedOnes) {
  const std::string full80(80, '=');
  // A dot in an expected text is a cell that must still be untouched: "AB." also demands that
  // nothing was written in column 3. As an example of the counts, in the case of moves "a" lands
  // at 7,10 and leaves column 11; two down gives "b" at 9,11; one right skips column 12, so "c" is
  // at 13; four left from 14 gives "d" at 10. In the case of too many parameters, 15 semicolons
  // open the sixteenth parameter and the sixteenth semicolon sets the overflow flag, so 1 and 31
  // are dropped and sixteen zeros leave attribute 07h.
  const SequenceCase cases[] = {
      {"plain text", "AB", {{1, 1, "AB.", 0x07}}, 1, 3},
      {"CR LF", "ab\r\ncd", {{1, 1, "ab.", -1}, {2, 1, "cd.", -1}}, 2, 3},
      {"LF keeps the column", "ab\ncd", {{2, 1, "..cd.", -1}}, 2, 5},
      {"tab to the next multiple of 8", "a\tb\tc", {{1, 1, "a.......b.......c", -1}}, 1, 18},
      {"tab stops at column 80", Esc("[1;75H") + "\t\tX", {{1, 80, "X", -1}}, 1, 80},
      {"backspace, not past column 1", "ab\bc\b\b\bd", {{1, 1, "dc.", -1}}, 1, 2},
      {"bell ignored", "a\ab", {{1, 1, "ab.", -1}}, 1, 3},
      {"glyph-only controls are characters", "\x01\x03\x7F", {{1, 1, "\x01\x03\x7F", 0x07}}, 1, 4},
      {"position", Esc("[5;10H") + "X", {{5, 10, "X", -1}}, 5, 11},
      {"position f, defaults", Esc("[3;4f") + Esc("[;7H") + "X", {{1, 7, "X", -1}}, 1, 8},
      {"position 0 counts as 1", Esc("[0;0H") + "X", {{1, 1, "X", -1}}, 1, 2},
      {"position far outside is clipped", Esc("[99;999H") + "X", {{25, 80, "X", -1}}, 25, 80},
      {"huge parameters", Esc("[123456789012345678901234567890;5H") + "X", {{25, 5, "X", -1}}, 25, 6},
      {"up, down, right, left with counts",
       Esc("[10;10H") + Esc("[3A") + "a" + Esc("[2B") + "b" + Esc("[C") + "c" + Esc("[4D") + "d",
       {{7, 10, "a", -1}, {9, 11, "b.c", -1}, {9, 10, "d", -1}}, 9, 11},
      {"moves clipped at the edges",
       Esc("[5;5H") + Esc("[99A") + "a" + Esc("[999B") + "b" + Esc("[9999C") + "c" + Esc("[9999D") + "d",
       {{1, 5, "a", -1}, {25, 6, "b", -1}, {25, 80, "c", -1}, {25, 1, "d", -1}}, 25, 2},
      {"erase screen 2 clears in the attribute and homes", "xy" + Esc("[44m") + Esc("[2J") + "Z",
       {{1, 1, "Z ", 0x17}, {25, 80, " ", 0x17}}, 1, 2},
      {"erase screen 0 from the cursor", Esc("[24;79H") + Esc("[J"),
       {{24, 78, ".  ", 0x07}, {25, 1, "  ", -1}, {23, 80, ".", -1}}, 24, 79},
      {"erase screen 1 to the cursor", Esc("[2;3H") + Esc("[1J"), {{1, 80, " ", -1}, {2, 1, "   .", -1}}, 2, 3},
      {"erase line 0, 1, 2",
       Esc("[1;3H") + Esc("[K") + Esc("[2;3H") + Esc("[1K") + Esc("[3;3H") + Esc("[2K"),
       {{1, 1, "..  ", -1}, {1, 80, " ", -1}, {2, 1, "   .", -1}, {3, 1, "    ", -1}, {3, 80, " ", -1}}, 3, 3},
      {"save and restore, CSI s u", Esc("[3;4H") + Esc("[s") + Esc("[10;10H") + Esc("[u") + "X", {{3, 4, "X", -1}},
       3, 5},
      {"save and restore, ESC 7 8", Esc("[6;7H") + Esc("7") + Esc("[H") + Esc("8") + "X", {{6, 7, "X", -1}}, 6, 8},
      {"writing column 80 waits to wrap", full80, {{1, 1, full80, -1}, {2, 1, ".", -1}}, 1, 80},
      {"the 81st character wraps", full80 + "X", {{2, 1, "X.", -1}}, 2, 2},
      {"CR LF after column 80 adds no empty row", full80 + "\r\nX", {{2, 1, "X.", -1}}, 2, 2},
      {"the last cell does not scroll", Esc("[25;80H") + "Z", {{25, 80, "Z", -1}, {1, 1, ".", -1}}, 25, 80},
      {"the next character scrolls", "top" + Esc("[25;80H") + "ZY",
       {{24, 80, "Z", -1}, {25, 1, "Y ", -1}, {1, 1, "...", -1}}, 25, 2},
      {"LF at the bottom scrolls in the attribute", "top" + Esc("[25;1H") + Esc("[41m") + "\n",
       {{1, 1, "...", 0x07}, {25, 1, " ", 0x47}, {25, 80, " ", 0x47}}, 25, 1},
      {"cut CSI ended by a character", Esc("[1;3") + "\xDB" + "a", {{1, 1, "\xDB" "a", 0x07}}, 1, 3},
      {"cut CSI ended by ESC", Esc("[1;3") + Esc("[2;2H") + "X", {{2, 2, "X", -1}}, 2, 3},
      {"CSI cancelled by CAN", Esc("[31") + "\x18" + "X", {{1, 1, "X", 0x07}}, 1, 2},
      {"controls inside CSI act", Esc("[3\r\n1m") + "X", {{2, 1, "X", 0x04}}, 2, 2},
      {"unknown finals ignored", Esc("[5X") + Esc("[2;10r") + Esc("[6n") + Esc("[c") + Esc("[3@") + "X",
       {{1, 1, "X.", 0x07}}, 1, 2},
      {"OSC title with BEL", Esc("]0;evil title\a") + "AB", {{1, 1, "AB.", -1}}, 1, 3},
      {"OSC title with ST", Esc("]2;evil\x1b\\") + "AB", {{1, 1, "AB.", -1}}, 1, 3},
      {"OSC 52 clipboard request", Esc("]52;c;ZXZpbA==\a") + Esc("]52;c;?\a") + "AB", {{1, 1, "AB.", -1}}, 1, 3},
      {"OSC 8 hyperlink keeps its label", Esc("]8;;http://x/\a") + "link" + Esc("]8;;\a"), {{1, 1, "link.", -1}},
       1, 5},
      {"OSC ended by a new sequence", Esc("]0;abc") + Esc("[2;2H") + "X", {{2, 2, "X", -1}, {1, 1, ".", -1}}, 2, 3},
      {"DCS, APC, PM, SOS dropped",
       Esc("Pq#0;2;0;0;0~-\x1b\\") + Esc("_apc\x1b\\") + Esc("^pm\x1b\\") + Esc("Xsos\x1b\\") + "AB",
       {{1, 1, "AB.", -1}}, 1, 3},
      {"mode changes ignored",
       Esc("[?1049h") + Esc("[?25l") + Esc("[?1000h") + Esc("[=7l") + Esc("[>c") + Esc("[4h") + "X",
       {{1, 1, "X.", 0x07}}, 1, 2},
      {"ESC forms with intermediates ignored", Esc("(0") + Esc("#8") + Esc("c") + Esc(" F") + "q",
       {{1, 1, "q.", 0x07}}, 1, 2},
      {"CSI with intermediates ignored", Esc("[2 q") + Esc("[1$H") + "X", {{1, 1, "X.", -1}}, 1, 2},
      {"subparameters ignored", Esc("[31m") + Esc("[38:5:46m") + "X", {{1, 1, "X", 0x04}}, 1, 2},
      {"too many parameters: the rest dropped", Esc("[" + std::string(40, ';') + "1;31m") + "X",
       {{1, 1, "X", 0x07}}, 1, 2},
      {"16 parameters are read", Esc("[0;0;0;0;0;0;0;0;0;0;0;0;0;0;1;31m") + "X", {{1, 1, "X", 0x0C}}, 1, 2},
      {"8-bit bytes are characters, not C1 controls", "\x9B" "2J\x9D" "0;t\x9C",
       {{1, 1, "\x9B" "2J\x9D" "0;t\x9C", -1}}, 1, 9},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    TextScreen screen;
    // Filled before the console writes anything, so blanks from an erase or a scroll can be told
    // from cells nobody touched.
    screen.Fill('.', 0x07);
    AnsiConsole console(screen);
    // Each case goes in as a single call; splitting is covered by the test of the files.
    console.Write(c.bytes);
    ExpectCells(screen, c.cells);
    EXPECT_EQ(screen.cursorRow, c.cursorRow);
    EXPECT_EQ(screen.cursorColumn, c.cursorColumn);
  }
}

// The PC numbers its colours with red and blue swapped against SGR, so 31 gives 04h and 34 gives
// 01h. Bold adds 08h to the foreground, as in 1;31 for 0Ch. Bright backgrounds lose their
// brightness because the top bit means blinking: 101 gives 47h, the same as 41. Reversing swaps
// the colours but leaves the brightness with the foreground: 1;34;47;7 puts light grey on blue,
// made bright, which is 1Fh.
TEST(AnsiConsoleTest, ColoursAsThePcShowsThem) {
  struct Case {
    // An empty string gives ESC [ m, which must reset just as 0 does. Colours out of range are
    // passed over and what follows still counts: 48;5;999;31 ends in 04h. After 38 with an unknown
    // kind, as in 38;7;1;31, the rest is dropped and 07h stays.
    const char* sgr;  // the parameters of CSI ... m, written before "X"
    int attr;
  } cases[] = {
      {"", 0x07},         {"0", 0x07},        {"31", 0x04},       {"32", 0x02},      {"33", 0x06},
      {"34", 0x01},       {"35", 0x05},       {"36", 0x03},       {"37", 0x07},      {"30;47", 0x70},
      {"1", 0x0F},        {"1;31", 0x0C},     {"1;30", 0x08},     {"31;1;22", 0x04}, {"91", 0x0C},
      {"97;22", 0x0F},    {"5", 0x87},        {"6;44", 0x97},     {"5;25", 0x07},    {"41", 0x47},
      {"44;33", 0x16},    {"7", 0x70},        {"7;27", 0x07},     {"1;34;47;7", 0x1F},
      {"34;43;0", 0x07},  {"31;39", 0x07},    {"41;49", 0x07},    {"101", 0x47},     {"100", 0x77},
      {"107;30", 0x70},   {"104;93", 0x1E},   {"4;24;3;53;55;8", 0x07},
      // xterm's 256 colours and true colour: the nearest PC colour.
      {"38;5;1", 0x04},   {"38;5;9", 0x0C},   {"38;5;196", 0x04}, {"38;5;21", 0x01}, {"38;5;240", 0x08},
      {"48;5;4", 0x17},   {"48;5;12", 0x17},  {"38;2;255;255;0", 0x0E},               {"48;2;170;0;0", 0x47},
      {"38;2;10;10;10", 0x00}, {"38;2;300;0;0;1", 0x0F}, {"38;5", 0x07}, {"38;7;1;31", 0x07}, {"48;5;999;31", 0x04},
  };
  for (const Case& c : cases) {
    // A new screen and console for each case, since the attribute would otherwise carry over from
    // one to the next.
    TextScreen screen;
    AnsiConsole console(screen);
    console.Write(Esc(std::string("[") + c.sgr + "m") + "X");
    // The cell shows which attribute X was drawn with, and the accessor below shows that drawing
    // left it in force.
    EXPECT_EQ(screen.At(1, 1).attr, c.attr) << "SGR " << c.sgr;
    EXPECT_EQ(console.attribute(), c.attr) << "SGR " << c.sgr;
  }
}

TEST(AnsiConsoleTest, EndOfFileStopsEverythingUntilReset) {
  TextScreen screen;
  screen.Fill('.', 0x07);
  AnsiConsole console(screen);
  // The literal is split after 1A because "c" and "d" are hex digits and would join the escape.
  console.Write(Esc("[1;32m") + "ab\x1A" "cd");
  EXPECT_TRUE(console.EndOfFile());
  // A second call must change nothing either: the erase would wipe "ab", and the letters would
  // move the cursor.
  console.Write(Esc("[2J") + "ef\r\n");
  EXPECT_EQ(screen.RowText(1, 1, 4), "ab..");
  // Column 3 is where "ab" left the cursor; neither "cd" nor the second call has moved it.
  EXPECT_EQ(screen.cursorColumn, 3);

  // Ctrl-Z ends the file inside a sequence and inside a string too.
  for (const std::string& cut : {Esc("[2;\x1A" "2H"), Esc("]0;t\x1A\a")}) {
    // Reset also homes the cursor, so a Q that got through would overwrite the "a" at 1,1, the
    // cell checked at the end of the loop.
    console.Reset();
    EXPECT_FALSE(console.EndOfFile());
    // In the first round this shows that the bright green set by 1;32 is gone.
    EXPECT_EQ(console.attribute(), 0x07);
    console.Write(cut + "Q");
    EXPECT_TRUE(console.EndOfFile());
    EXPECT_EQ(screen.At(1, 1).ch, 'a') << "nothing after the Ctrl-Z";
  }

  console.Reset();
  EXPECT_EQ(screen.cursorRow, 1);
  EXPECT_EQ(screen.cursorColumn, 1);
  // The console draws again after Reset, which shows that the end of file is not final for the
  // object.
  console.Write("Z");
  EXPECT_EQ(screen.At(1, 1).ch, 'Z');
  EXPECT_EQ(screen.At(1, 1).attr, 0x07);
}

// --- Nothing reaches the terminal -------------------------------------------

// The length of the presenter's own sequence at the start of text (cursor
// moves "ESC[r;cH" and "ESC[H", colours "ESC[0;...m", the cursor shown or
// hidden "ESC[?25h/l", the clear "ESC[2J"), or 0 for anything else.
size_t PresenterSequenceLength(std::string_view text) {
  // These are matched whole because the number parser below refuses them: it knows neither the
  // question mark nor a final without numbers.
  for (std::string_view fixed : {"\x1b[?25h", "\x1b[?25l", "\x1b[H", "\x1b[2J"}) {
    if (text.substr(0, fixed.size()) == fixed) return fixed.size();
  }
  if (text.substr(0, 2) != "\x1b[") return 0;
  size_t at = 2;
  // Starts with one empty number, and each semicolon adds another, so "24;80" gives two and a
  // stray semicolon leaves an empty one behind.
  std::vector<std::string> numbers(1);
  while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == ';')) {
    if (text[at] == ';') {
      numbers.emplace_back();
    } else {
      numbers.back() += text[at];
    }
    ++at;
  }
  // The text ended before a final byte, so the sequence is cut short and counts as foreign.
  if (at == text.size()) return 0;
  for (const std::string& number : numbers) {
    // The console's input may leave parameters out, but a move or colour sequence with an empty
    // number is not accepted as the presenter's.
    if (number.empty()) return 0;
  }
  const bool move = text[at] == 'H' && numbers.size() == 2;
  // Colours must begin with a reset, so that a sequence which only adds to the colours in force is
  // refused.
  const bool colours = text[at] == 'm' && numbers[0] == "0";
  // The index of the final byte plus one is the length: in ESC [ 2 4 ; 8 0 H the H is at index 7,
  // which gives 8.
  return move || colours ? at + 1 : 0;
}

// Checks that out holds no control byte but ESC, and every ESC starts one
// of the presenter's own sequences.
void ExpectOnlyPresenterSequences(const std::string& out) {
  for (size_t at = 0; at < out.size(); ++at) {
    const uint8_t byte = static_cast<uint8_t>(out[at]);
    if (byte != 0x1B) {
      // Bytes from 80h up pass, since they occur in UTF-8 and in raw code page 437 alike.
      ASSERT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte " << int(byte) << " at " << at;
      continue;
    }
    const size_t length = PresenterSequenceLength(std::string_view(out).substr(at));
    ASSERT_GT(length, 0u) << "foreign sequence at " << at << ": " << out.substr(at + 1, 24);
    // One less than the length, because the loop adds the last step itself.
    at += length - 1;
  }
}

TEST(AnsiConsoleTest, HostileBytesStayInTheCellsAndNeverReachTheTerminal) {
  // The position 99999;99999 is clipped to 25,80, where "e" leaves the wrap pending; "d" then
  // scrolls the screen, so "e" ends up in row 24 and "dge" in row 25. The moves up and left go to
  // 1,1, and 500 nines count as 9999 and go to column 80. There 0Eh is drawn, and 0Fh wraps to row
  // 2. The tail leaves the console in the middle of an escape, right after a string was broken
  // off.
  const std::string hostile = Esc("]0;owned\a") + Esc("]2;owned\x1b\\") + Esc("]52;c;cm0gLXJmIH4=\a") +
                              Esc("]52;c;?\a") + Esc("P$q\"p\x1b\\") + Esc("P+q544e\x1b\\") + Esc("_apc\x1b\\") +
                              Esc("[?1049h") + Esc("[?1000h") + Esc("[?2004h") + Esc("[6n") + Esc("[21t") +
                              Esc("[8;50;200t") + Esc("c") + Esc("[99999;99999H") + "edge" + Esc("[9999A") +
                              Esc("[9999D") + Esc("[" + std::string(500, '9') + "C") + "\x1b[" + std::string(300, ';') +
                              "m" + Esc("]") + std::string(10000, 'x') + "\a" + "\x07\x0e\x0f\x1b" + "mid" +
                              Esc("[5;5H") + "\x1b" "\x1b[" "\x1b]" "\x1bP" "\x01\x1b" "\x7f";
  TextScreen screen;
  screen.Fill('.', 0x07);
  // A copy of the dotted screen, taken before the console draws, serves as the presenter's
  // starting picture below.
  const TextScreen before = screen;
  AnsiConsole console(screen);
  console.Write(hostile);

  // Only the text the bytes hold lands, and only on the screen: "edge"
  // from the clipped last cell on (wrapping and scrolling), the glyphs of
  // SO and SI, and "id" after an ESC that swallowed the "m".
  EXPECT_EQ(screen.RowText(24, 80, 1), "e");
  // The fourth cell is a blank, not a dot, because scrolling filled the new bottom row.
  EXPECT_EQ(screen.RowText(25, 1, 4), "dge ");
  EXPECT_EQ(screen.RowText(1, 80, 1), "\x0e");
  EXPECT_EQ(screen.RowText(2, 1, 4), "\x0fid.");
  EXPECT_GE(screen.cursorRow, 1);
  EXPECT_LE(screen.cursorRow, TextScreen::kRows);
  EXPECT_GE(screen.cursorColumn, 1);
  EXPECT_LE(screen.cursorColumn, TextScreen::kColumns);
  EXPECT_FALSE(ScreenHolds(screen, "owned"));
  EXPECT_FALSE(ScreenHolds(screen, "xxx"));

  // Cells holding 0Eh and 0Fh are on the screen by now, so in both encodings the presenter must
  // send something other than those control bytes.
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "raw code page 437");
    platform::Presenter presenter({.utf8 = utf8});
    // The result is dropped: this call only makes the dotted screen the presenter's last picture,
    // and the next one is examined.
    presenter.Update(before);
    const std::string out = presenter.Update(screen);
    // The general check further down would reject these too; looking for them by name makes a
    // failure say which kind got out.
    EXPECT_EQ(out.find("\x1b]"), std::string::npos);
    EXPECT_EQ(out.find("\x1bP"), std::string::npos);
    EXPECT_EQ(out.find("\x1b_"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[?1049"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[?1000"), std::string::npos);
    ExpectOnlyPresenterSequences(out);
    // A full redraw likewise.
    presenter.Invalidate();
    ExpectOnlyPresenterSequences(presenter.Update(screen));
  }
}

}  // namespace
}  // namespace kaliven::ui
