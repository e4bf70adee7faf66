/*
 * Drives a program inside tmux through shell command lines and reads its screen back as cells of
 * glyph and PC attribute. The session's methods reach tmux through Tmux, which names the private
 * socket and returns standard output; error text is discarded. Capture turns the pane's text into
 * a PaneScreen by way of ParseRow and ApplySgr, with one SgrState carried from row to row. The
 * waiting methods rest on WaitUntil, which repeats Capture until a condition on the screen holds
 * or time runs out.
 */
#include "tests/support/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "platform/cp437.h"

namespace kaliven::test {

namespace {

// Inside single quotes the shell expands nothing. A quote in the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs a command line and returns its standard output.
std::string RunCapturing(const std::string& commandLine) {
  std::string output;
  FILE* pipe = popen(commandLine.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  size_t count = 0;
  while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), count);
  // pclose waits for the shell, so the command has ended when this returns. Its exit status is
  // dropped.
  pclose(pipe);
  return output;
}

// ANSI colour index (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white) to the PC's (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey).
constexpr int kPcColourOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The colours and flags in force after the sequences read so far. The initial values are also what
// SGR 0 restores: light grey on black.
struct SgrState {
  int foreground = 7;  // PC colour 0..15
  int background = 0;  // PC colour 0..7
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  // Packs blink into bit 7, background into bits 4 to 6 and foreground into bits 0 to 3. Bold
  // brown (6) on blue (1) gives 0x1E. With reverse, 14 becomes the background and loses its bright
  // bit to the mask, which gives 0x61.
  int Attribute() const {
    int fg = foreground;
    if (bold && fg < 8) fg += 8;
    int bg = background;
    if (reverse) std::swap(fg, bg);
    return (bg & 0x07) << 4 | (fg & 0x0F) | (blink ? 0x80 : 0);
  }
};

// Takes the text between "ESC[" and "m". A number left out counts as 0, so "" resets everything
// and "1;;31" sets bold, resets, then sets red.
void ApplySgr(SgrState& state, const std::string& parameters) {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  values.push_back(any ? value : 0);
  for (size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      state = SgrState{};
    } else if (v == 1) {
      state.bold = true;
    } else if (v == 5) {
      state.blink = true;
    } else if (v == 7) {
      state.reverse = true;
    } else if (v == 22) {
      state.bold = false;
    } else if (v == 25) {
      state.blink = false;
    } else if (v == 27) {
      state.reverse = false;
    } else if (v >= 30 && v <= 37) {
      state.foreground = kPcColourOfAnsi[v - 30];
    } else if (v == 39) {
      state.foreground = 7;
    } else if (v >= 40 && v <= 47) {
      state.background = kPcColourOfAnsi[v - 40];
    } else if (v == 49) {
      state.background = 0;
    } else if (v >= 90 && v <= 97) {
      // The bright half of the PC's colours: 93 gives 6 + 8 = 14.
      state.foreground = kPcColourOfAnsi[v - 90] + 8;
    } else if (v >= 100 && v <= 107) {
      // The attribute has three bits for the background, so a bright one becomes its plain colour.
      state.background = kPcColourOfAnsi[v - 100];
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      const int index = values[i + 2];
      // Palette entries 0 to 15 map like the plain and bright codes, so 9 gives 4 + 8 = 12. Higher
      // entries all become light grey.
      const int colour = index < 8 ? kPcColourOfAnsi[index] : index < 16 ? kPcColourOfAnsi[index - 8] + 8 : 7;
      if (v == 38) {
        state.foreground = colour;
      } else {
        state.background = colour & 0x07;
      }
      // Steps over the 5 and the index, which would otherwise be read as codes of their own, the 5
      // as blink.
      i += 2;
    }
  }
}

// Length of the UTF-8 character that starts with lead.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  // A stray continuation byte counts as one character, so ParseRow still moves forward.
  return 1;
}

