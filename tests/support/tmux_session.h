// A program in a real terminal: a tmux session of its own (private server
// socket), 80 by 25 unless asked otherwise, keys sent by name, and the
// pane's screen read back as rows of glyphs with their PC attributes.
//
// Used by the end-to-end tests of the full-screen editor. The command runs
// under sh in the given folder with the given environment; the session is
// killed (with its server) when the object goes.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kaliven::test {

// One cell of the pane: its glyph (UTF-8) and the PC attribute the SGR state
// stands for (foreground 0..15 in PC order, background 0..7, blink bit).
struct PaneCell {
  std::string glyph = " ";
  int attr = 0x07;
};

struct PaneScreen {
  std::vector<std::vector<PaneCell>> rows;  // rows[0] is row 1
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = true;

  // Glyphs of row (1-based) from column, length cells, as UTF-8.
  std::string Text(int row, int column = 1, int length = 80) const;
  const PaneCell& At(int row, int column) const;  // 1-based
  // The whole screen as lines, for failure messages.
  std::string Dump() const;
};

struct TmuxOptions {
  std::string workingDirectory;
  std::map<std::string, std::string> env;
  int rows = 25;
  int columns = 80;
};

class TmuxSession {
 public:
  // Starts `command` (a shell command line) in a new detached session.
  TmuxSession(const std::string& command, const TmuxOptions& options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux name ("F10", "M-d", "Escape", "Tab", "BTab", "C-PPage", "Up").
  void Keys(const std::vector<std::string>& keys);
  // Many keys in one go, as a burst of input (no Escape among them: a lone
  // Esc is told apart by the pause after it).
  void KeysAtOnce(const std::vector<std::string>& keys);
  // Literal text, typed character by character.
  void Type(const std::string& text);
  void Resize(int rows, int columns);
  // From now on the bytes the program sends to the pane are also written,
  // raw, to hostFile.
  void PipeOutputTo(const std::string& hostFile);

  PaneScreen Capture() const;
  // Polls the pane until done(screen) holds or timeoutMs passes; returns the
  // last screen read (check done again, or use WaitForText).
  PaneScreen WaitUntil(const std::function<bool(const PaneScreen&)>& done, int timeoutMs = 15000) const;
  // True when text (code page 437 bytes, compared as glyphs) appears at
  // row, column within the time.
  bool WaitForText(int row, int column, const std::string& cp437Text, int timeoutMs = 15000) const;
  // True when text appears anywhere on the screen within the time.
  bool WaitForAnywhere(const std::string& cp437Text, int timeoutMs = 15000) const;
  // True when text is nowhere on the screen (any more) within the time.
  bool WaitForGone(const std::string& cp437Text, int timeoutMs = 15000) const;

  // tmux's pane variables (#{alternate_on}, #{cursor_flag}, ...).
  std::string PaneFormat(const std::string& format) const;

 private:
  std::string Tmux(const std::vector<std::string>& arguments) const;
  std::string socket_;
};

// True when tmux can be run here.
bool TmuxAvailable();

// The shell command that runs program with arguments and then reports how it
// ended on the pane: "EXIT=<code>" and, when the terminal's mode is the same
// as before the program ran, "TTY-RESTORED". The pane stays open afterwards.
std::string ReportingCommand(const std::string& program);

}  // namespace kaliven::test
