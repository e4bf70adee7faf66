// The command processor: keys in, commands out.
//
// Each toolkit component owns one. It holds a binding table from BIOS key
// words (single keys) to command numbers (commands.h), the component's
// defaults first, the program's bindings over them, and the hooks through
// which keys are read:
// - the get-key hook delivers the next key (default: wait for one on the
//   keyboard); the screen is presented before it is called, as before every
//   key wait; no key at all (standard input ended, nothing will ever come)
//   reads as Esc, so that no component can wait forever;
// - the key-pressed hook tells whether a key is waiting (default: the
//   keyboard's test), for components that poll while they work (a preview);
// - the help hook is called for kCmdHelp with the component's help topic.
// The editor's inactivity blanker plugs into the first two; all waiting goes
// through the platform clock, so time-outs are testable on a fake clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/commands.h"

namespace kaliven::ui {

using GetKeyHook = std::function<std::optional<uint16_t>()>;
using KeyPressedHook = std::function<bool()>;
using HelpHook = std::function<void(int topic)>;

struct KeyBinding {
  uint16_t key;
  int command;
};

// A key and what it means.
struct KeyCommand {
  int command = kCmdNone;
  uint16_t key = 0;
  // The character of a kCmdCharacter key (the key word's low byte).
  uint8_t Character() const { return static_cast<uint8_t>(key & 0xFF); }
};

class CommandProcessor {
 public:
  // defaults: the component's own bindings. Keys without a binding whose
  // low byte is a printable character (20h and above, 7Fh excepted) read as
  // kCmdCharacter; other unbound keys as kCmdNone.
  explicit CommandProcessor(std::vector<KeyBinding> defaults = {});

  // Binds key to command, replacing the key's earlier meaning.
  void Bind(uint16_t key, int command);
  // Takes away the key's binding (it then reads as a character or kCmdNone).
  void Unbind(uint16_t key);
  int CommandForKey(uint16_t key) const;

  void SetGetKeyHook(GetKeyHook hook) { getKey_ = std::move(hook); }
  void SetKeyPressedHook(KeyPressedHook hook) { keyPressed_ = std::move(hook); }
  void SetHelpHook(HelpHook hook) { help_ = std::move(hook); }
  // The same hooks as another processor (the program installs its hooks on
  // the entry screen's processor and hands them on to lists it opens).
  void CopyHooksFrom(const CommandProcessor& other);

  // Reads the next key through the get-key hook and maps it.
  KeyCommand NextCommand();
  // A key read through the get-key hook, unmapped; nullopt when input ended.
  std::optional<uint16_t> GetKey();
  bool KeyPressed();
  bool HasHelp() const { return static_cast<bool>(help_); }
  void Help(int topic);

 private:
  std::vector<KeyBinding> bindings_;
  GetKeyHook getKey_;
  KeyPressedHook keyPressed_;
  HelpHook help_;
};

// The bindings every component starts from: Esc quits, F1 asks for help,
// Enter, the cursor keys, Home, End, PgUp and PgDn.
std::vector<KeyBinding> BasicBindings();

}  // namespace kaliven::ui
