// The editor morvdata in a real terminal (tmux, 80 by 25) on a site built
// by the suite's own code, for end-to-end tests.
//
// The site maps drive D: to its folder (a DRIVE line), so paths fit the
// entry fields: D:\DISPLAY, D:\SCREENS. The editor runs as node 9 on a fake
// clock that starts on Wednesday 7 January 2026 at noon and sleeps a tenth
// of each wait, so two-second notices pass in a fifth of a second; the
// inactivity blanker waits a day unless a test asks for less.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine_site.h"
#include "tests/support/tmux_session.h"

namespace kaliven::test {

constexpr int kEditorNode = 9;

inline std::string SiteConfig(const std::string& siteFolder) {
  return "LOG ON\r\nPASSES 3\r\nDRIVE D: " + siteFolder + "\r\n";
}

class EditorSession {
 public:
  explicit EditorSession(const std::string& siteFolder, std::map<std::string, std::string> extraEnv = {},
                         const std::string& program = ProgramPath("morvdata")) {
    std::map<std::string, std::string> env = {{"MORVNODE", std::to_string(kEditorNode)},
                                              {"KALIVEN_TEST_FAKE_CLOCK", "2026-01-07 12:00:00"},
                                              {"KALIVEN_TEST_CLOCK_SHARE", "10"},
                                              {"KALIVEN_TEST_INACTIVITY_SECONDS", "86400"},
                                              {"TERM", "screen"},
                                              {"LANG", "C.UTF-8"}};
    for (auto& [name, value] : extraEnv) env[name] = value;
    TmuxOptions options;
    options.workingDirectory = siteFolder;
    options.env = env;
    tmux_ = std::make_unique<TmuxSession>(ReportingCommand("unset WCNODEID; " + program), options);
  }

  TmuxSession& tmux() { return *tmux_; }
  PaneScreen Screen() const { return tmux_->Capture(); }

  // Waits for the entry screen's title.
  bool Ready() const { return tmux_->WaitForText(5, 25, " SCREEN SET ROTATION DEFINITION "); }
  bool Shows(int row, int column, const std::string& cp437Text) const {
    return tmux_->WaitForText(row, column, cp437Text);
  }
  bool ShowsAnywhere(const std::string& cp437Text) const { return tmux_->WaitForAnywhere(cp437Text); }
  bool Gone(const std::string& cp437Text) const { return tmux_->WaitForGone(cp437Text); }
  // Dismisses a notice that waits for a key, and waits until it is gone.
  bool Dismiss(const std::string& title) {
    tmux_->Keys({"Space"});
    return Gone(title);
  }
  // The text of a field as the entry window shows it: (row, column) of the
  // window's interior, which starts at screen row 6, column 5.
  std::string Field(int row, int column, int width) const { return Screen().Text(row + 5, column + 4, width); }

  // True when the cursor stands at row (and column, unless 0) within the time.
  bool CursorAt(int row, int column = 0) const {
    auto there = [&](const PaneScreen& s) { return s.cursorRow == row && (column == 0 || s.cursorColumn == column); };
    return there(tmux_->WaitUntil(there));
  }

  void Keys(const std::vector<std::string>& keys) { tmux_->Keys(keys); }
  void Type(const std::string& text) { tmux_->Type(text); }

  // Waits for the program's end; its exit code, or -1. restored tells
  // whether the terminal's mode came back as it was.
  int ExitCode(bool* restored = nullptr) const {
    PaneScreen screen = tmux_->WaitUntil([](const PaneScreen& s) { return s.Dump().find("EXIT=") != std::string::npos; });
    const std::string dump = screen.Dump();
    const size_t at = dump.find("EXIT=");
    if (at == std::string::npos) return -1;
    if (restored != nullptr) *restored = dump.find("TTY-RESTORED", at) != std::string::npos;
    return std::atoi(dump.c_str() + at + 5);
  }

 private:
  std::unique_ptr<TmuxSession> tmux_;
};

// A site for the editor: the engine's site with the D: drive line.
class EditorSite : public EngineSite {
 public:
  EditorSite() { WriteConfig(SiteConfig(path())); }
};

}  // namespace kaliven::test

namespace kaliven::test {

// The record number key 1 (set number) or key 2 (destination name) finds
// in the site's database, read as node 1; 0 when not found.
inline int32_t FindSetByKey(const std::string& siteFolder, uint16_t keyNumber, const std::string& key) {
  const std::string base = DosPathOf(siteFolder) + "\\KALIVEN";
  NodeId = 1;
  StoreInit(2, 0x40000000, 0);
  Fileblock* database = nullptr;
  OpenFileblock(database, base, false, false, true, true);
  int32_t found = 0;
  if (StoreOk) {
    int32_t recordNumber = 0;
    FindKey(database, keyNumber, recordNumber, key);
    if (StoreOk) found = recordNumber;
    CloseFileblock(database);
  }
  StoreExit();
  return found;
}

// The live sets of the site's database (freed slots left out).
inline std::vector<RotationSet> LiveSets(EngineSite& site) {
  std::vector<RotationSet> live;
  for (const RotationSet& record : site.ReadDatabase()) {
    if (record.DeletionMarker == 0) live.push_back(record);
  }
  return live;
}

}  // namespace kaliven::test
