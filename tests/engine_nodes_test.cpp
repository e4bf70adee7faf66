// Many nodes at once on one database, and a node killed while it writes a
// sequential marker back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <chrono>
#include <thread>

#include "platform/child_process_testing.h"
#include "store/check.h"
#include "tests/engine_site.h"

namespace kaliven::test {
namespace {

using ::testing::IsEmpty;

constexpr int kScreensPerSet = 5;

// Sequential and random sets, two of them sharing each destination.
std::vector<SetDefinition> MixedSets(EngineSite& site) {
  std::vector<std::string> screens;
  for (int i = 1; i <= kScreensPerSet; ++i) {
    screens.push_back("S" + std::to_string(i) + ".ANS");
    site.WriteScreen(screens.back(), "screen " + std::to_string(i) + "\r\n");
  }
  std::vector<SetDefinition> sets;
  for (int n = 1; n <= 8; ++n) {
    sets.push_back(site.Set(n, "DEST" + std::to_string((n + 1) / 2) + ".ANS", screens));
    sets.back().rotationType = n % 2 == 1 ? kSequentialRotation : kRandomRotation;
    sets.back().priority = static_cast<int16_t>(n % 2 == 1 ? 5 : 1);  // the sequential set wins
  }
  return sets;
}

std::string DatabaseName(const EngineSite& site) { return DosPathOf(site.path()) + "\\KALIVEN"; }

TEST(EngineNodes, TwentyNodesShareOneDatabase) {
  EngineSite site;
  site.WriteConfig("LOG ON\r\nPASSES 100\r\n");
  ASSERT_TRUE(site.WriteDatabase(MixedSets(site)));

  constexpr int kNodes = 20;
  std::vector<std::unique_ptr<SpawnedProcess>> started;
  for (int node = 1; node <= kNodes; ++node) started.push_back(site.Start(node, {{"KALIVEN_TEST_CLOCK_SHARE", "10"}}));
  // Collect the output of all of them as it comes, so that no pipe fills up.
  for (bool running = true; running;) {
    running = false;
    for (auto& process : started) {
      process->Drain();
      running = running || !process->OutputEnded();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::vector<ProcessResult> runs;
  for (auto& process : started) runs.push_back(process->Wait());

  std::set<int> storedByRuns;  // every marker value some run reported storing
  for (int node = 1; node <= kNodes; ++node) {
    const ProcessResult& run = runs[node - 1];
    EXPECT_EQ(run.exitCode, 0) << "node " << node << "\n" << run.output;
    for (int value = 1; value <= kScreensPerSet; ++value) {
      if (run.output.find(" SET TO " + std::to_string(value)) != std::string::npos) storedByRuns.insert(value);
    }
    EXPECT_NE(site.Log(node).find("# ENDING KALIVEN!"), std::string::npos) << node;
  }
  EXPECT_THAT(CheckFileblock(DatabaseName(site)), IsEmpty());
  std::vector<RotationSet> stored = site.ReadDatabase();
  ASSERT_EQ(stored.size(), 8u);
  for (size_t r = 0; r < stored.size(); r += 2) {  // the sequential sets
    EXPECT_TRUE(storedByRuns.count(stored[r].CurrentScreen)) << "set " << r + 1 << " holds " << stored[r].CurrentScreen;
  }
  for (int d = 1; d <= 4; ++d) {
    std::string shown = ReadFile(site.Display() + "/DEST" + std::to_string(d) + ".ANS");
    EXPECT_THAT(shown, ::testing::MatchesRegex("screen [1-5]\r\n")) << d;  // whole screens only
  }
  for (const std::string& name : site.FilesHere()) {  // no node left its temporary file
    EXPECT_TRUE(name.rfind("KALIVEN.", 0) == 0 || name.rfind("MORVLOG.", 0) == 0) << name;
  }
}

TEST(EngineNodes, NodeKilledWhileWritingAMarkerIsRepairedByTheNextRun) {
  // Kill points at every file write of the write-back (the journal, the
  // record, the headers), until the write-back has no more writes.
  int kills = 0;
  for (int writeNumber = 1; writeNumber <= 16; ++writeNumber) {
    EngineSite site;
    std::vector<SetDefinition> sets = MixedSets(site);
    for (SetDefinition& set : sets) set.currentScreen = 2;
    ASSERT_TRUE(site.WriteDatabase(sets));

    ProcessResult killed = site.Run(1, {{"KALIVEN_TEST_CRASH_IN_MARKER_WRITE", std::to_string(writeNumber)}});
    if (killed.exitCode == 0) break;  // the write-back had fewer writes than that
    EXPECT_EQ(killed.exitCode, 128 + 9) << killed.output;
    ++kills;

    ProcessResult next = site.Run(2);
    EXPECT_EQ(next.exitCode, 0) << "kill at write " << writeNumber << "\n" << next.output;
    EXPECT_THAT(CheckFileblock(DatabaseName(site)), IsEmpty()) << writeNumber;
    std::vector<RotationSet> stored = site.ReadDatabase();
    ASSERT_EQ(stored.size(), 8u);
    // The first set's marker is the old one or a value a run stored, and the
    // set is still found by its keys (the next run advanced it again).
    EXPECT_TRUE(stored[0].CurrentScreen == 3 || stored[0].CurrentScreen == 4) << stored[0].CurrentScreen;
    for (size_t r = 0; r < stored.size(); ++r) EXPECT_EQ(stored[r].SetNumber, static_cast<int32_t>(r + 1));
  }
  EXPECT_GE(kills, 1);
}

// Node numbers are often drawn at random from 1..5: two processes of one
// number share one station slot and would never hear of each other's
// changes. The store lets only one of them have the database open; the
// others retry until it is gone, so nothing is lost.
TEST(EngineNodes, ProcessesOfOneNodeNumberTakeTurns) {
  EngineSite site;
  site.WriteConfig("LOG ON\r\nPASSES 0\r\n");
  std::vector<SetDefinition> sets = MixedSets(site);
  ASSERT_TRUE(site.WriteDatabase(sets));
  const int before = site.ReadDatabase()[0].CurrentScreen;
  const std::string base = DatabaseName(site);
  constexpr int kAdded = 15;
  // A changing process of node 3 (as the editor would be), adding sets
  // while two engines of node 3 start.
  platform::testing::ChildProcess changer([&](platform::testing::ChildProcess::Channel& channel) {
    NodeId = 3;
    StoreInit(2, 0x40000000, 0);
    Fileblock* database = nullptr;
    OpenFileblock(database, base, false, false, true, true);
    if (!StoreOk) return 1;
    channel.Send('O');
    for (int i = 0; i < kAdded; ++i) {
      RotationSet record = RecordOf(site.Set(20 + i, "ADDED" + std::to_string(i) + ".ANS", {"S1.ANS"}));
      LockFileblock(database);
      int32_t recordNumber = 0;
      AddRecord(database, recordNumber, &record);
      AddKey(database, SetKey, recordNumber, BuildSetKey(record, SetKey));
      AddKey(database, NameKey, recordNumber, BuildSetKey(record, NameKey));
      UnlockFileblock(database);
      if (!StoreOk) return 2;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CloseFileblock(database);
    return StoreOk ? 0 : 3;
  });
  ASSERT_EQ(changer.Receive(), 'O');
  // Waits in real time: the retries must outlast the changer.
  auto first = site.Start(3, {{"KALIVEN_TEST_CLOCK_SHARE", "100"}});
  auto second = site.Start(3, {{"KALIVEN_TEST_CLOCK_SHARE", "100"}});
  const ProcessResult runs[] = {first->Wait(60), second->Wait(60)};
  EXPECT_EQ(changer.Wait(), 0);
  for (const ProcessResult& run : runs) EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_THAT(CheckFileblock(base), IsEmpty());
  std::vector<RotationSet> stored = site.ReadDatabase();
  ASSERT_EQ(stored.size(), sets.size() + kAdded);
  // Each engine advanced the first set's marker once: the second read it
  // after the first had written it.
  EXPECT_EQ(stored[0].CurrentScreen, before + 2);
  for (int i = 0; i < kAdded; ++i) EXPECT_EQ(stored[sets.size() + static_cast<size_t>(i)].SetNumber, 20 + i);
}

}  // namespace
}  // namespace kaliven::test
