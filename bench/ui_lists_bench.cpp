// The directory list and the directory tree on large folders: opening a
// folder of 5,000 screens, entering it from its parent, and opening the
// tree of a drive of 6,110 folders on a folder four levels down (the tree
// reads only the folders on the way).
//
// Headless: the lists draw into the cell screen, nothing reaches a
// terminal; keys come from a script through the get-key hook.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <filesystem>

#include "bench/bench_support.h"
#include "platform/drives.h"
#include "platform/key_codes.h"
#include "platform/screen.h"
#include "ui/directory_list.h"
#include "ui/directory_tree.h"

namespace kaliven::bench {
namespace {

namespace keys = platform::keys;

// Drive S: with SCREENS\ holding 5,000 files F0000.ANS .. F4999.ANS, and
// drive T: with A0..A9\B0..B9\C0..C9\D0..D4.
struct Drives {
  Drives() {
    std::filesystem::create_directories(screens.path() + "/SCREENS");
    for (int i = 0; i < 5000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/SCREENS/F%04d.ANS", i);
      if (std::FILE* file = std::fopen((screens.path() + name).c_str(), "w")) std::fclose(file);
    }
    for (int a = 0; a < 10; ++a) {
      for (int b = 0; b < 10; ++b) {
        for (int c = 0; c < 10; ++c) {
          for (int d = 0; d < 5; ++d) {
            std::filesystem::create_directories(tree.path() + "/A" + std::to_string(a) + "/B" + std::to_string(b) +
                                                "/C" + std::to_string(c) + "/D" + std::to_string(d));
          }
        }
      }
    }
    platform::DriveTable table;
    table.Map('S', screens.path());
    table.Map('T', tree.path());
    platform::SetDriveTable(table);
    platform::SetHeadlessForTesting(true);
    platform::SetPlainOutputForTesting([](std::string_view) {});
  }
  TempFolder screens{"kaliven-bench-screens"};
  TempFolder tree{"kaliven-bench-tree"};
};

Drives& TheDrives() {
  static Drives drives;
  return drives;
}

ui::DirectoryListOptions ListOptions(std::string mask) {
  ui::DirectoryListOptions options;
  options.mask = std::move(mask);
  options.interior = {6, 25, 19, 55};
  options.headerPathLength = 23;
  return options;
}

// Opening the list on the folder of 5,000 files and closing it.
void BM_DirectoryListOpen5000(benchmark::State& state) {
  TheDrives();
  for (auto _ : state) {
    ui::DirectoryList list(ListOptions("S:\\SCREENS\\*.*"));
    if (list.Open() != 0 || list.EntryCount() != 5001) state.SkipWithError("list did not open");
    list.Close();
  }
}
BENCHMARK(BM_DirectoryListOpen5000)->Unit(benchmark::kMillisecond);

// Enter on SCREENS from the drive's root, then End: what the sysop waits for.
void BM_DirectoryListEnter5000(benchmark::State& state) {
  TheDrives();
  for (auto _ : state) {
    ui::DirectoryList list(ListOptions("S:\\*.*"));
    std::deque<uint16_t> script = {keys::kEnter, keys::kEnd, keys::kF10};
    list.commands().Bind(keys::kF10, 250);
    list.commands().SetGetKeyHook([&]() -> std::optional<uint16_t> {
      if (script.empty()) return std::nullopt;
      const uint16_t key = script.front();
      script.pop_front();
      return key;
    });
    list.Open();
    list.Process();
    if (list.HighlightedName() != "F4999.ANS") state.SkipWithError("not at the end");
    list.Close();
  }
}
BENCHMARK(BM_DirectoryListEnter5000)->Unit(benchmark::kMillisecond);

// The tree of 6,110 folders opened on T:\A3\B7\C2\D4.
void BM_DirectoryTreeOpenFourDeep(benchmark::State& state) {
  TheDrives();
  for (auto _ : state) {
    ui::DirectoryTreeOptions options;
    options.drive = 'T';
    options.highlight = "T:\\A3\\B7\\C2\\D4";
    options.interior = {6, 25, 19, 49};
    ui::DirectoryTree tree(options);
    if (tree.Open() != 0 || tree.HighlightedPath() != options.highlight) state.SkipWithError("tree did not open");
    tree.Close();
  }
}
BENCHMARK(BM_DirectoryTreeOpenFourDeep)->Unit(benchmark::kMillisecond);

// The host's drive C: ("/") opened on /usr/share: the folders of the real
// system, the largest folder on the way included.
void BM_DirectoryTreeOpenHostUsrShare(benchmark::State& state) {
  TheDrives();
  for (auto _ : state) {
    ui::DirectoryTreeOptions options;
    options.drive = 'C';
    options.highlight = "C:\\USR\\SHARE";
    options.interior = {6, 25, 19, 49};
    ui::DirectoryTree tree(options);
    if (tree.Open() != 0) state.SkipWithError("tree did not open");
    tree.Close();
  }
}
BENCHMARK(BM_DirectoryTreeOpenHostUsrShare)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaliven::bench

BENCHMARK_MAIN();
