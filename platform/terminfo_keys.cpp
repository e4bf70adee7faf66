// Kept apart: <term.h> defines a macro for every capability name.
#include "platform/terminfo_keys.h"

#include <unistd.h>

#include <cstdlib>
#include <map>

#include <curses.h>
#include <term.h>

#include "platform/key_codes.h"
#include "platform/key_decoder.h"

namespace kaliven::platform {

namespace {

// A string capability of the entry loaded last, or nullptr.
const char* StringCapability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

TerminfoEntry LoadEntry(const std::string& terminalType) {
  TerminfoEntry entry;
  if (terminalType.empty()) return entry;
  int error = 0;
  // setupterm refuses hardcopy and generic entries ("dumb") as well as
  // unknown ones; it reads the entry only, the descriptor is not touched.
  if (setupterm(terminalType.c_str(), STDOUT_FILENO, &error) != OK) return entry;
  entry.fullScreen = StringCapability("cup") != nullptr;
  entry.keypadModes = StringCapability("smkx") != nullptr;
  struct Capability {
    const char* name;
    uint16_t key;
  };
  // kPRV5 and kNXT5 are the extended names ncurses gives Ctrl-PgUp and
  // Ctrl-PgDn; kb2 is the keypad's centre key.
  static const Capability capabilities[] = {
      {"kf1", keys::kF1},       {"kf2", keys::kF2},       {"kf3", keys::kF3},     {"kf4", keys::kF4},
      {"kf5", keys::kF5},       {"kf6", keys::kF6},       {"kf7", keys::kF7},     {"kf8", keys::kF8},
      {"kf9", keys::kF9},       {"kf10", keys::kF10},     {"kf11", keys::kF11},   {"kf12", keys::kF12},
      {"kpp", keys::kPgUp},     {"knp", keys::kPgDn},     {"kPRV5", keys::kCtrlPgUp}, {"kNXT5", keys::kCtrlPgDn},
      {"kcuu1", keys::kUp},     {"kcud1", keys::kDown},   {"kcub1", keys::kLeft}, {"kcuf1", keys::kRight},
      {"khome", keys::kHome},   {"kend", keys::kEnd},     {"kich1", keys::kIns},  {"kdch1", keys::kDel},
      {"kcbt", keys::kShiftTab}, {"kb2", keys::kKeypad5}, {"kent", keys::kKeypadEnter},
  };
  for (const Capability& capability : capabilities) {
    if (const char* value = StringCapability(capability.name)) entry.keys.emplace_back(value, capability.key);
  }
  // The entry is copied out; ncurses' own copy is not needed any more.
  del_curterm(cur_term);
  return entry;
}

}  // namespace

const TerminfoEntry& ReadTerminfoEntry(const std::string& terminalType) {
  static std::map<std::string, TerminfoEntry> entries;
  auto found = entries.find(terminalType);
  if (found == entries.end()) found = entries.emplace(terminalType, LoadEntry(terminalType)).first;
  return found->second;
}

const TerminfoEntry& CurrentTerminfoEntry() {
  const char* term = std::getenv("TERM");
  return ReadTerminfoEntry(term == nullptr ? "" : term);
}

void LearnTerminfoKeys(const TerminfoEntry& entry) {
  for (const auto& [sequence, key] : entry.keys) AddKeySequence(sequence, key);
}

}  // namespace kaliven::platform
