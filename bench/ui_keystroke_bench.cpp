// One typed character in an entry field: the bytes the terminal receives
// for it and the time it takes, from the key read to the presenter's output.
//
// The screen is the editor's entry window in small (its frame, headers,
// prompts and a few fields at their places). Each iteration types one
// character through the entry screen's get-key hook and then runs
// platform::Presenter::Update over the cell screen, as the program does
// before it waits for the next key; the bytes Update returns are what the
// terminal would get.
//   TypedCharacter/name    the 12-column destination name: letters typed
//                          left to right (Home every 11 characters, untimed)
//   TypedCharacter/path    a 79-character path in its 30-column field, typed
//                          from position 30 on: every character scrolls the
//                          field one column (the worst case of a field)
// Arguments: utf8 (glyphs as UTF-8, or raw code page 437 bytes) and mono
// (the monochrome attributes and their SGR form, as with NO_COLOR).
// Counters: bytes/key (mean bytes of output per typed character) and
// max_bytes; the summary checks the goal of at most 64 bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/key_codes.h"
#include "platform/presenter.h"
#include "platform/screen.h"
#include "ui/entry_screen.h"
#include "ui/field_text.h"
#include "ui/field_yes_no.h"

namespace kaliven::bench {
namespace {

namespace keys = platform::keys;

constexpr int kGoalBytes = 64;

struct Values {
  std::string name = "MENU.BBS";
  std::string path = "C:\\HOME\\BBS\\" + std::string(52, 'D') + "\\DISPLAY\\SCREEN";  // 79 characters
  bool active = true;
};

std::unique_ptr<ui::EntryScreen> MakeScreen(Values& values, bool mono) {
  platform::WindowStyle style;
  style.frame = platform::kSingleFrame;
  style.textAttr = mono ? 0x0F : 0x1F;
  style.frameAttr = mono ? 0x07 : 0x1F;
  style.headerAttr = mono ? 0x70 : 0x2F;
  style.shadowAttr = mono ? 0x08 : 0x01;
  const ui::EntryColours colours = mono ? ui::EntryColours{0x07, 0x0F, 0x70, 0x07} : ui::EntryColours{0x1E, 0x3F, 0x70, 0x17};
  auto screen = std::make_unique<ui::EntryScreen>(
      platform::ScreenArea{6, 5, 20, 76}, style, colours,
      std::vector<platform::WindowHeader>{
          {" SCREEN SET ROTATION DEFINITION ", platform::HeaderPlace::kTopCentre},
          {" <ESC> EXIT ", platform::HeaderPlace::kBottomLeft, static_cast<uint8_t>(mono ? 0x70 : 0x4F)},
          {" <F10> ADD ", platform::HeaderPlace::kBottomRight, static_cast<uint8_t>(mono ? 0x70 : 0x3F)}});
  const ui::FieldOptions options{.errorTone = true, .numLock = true};
  screen->AddField({"Destination Screen Name :", {2, 3}, {2, 29}, 1, options},
                   std::make_unique<ui::TextField>(
                       12, 12, [&values] { return values.name; },
                       [&values](const std::string& v) { values.name = v; }));
  screen->AddField({"Destination Path  :", {3, 3}, {3, 23}, 3, options},
                   std::make_unique<ui::TextField>(
                       31, 30, [&values] { return values.path; },
                       [&values](const std::string& v) { values.path = v; }));
  screen->AddField({"Active           :", {5, 49}, {5, 68}, 5, options},
                   std::make_unique<ui::YesNoField>([&values] { return values.active; },
                                                    [&values](bool v) { values.active = v; }));
  return screen;
}

// The most bytes one typed character took, per field and mode, for the summary.
std::map<std::string, size_t>& WorstBytes() {
  static std::map<std::string, size_t> worst;
  return worst;
}

void PrintSummary() {
  if (WorstBytes().empty()) return;
  size_t worst = 0;
  for (const auto& [name, bytes] : WorstBytes()) worst = std::max(worst, bytes);
  std::printf("\nSummary: at most %zu bytes for one typed character (goal %d: %s)\n", worst, kGoalBytes,
              worst <= static_cast<size_t>(kGoalBytes) ? "ok" : "MISSED");
}

// field 0: the name (11 characters a round, then Home); field 1: the path
// (Home and 30 Rights, then 48 characters, each scrolling the field).
void TypedCharacter(benchmark::State& state, int field) {
  const bool utf8 = state.range(0) != 0;
  const bool mono = state.range(1) != 0;
  platform::SetHeadlessForTesting(true);
  platform::ResetScreenForTesting();
  Values values;
  std::unique_ptr<ui::EntryScreen> screen = MakeScreen(values, mono);
  if (screen->Build() != 0) {
    state.SkipWithError("the entry screen does not build");
    return;
  }
  screen->SetNextField(field);
  platform::Presenter presenter({.utf8 = utf8, .monochrome = mono});

  const int typedPerRound = field == 0 ? 11 : 48;
  std::deque<uint16_t> resetKeys;
  auto queueReset = [&] {
    resetKeys.push_back(keys::kHome);
    if (field == 1) resetKeys.insert(resetKeys.end(), 30, keys::kRight);
  };
  queueReset();  // the first round starts where every round does

  bool started = false;
  bool paused = false;
  bool lastWasTyped = false;
  int typedThisRound = 0;
  uint8_t letter = 0;
  uint64_t bytes = 0;
  uint64_t typed = 0;
  size_t maxBytes = 0;
  screen->commands().SetGetKeyHook([&]() -> std::optional<uint16_t> {
    // What the key just handled sends to the terminal.
    const std::string out = presenter.Update(platform::Screen());
    if (lastWasTyped) {
      bytes += out.size();
      maxBytes = std::max(maxBytes, out.size());
      ++typed;
      benchmark::DoNotOptimize(out.data());
    }
    lastWasTyped = false;
    if (!resetKeys.empty()) {
      const uint16_t key = resetKeys.front();
      resetKeys.pop_front();
      return key;
    }
    if (paused) {
      state.ResumeTiming();
      paused = false;
    }
    if (started && typedThisRound == typedPerRound) {
      state.PauseTiming();
      paused = true;
      typedThisRound = 0;
      queueReset();
      const uint16_t key = resetKeys.front();
      resetKeys.pop_front();
      return key;
    }
    started = true;
    if (!state.KeepRunning()) return keys::kEsc;
    ++typedThisRound;
    lastWasTyped = true;
    letter = static_cast<uint8_t>((letter + 1) % 26);
    return keys::KeyForCharacter(static_cast<uint8_t>('A' + letter));
  });
  // The first picture is drawn whole; only what follows counts.
  screen->Redraw();
  presenter.Update(platform::Screen());
  screen->Process();
  screen.reset();
  platform::ResetScreenForTesting();

  if (typed > 0) {
    state.counters["bytes/key"] = static_cast<double>(bytes) / static_cast<double>(typed);
    state.counters["max_bytes"] = static_cast<double>(maxBytes);
    size_t& worst = WorstBytes()[std::to_string(field) + "/" + std::to_string(utf8) + "/" + std::to_string(mono)];
    worst = std::max(worst, maxBytes);
  }
}

}  // namespace
}  // namespace kaliven::bench

int main(int argc, char** argv) {
  using namespace kaliven::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("TypedCharacter/name", [](benchmark::State& state) { TypedCharacter(state, 0); })
      ->ArgsProduct({{1, 0}, {0, 1}})
      ->ArgNames({"utf8", "mono"});
  benchmark::RegisterBenchmark("TypedCharacter/path", [](benchmark::State& state) { TypedCharacter(state, 1); })
      ->ArgsProduct({{1, 0}, {0, 1}})
      ->ArgNames({"utf8", "mono"});
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
