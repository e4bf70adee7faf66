// Kept apart: <term.h> defines a macro for every capability name.
#include "platform/terminfo_keys.h"

#include <unistd.h>

#include <cstdint>
#include <string>

#include <curses.h>
#include <term.h>

#include "platform/key_codes.h"
#include "platform/key_decoder.h"

namespace kaliven::platform {

void LearnTerminfoKeys() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return;
  struct Capability {
    const char* name;
    uint16_t key;
  };
  static const Capability capabilities[] = {
      {"kf1", keys::kF1},     {"kf2", keys::kF2},     {"kf3", keys::kF3},     {"kf4", keys::kF4},
      {"kf5", keys::kF5},     {"kf6", keys::kF6},     {"kf7", keys::kF7},     {"kf8", keys::kF8},
      {"kf9", keys::kF9},     {"kf10", keys::kF10},   {"kpp", keys::kPgUp},   {"knp", keys::kPgDn},
      {"kcuu1", keys::kUp},   {"kcud1", keys::kDown}, {"kcub1", keys::kLeft}, {"kcuf1", keys::kRight},
      {"khome", keys::kHome}, {"kend", keys::kEnd},   {"kich1", keys::kIns},  {"kdch1", keys::kDel},
      {"kcbt", keys::kShiftTab},
  };
  for (const Capability& capability : capabilities) {
    char* value = tigetstr(const_cast<char*>(capability.name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') continue;
    AddKeySequence(value, capability.key);
  }
}

}  // namespace kaliven::platform
