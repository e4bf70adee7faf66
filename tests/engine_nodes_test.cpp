// Many nodes at once on one database, and a node killed while it writes a
// sequential marker back.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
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

// Collects the output of all of them as it comes, so that no pipe fills up,
// and waits for every one.
std::vector<ProcessResult> WaitForAll(std::vector<std::unique_ptr<SpawnedProcess>>& started) {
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
  return runs;
}

TEST(EngineNodes, TwentyNodesShareOneDatabase) {
  EngineSite site;
  site.WriteConfig("LOG ON\r\nPASSES 100\r\n");
  ASSERT_TRUE(site.WriteDatabase(MixedSets(site)));

  constexpr int kNodes = 20;
  std::vector<std::unique_ptr<SpawnedProcess>> started;
  for (int node = 1; node <= kNodes; ++node) started.push_back(site.Start(node, {{"KALIVEN_TEST_CLOCK_SHARE", "10"}}));
  std::vector<ProcessResult> runs = WaitForAll(started);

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

// ---- A crowd of nodes on a site of a hundred sets --------------------------

bool LongTests() { return std::getenv("KALIVEN_LONG_TESTS") != nullptr; }

constexpr int kCrowdSets = 100;
constexpr int kCrowdScreens = 8;

std::string CrowdDestination(int set) {
  char name[16];
  std::snprintf(name, sizeof name, "D%03d.ANS", set);
  return name;
}

// Screens of different lengths and contents, all longer than the old one:
// the head of one followed by the tail of another is none of them.
std::string CrowdScreen(int k) {
  std::string screen;
  for (int line = 0; line < 10 + 25 * k; ++line) {
    screen += "screen " + std::to_string(k) + " line " + std::to_string(line) + "\r\n";
  }
  return screen;
}

constexpr const char* kOldScreen = "old screen\r\n";

// A hundred sets, each with its own destination and all eight screens; every
// second set sequential, its marker at 0 (so any write-back stores 1 or more).
void MakeCrowdSite(EngineSite& site) {
  site.WriteConfig("LOG ON\r\nPASSES 0\r\n");
  std::vector<std::string> screens;
  for (int k = 1; k <= kCrowdScreens; ++k) {
    screens.push_back("S" + std::to_string(k) + ".ANS");
    site.WriteScreen(screens.back(), CrowdScreen(k));
  }
  std::vector<SetDefinition> sets;
  for (int n = 1; n <= kCrowdSets; ++n) {
    WriteFile(site.Display() + "/" + CrowdDestination(n), kOldScreen);
    sets.push_back(site.Set(n, CrowdDestination(n), screens));
    sets.back().rotationType = n % 2 == 0 ? kSequentialRotation : kRandomRotation;
  }
  ASSERT_TRUE(site.WriteDatabase(sets));
}

// Opens the destinations one after another, as the BBS of a node shows them,
// until told to stop; counts what it read and keeps what was no whole screen.
class ScreenWatcher {
 public:
  explicit ScreenWatcher(const EngineSite& site) {
    valid_.insert(kOldScreen);
    for (int k = 1; k <= kCrowdScreens; ++k) valid_.insert(CrowdScreen(k));
    for (int n = 1; n <= kCrowdSets; ++n) paths_.push_back(site.Display() + "/" + CrowdDestination(n));
    thread_ = std::thread([this] { Watch(); });
  }
  ~ScreenWatcher() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long reads() const { return reads_; }
  const std::vector<std::string>& torn() const { return torn_; }

 private:
  void Watch() {
    for (size_t i = 0; !stop_; i = (i + 1) % paths_.size()) {
      int fd = open(paths_[i].c_str(), O_RDONLY | O_CLOEXEC);  // waits while a node rewrites it
      if (fd < 0) continue;
      std::string contents;
      char buffer[4096];
      ssize_t got;
      while ((got = read(fd, buffer, sizeof buffer)) > 0) contents.append(buffer, static_cast<size_t>(got));
      close(fd);
      ++reads_;
      if (!valid_.count(contents) && torn_.size() < 10) {
        torn_.push_back(paths_[i] + ": " + std::to_string(contents.size()) + " bytes");
      }
    }
  }

  std::set<std::string> valid_;
  std::vector<std::string> paths_;
  std::atomic<bool> stop_{false};
  long reads_ = 0;
  std::vector<std::string> torn_;
  std::thread thread_;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// nodes engines at once (nodes 1 to nodes, each its own random seed), lock
// waits in real time, while a watcher reads the destinations.
void RunCrowd(int nodes) {
  const std::map<std::string, std::string> realWaits = {{"KALIVEN_TEST_CLOCK_SHARE", "100"}};
  // One run alone on a site of its own, for the figure to compare with.
  double single = 0;
  {
    EngineSite alone;
    MakeCrowdSite(alone);
    auto start = std::chrono::steady_clock::now();
    ProcessResult run = alone.Run(1, realWaits);
    single = SecondsSince(start);
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }

  EngineSite site;
  MakeCrowdSite(site);
  ScreenWatcher watcher(site);
  auto start = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<SpawnedProcess>> started;
  for (int node = 1; node <= nodes; ++node) {
    std::map<std::string, std::string> env = realWaits;
    env["KALIVEN_TEST_RANDOM_SEED"] = std::to_string(node);
    started.push_back(site.Start(node, env));
  }
  std::vector<ProcessResult> runs = WaitForAll(started);
  const double wall = SecondsSince(start);
  watcher.Stop();

  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? std::max(1, CPU_COUNT(&allowed)) : 1;
  std::printf("%d nodes at once: %.2f s; one run alone %.3f s, times %d over %d cores %.2f s\n", nodes, wall,
              single, nodes, cores, single * nodes / cores);
  ::testing::Test::RecordProperty("wall_seconds", std::to_string(wall));
  ::testing::Test::RecordProperty("single_run_seconds", std::to_string(single));

  std::map<int, std::set<int>> storedByRuns;  // set number: marker values runs reported storing
  for (int node = 1; node <= nodes; ++node) {
    const ProcessResult& run = runs[static_cast<size_t>(node - 1)];
    EXPECT_EQ(run.exitCode, 0) << "node " << node << "\n" << run.output;
    EXPECT_NE(site.Log(node).find("# ENDING KALIVEN!"), std::string::npos) << node;
    for (size_t at = run.output.find(" SEQUENTIAL MARKER UPDATED - "); at != std::string::npos;
         at = run.output.find(" SEQUENTIAL MARKER UPDATED - ", at + 1)) {
      int set = 0;
      int value = 0;
      if (std::sscanf(run.output.c_str() + at, " SEQUENTIAL MARKER UPDATED - D%d.ANS SET TO %d", &set, &value) == 2) {
        storedByRuns[set].insert(value);
      }
    }
  }
  EXPECT_THAT(watcher.torn(), IsEmpty());
  EXPECT_GT(watcher.reads(), 0);
  EXPECT_THAT(CheckFileblock(DatabaseName(site)), IsEmpty());
  std::vector<RotationSet> stored = site.ReadDatabase();
  ASSERT_EQ(stored.size(), static_cast<size_t>(kCrowdSets));
  for (const RotationSet& set : stored) {
    if (set.RotationType != kSequentialRotation) continue;
    EXPECT_GE(set.CurrentScreen, 1) << "set " << set.SetNumber << " never advanced";
    EXPECT_TRUE(storedByRuns[set.SetNumber].count(set.CurrentScreen))
        << "set " << set.SetNumber << " holds " << set.CurrentScreen << ", which no run stored";
  }
  for (const std::string& name : site.FilesHere()) {  // no node left its temporary file
    EXPECT_TRUE(name.rfind("KALIVEN.", 0) == 0 || name.rfind("MORVLOG.", 0) == 0) << name;
  }
  for (const auto& entry : std::filesystem::directory_iterator(site.Display())) {  // nor a half-made screen
    EXPECT_EQ(entry.path().filename().string().rfind(".kaliven-", 0), std::string::npos) << entry.path();
  }
}

TEST(EngineNodes, FiftyNodesAtOnceOnAHundredSets) { RunCrowd(50); }

TEST(EngineNodes, TwoHundredFiftyNodesAtOnceOnAHundredSets) {
  if (!LongTests()) GTEST_SKIP() << "a long test: KALIVEN_LONG_TESTS=1 runs it";
  RunCrowd(250);
}

}  // namespace
}  // namespace kaliven::test
