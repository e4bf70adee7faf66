/*
 * Looks keys up in a short vector of bindings and reads them through optional hooks that stand in
 * for the platform keyboard. NextCommand takes a key from GetKey and hands it to CommandForKey, so
 * hooks and bindings together decide what a component sees. The two are independent state: copying
 * hooks leaves the bindings alone.
 */
#include "ui/command_processor.h"

#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace kaliven::ui {

namespace keys = platform::keys;

std::vector<KeyBinding> BasicBindings() {
  return {
      {keys::kEsc, kCmdQuit},        {keys::kF1, kCmdHelp},         {keys::kEnter, kCmdEnter},
      {keys::kUp, kCmdUp},           {keys::kDown, kCmdDown},       {keys::kLeft, kCmdLeft},
      {keys::kRight, kCmdRight},     {keys::kHome, kCmdHome},       {keys::kEnd, kCmdEnd},
      {keys::kPgUp, kCmdPageUp},     {keys::kPgDn, kCmdPageDown},
  };
}

CommandProcessor::CommandProcessor(std::vector<KeyBinding> defaults) : bindings_(std::move(defaults)) {}

void CommandProcessor::Bind(uint16_t key, int command) {
  // Replaces in place, because CommandForKey stops at the first match: a second entry for the key
  // would not be reached.
  for (KeyBinding& binding : bindings_) {
    if (binding.key == key) {
      binding.command = command;
      return;
    }
  }
  bindings_.push_back({key, command});
}

void CommandProcessor::Unbind(uint16_t key) {
  std::erase_if(bindings_, [key](const KeyBinding& binding) { return binding.key == key; });
}

int CommandProcessor::CommandForKey(uint16_t key) const {
  for (const KeyBinding& binding : bindings_) {
    if (binding.key == key) return binding.command;
  }
  // Only unbound keys get here, so a bound printable key gives its command. 1E61h has the low byte
  // 61h and reads as a character; 0E7Fh has 7Fh and reads as kCmdNone.
  const uint8_t character = static_cast<uint8_t>(key & 0xFF);
  if (character >= 0x20 && character != 0x7F) return kCmdCharacter;
  return kCmdNone;
}

// An unset hook in other clears the one here, which returns that call to its default.
void CommandProcessor::CopyHooksFrom(const CommandProcessor& other) {
  getKey_ = other.getKey_;
  keyPressed_ = other.keyPressed_;
  help_ = other.help_;
}

std::optional<uint16_t> CommandProcessor::GetKey() {
  if (getKey_) {
    // As every key wait does, whatever the program's hook waits with: the
    // terminal shows what the program waits on.
    platform::Present();
    return getKey_();
  }
  return platform::ReadKey(platform::kNoTimeout);
}

KeyCommand CommandProcessor::NextCommand() {
  std::optional<uint16_t> key = GetKey();
  // No key will ever come: leave the component as Esc would.
  if (!key) return {kCmdQuit, keys::kEsc};
  return {CommandForKey(*key), *key};
}

bool CommandProcessor::KeyPressed() {
  if (keyPressed_) return keyPressed_();
  return platform::KeyPressed();
}

void CommandProcessor::Help(int topic) {
  if (help_) help_(topic);
}

}  // namespace kaliven::ui
