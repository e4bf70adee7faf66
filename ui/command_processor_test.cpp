/*
 * Checks the key-to-command mapping with literal key words, and the reading side with lambdas in
 * place of the keyboard, so that no real key is awaited. The second test shares a queue, a poll
 * counter and a help topic with its hooks by reference. The order of its calls matters, since
 * NextCommand takes keys off the queue.
 */
#include "ui/command_processor.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/key_codes.h"

namespace kaliven::ui {
namespace {

namespace keys = platform::keys;

TEST(CommandProcessorTest, MapsKeysByBindingsCharactersAndNothing) {
  CommandProcessor processor(BasicBindings());
  processor.Bind(keys::kF10, 206);
  processor.Bind(keys::kCtrlPgUp, 209);
  struct Case {
    uint16_t key;
    int command;
  } cases[] = {
      {keys::kEsc, kCmdQuit},    {keys::kF1, kCmdHelp},      {keys::kF10, 206},
      {keys::kCtrlPgUp, 209},    {0x1E61 /* a */, kCmdCharacter}, {0x0241 /* A */, kCmdCharacter},
      {0x00E1 /* ß */, kCmdCharacter}, {keys::kF3, kCmdNone},  {0x1E01 /* Ctrl-A */, kCmdNone},
      {0x0E7F, kCmdNone},
  };
  for (const Case& c : cases) EXPECT_EQ(processor.CommandForKey(c.key), c.command) << std::hex << c.key;
  EXPECT_TRUE(IsProgramCommand(processor.CommandForKey(keys::kF10)));

  // A program binding replaces the component's own meaning of the key.
  processor.Bind(keys::kEsc, 250);
  // The lookup takes the first match, so an entry added behind the default would still give
  // kCmdQuit here.
  EXPECT_EQ(processor.CommandForKey(keys::kEsc), 250);
  // The default does not come back: Bind overwrote it.
  processor.Unbind(keys::kEsc);
  EXPECT_EQ(processor.CommandForKey(keys::kEsc), kCmdNone);
}

TEST(CommandProcessorTest, ReadsThroughTheHooksAndEndedInputQuits) {
  CommandProcessor processor(BasicBindings());
  std::deque<uint16_t> typed = {0x1E61, keys::kEnter};
  int polls = 0;
  processor.SetGetKeyHook([&]() -> std::optional<uint16_t> {
    if (typed.empty()) return std::nullopt;
    uint16_t key = typed.front();
    typed.pop_front();
    return key;
  });
  processor.SetKeyPressedHook([&] {
    ++polls;
    return !typed.empty();
  });
  int helpTopic = 0;
  processor.SetHelpHook([&](int topic) { helpTopic = topic; });

  EXPECT_TRUE(processor.KeyPressed());
  KeyCommand first = processor.NextCommand();
  EXPECT_EQ(first.command, kCmdCharacter);
  EXPECT_EQ(first.Character(), 'a');
  EXPECT_EQ(processor.NextCommand().command, kCmdEnter);
  EXPECT_FALSE(processor.KeyPressed());
  // One poll for each KeyPressed call; NextCommand reads without testing first.
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(processor.NextCommand().command, kCmdQuit) << "no more input reads as Esc";

  // Starts without bindings or hooks. The copied help hook still refers to helpTopic, so Help on
  // list sets the same variable.
  CommandProcessor list;
  list.CopyHooksFrom(processor);
  ASSERT_TRUE(list.HasHelp());
  list.Help(15);
  EXPECT_EQ(helpTopic, 15);
}

}  // namespace
}  // namespace kaliven::ui