// One row of capture-pane -e output. The SGR state runs on from the rows
// before: tmux only sends changes.
std::vector<PaneCell> ParseRow(const std::string& line, int columns, SgrState& state) {
  std::vector<PaneCell> cells;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = i + 2;
      while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
      // Only sequences that end in 'm' change the state. Others are skipped without making a cell,
      // as is one cut off by the end of the line.
      if (end < line.size() && line[end] == 'm') ApplySgr(state, line.substr(i + 2, end - i - 2));
      i = end + 1;
      continue;
    }
    const size_t length = Utf8Length(static_cast<unsigned char>(line[i]));
    cells.push_back(PaneCell{line.substr(i, length), state.Attribute()});
    i += length;
  }
  // tmux leaves trailing blanks out: they are blanks in the last state.
  while (static_cast<int>(cells.size()) < columns) cells.push_back(PaneCell{" ", state.Attribute()});
  return cells;
}

// Together with the process id this gives each session its own socket name, also when several test
// programs run at once.
std::atomic<int> sessionCounter{0};

}  // namespace

// column and length count cells, not bytes. A row outside the screen gives "", and a range past
// the row's end is cut short. column must be at least 1.
std::string PaneScreen::Text(int row, int column, int length) const {
  std::string text;
  if (row < 1 || row > static_cast<int>(rows.size())) return text;
  const std::vector<PaneCell>& cells = rows[static_cast<size_t>(row - 1)];
  for (int c = column; c < column + length && c <= static_cast<int>(cells.size()); ++c) {
    text += cells[static_cast<size_t>(c - 1)].glyph;
  }
  return text;
}

const PaneCell& PaneScreen::At(int row, int column) const {
  // Static because At returns a reference: a blank cell with attribute 0x07 stands for any place
  // outside. Other references point into rows and last only as long as the screen does.
  static const PaneCell kOutside;
  if (row < 1 || row > static_cast<int>(rows.size())) return kOutside;
  const std::vector<PaneCell>& cells = rows[static_cast<size_t>(row - 1)];
  if (column < 1 || column > static_cast<int>(cells.size())) return kOutside;
  return cells[static_cast<size_t>(column - 1)];
}

std::string PaneScreen::Dump() const {
  std::string dump;
  for (size_t row = 0; row < rows.size(); ++row) {
    std::string number = std::to_string(row + 1);
    if (number.size() < 2) number = " " + number;
    // The bars make blanks at the row's end visible. Text's default length applies, so a wider row
    // is cut at 80 cells.
    dump += number + "|" + Text(static_cast<int>(row) + 1) + "|\n";
  }
  return dump;
}

TmuxSession::TmuxSession(const std::string& command, const TmuxOptions& options) {
  socket_ = "kaliven-test-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++);
  // Quoting is layered: command is quoted here for sh -c, and Tmux quotes the finished line again
  // for the shell that starts tmux. A variable with an empty value is set to empty, not removed.
  std::string line = "cd " + ShellQuote(options.workingDirectory.empty() ? "." : options.workingDirectory) + " && exec env";
  for (const auto& [name, value] : options.env) line += " " + ShellQuote(name + "=" + value);
  line += " sh -c " + ShellQuote(command);
  // A private server with a clean configuration: no user's tmux.conf.
  Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "test", "-x", std::to_string(options.columns), "-y",
        std::to_string(options.rows), line});
  Tmux({"set-option", "-t", "test", "remain-on-exit", "on"});
}

TmuxSession::~TmuxSession() { Tmux({"kill-server"}); }

std::string TmuxSession::Tmux(const std::vector<std::string>& arguments) const {
  std::string line = "tmux -L " + ShellQuote(socket_);
  // Quoting keeps each argument one word and stops the shell from reading "#{...}" as a comment.
  for (const std::string& argument : arguments) line += " " + ShellQuote(argument);
  return RunCapturing(line + " 2>/dev/null");
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    Tmux({"send-keys", "-t", "test", key});
    // One key at a time, as a sysop types: a sequence must not run into the
    // next one within the lone-Esc wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
}

void TmuxSession::KeysAtOnce(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", "test"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TmuxSession::Type(const std::string& text) {
  for (char c : text) {
    // With -l tmux sends the character as text instead of looking it up as a key name.
    Tmux({"send-keys", "-t", "test", "-l", std::string(1, c)});
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
}

void TmuxSession::Resize(int rows, int columns) {
  // tmux takes the width as -x and the height as -y, the reverse of this method's parameter order.
  Tmux({"resize-window", "-t", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxSession::PipeOutputTo(const std::string& hostFile) {
  // tmux hands this command to a shell of its own, so the file name needs quotes besides those
  // Tmux adds.
  Tmux({"pipe-pane", "-o", "-t", "test", "cat > " + ShellQuote(hostFile)});
}

std::string TmuxSession::PaneFormat(const std::string& format) const {
  std::string value = Tmux({"display-message", "-p", "-t", "test", format});
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

// Width, text and cursor come from separate tmux calls, so they can belong to different moments
// while the program is still drawing.
PaneScreen TmuxSession::Capture() const {
  PaneScreen screen;
  // The leading "0" keeps stoi from throwing on an empty answer, which then counts as 0 columns.
  // "80" becomes "080" and is still read as decimal 80.
  const int columns = std::stoi("0" + PaneFormat("#{pane_width}"));
  std::string text = Tmux({"capture-pane", "-p", "-e", "-N", "-t", "test"});
  size_t start = 0;
  SgrState state;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    screen.rows.push_back(ParseRow(text.substr(start, end - start), columns, state));
    start = end + 1;
  }
  const std::string cursor = PaneFormat("#{cursor_y} #{cursor_x} #{cursor_flag}");
  int y = 0, x = 0, flag = 1;
  // tmux counts from 0 and PaneScreen from 1: "24 79 1" is row 25, column 80, visible. An
  // incomplete answer leaves the defaults.
  if (std::sscanf(cursor.c_str(), "%d %d %d", &y, &x, &flag) == 3) {
    screen.cursorRow = y + 1;
    screen.cursorColumn = x + 1;
    screen.cursorVisible = flag != 0;
  }
  return screen;
}

// Reads the screen at least once, even with a timeout of 0, and calls done on each screen read,
// the last included. The deadline is checked between captures, so the return can come somewhat
// after it.
PaneScreen TmuxSession::WaitUntil(const std::function<bool(const PaneScreen&)>& done, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  PaneScreen screen = Capture();
  while (!done(screen) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    screen = Capture();
  }
  return screen;
}

bool TmuxSession::WaitForText(int row, int column, const std::string& cp437Text, int timeoutMs) const {
  const std::string glyphs = platform::Cp437ToUtf8(cp437Text);
  // One code page 437 byte fills one cell but can take three bytes in UTF-8, so the length comes
  // from cp437Text, not from glyphs.
  const int length = static_cast<int>(cp437Text.size());
  PaneScreen screen =
      WaitUntil([&](const PaneScreen& s) { return s.Text(row, column, length) == glyphs; }, timeoutMs);
  // WaitUntil does not say whether it timed out, so the condition is tested again on the screen it
  // returned.
  return screen.Text(row, column, length) == glyphs;
}

bool TmuxSession::WaitForAnywhere(const std::string& cp437Text, int timeoutMs) const {
  const std::string glyphs = platform::Cp437ToUtf8(cp437Text);
  auto found = [&](const PaneScreen& s) {
    for (size_t row = 1; row <= s.rows.size(); ++row) {
      // Searches row by row, so text that wraps onto the next row is not found.
      if (s.Text(static_cast<int>(row)).find(glyphs) != std::string::npos) return true;
    }
    return false;
  };
  return found(WaitUntil(found, timeoutMs));
}

bool TmuxSession::WaitForGone(const std::string& cp437Text, int timeoutMs) const {
  const std::string glyphs = platform::Cp437ToUtf8(cp437Text);
  // Holds at once if the text has not appeared yet. To test that it vanishes, wait for it to
  // appear first.
  auto gone = [&](const PaneScreen& s) { return s.Dump().find(glyphs) == std::string::npos; };
  return gone(WaitUntil(gone, timeoutMs));
}

bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string ReportingCommand(const std::string& program) {
  // program goes in unquoted so that it can carry arguments. $? is saved at once because the next
  // command overwrites it. stty -g prints the terminal's mode as one string, so a plain comparison
  // shows whether it changed.
  return "before=$(stty -g); " + program +
         "; code=$?; after=$(stty -g); printf '\\033[0m\\nEXIT=%s' \"$code\"; "
         "[ \"$before\" = \"$after\" ] && printf ' TTY-RESTORED'; printf '\\n'; exec sleep 600";
}

}  // namespace kaliven::test
