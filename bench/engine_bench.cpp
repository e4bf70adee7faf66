// One engine run over 100 rotation sets and 100 destinations, headless,
// side by side with a plain copy of the same files by a program of its own,
// in the same run.
//
// The site (built once per kind, under /tmp), laid out as sysops lay out a
// Linux board: the host folders in lower case, the DOS paths in the sets in
// upper case, the screens' names in upper case.
//   <site>/node      start directory: KALIVEN.CFG ("LOG ON", "PASSES 0"),
//                    the rotation database with 100 sets, all due now
//   <site>/display   D001.ANS .. D100.ANS, one destination per set
//   <site>/screens   the ANSI test screens; each set has four of them
// The site folder's own name is upper case, so that C:\TMP\KALIVEN-ENGINE-...
// finds it without listing /tmp, which on a shared machine changes many
// times a second (a real site's parents, /srv or /home, do not), and the
// benchmark waits until the site's folders have settled (folder_listing.h)
// before it measures.
// Benchmarks:
//   EngineRun/random           `kaliven` as a child process, every set random
//   EngineRun/half_sequential  the same with every second set sequential
//                              (each of those writes its marker back under
//                              the database lock, in save mode)
//   PlainCopy/program          bench/plain_copy as a child: for every set one
//                              of its screens chosen at random, read and
//                              written over the destination as cp does
//                              (O_TRUNC): the goal's yardstick
//   PlainCopy/in_place         the same program writing over each destination
//                              and cutting it to length, the way the engine
//                              rewrites a screen under its lease
//   ProcessStart/true          start and reap /bin/true: what any program
//                              start costs on this machine
// Counters: peak resident memory of the child (getrusage ru_maxrss). The
// summary prints the ratio EngineRun / PlainCopy/program and checks the
// goals (at most 1.0 times the plain copy, under 8 MiB), then the system
// calls of one engine run and one plain copy by kind (traced, untimed;
// --kaliven_no_syscalls leaves that out).
//
// Extra flags: --kaliven_site_only[=sequential] builds a site, prints its
// start directory and leaves the site for profiling the engine by hand;
// --kaliven_engine=PATH runs another build of kaliven instead of this one's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/traced_system_calls.h"
#include "common/day_number.h"
#include "common/rotation_set.h"
#include "common/set_keys.h"
#include "store/store.h"

extern char** environ;

namespace kaliven::bench {
namespace {

constexpr int kSets = 100;
constexpr int kScreensPerSet = 4;
const char* const kTestScreens = "/work/shared/testdata/ansi";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteWhole(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return static_cast<bool>(out);
}

// The source screens: the .ANS files of the test screens.
std::vector<std::string> TestScreenNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kTestScreens, error)) {
    std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".ANS") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// D001.ANS .. D100.ANS
std::string DestinationName(int set) {
  std::string digits = std::to_string(set);
  return "D" + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits + ".ANS";
}

// ---------------------------------------------------------------------------
// The site.
// ---------------------------------------------------------------------------

struct Site {
  std::unique_ptr<TempFolder> folder;
  std::string node;          // host folder: the start directory
  std::string sources;       // host folder of the source screens
  std::string destinations;  // host folder of the destination screens
  std::string copyList;      // plain_copy's list of destinations and their screens
  std::vector<std::string> screens;
};

// The DOS form of a host path as a sysop types it: upper case.
std::string UpperDosPathOf(const std::string& hostPath) {
  std::string dos = DosPathOf(hostPath);
  for (char& c : dos) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return dos;
}

std::string StoreFailure(const char* call) {
  return std::string(call) + " failed: " + std::to_string(StoreError) + " " + StoreMessage(StoreError);
}

// The screens of set number set.
std::vector<std::string> ScreensOf(const Site& site, int set) {
  std::vector<std::string> names;
  for (int k = 0; k < kScreensPerSet; ++k) {
    names.push_back(site.screens[static_cast<size_t>(set + k) % site.screens.size()]);
  }
  return names;
}

bool WriteDatabase(const Site& site, bool halfSequential, std::string& error) {
  std::string base = UpperDosPathOf(site.node) + "\\KALIVEN";
  if (StoreInit(0, 0, 0) == 0) {
    error = StoreFailure("StoreInit");
    return false;
  }
  CreateFileblock(base, kRotationSetSize, kRotationKeyCount, RotationSetKeys);
  Fileblock* fileblock = nullptr;
  bool ok = StoreOk || (error = StoreFailure("CreateFileblock"), false);
  if (ok) {
    OpenFileblock(fileblock, base, false, false, false, false);
    ok = StoreOk || (error = StoreFailure("OpenFileblock"), false);
  }
  for (int set = 1; ok && set <= kSets; ++set) {
    RotationSet record;
    NewRotationSet(record, set, DayNumberOf(2000, 1, 1));
    record.DestName.Set(DestinationName(set));
    record.DestPath.Set(UpperDosPathOf(site.destinations));
    record.SourceDir.Set(UpperDosPathOf(site.sources));
    std::vector<std::string> screens = ScreensOf(site, set);
    record.ScreenCount = static_cast<int16_t>(screens.size());
    for (size_t k = 0; k < screens.size(); ++k) record.Screens[k].Set(screens[k]);
    record.ScreenSummary.Set(std::to_string(kScreensPerSet) + " SELECTED");
    record.StartDate = DayNumberOf(2000, 1, 1);
    record.EndDate = kLastDayNumber;
    record.RotateYearly = 0;
    record.RotationType = halfSequential && set % 2 == 0 ? kSequentialRotation : kRandomRotation;
    int32_t number = 0;
    AddRecord(fileblock, number, record.Bytes());
    if (StoreOk) AddKey(fileblock, SetKey, number, BuildSetKey(record, SetKey));
    if (StoreOk) AddKey(fileblock, NameKey, number, BuildSetKey(record, NameKey));
    ok = StoreOk || (error = StoreFailure("adding a set"), false);
  }
  if (fileblock != nullptr) CloseFileblock(fileblock);
  if (ok && !StoreOk) ok = (error = StoreFailure("CloseFileblock"), false);
  StoreExit();
  return ok;
}

// Builds the site once per kind; nullptr with error set.
const Site* TheSite(bool halfSequential, std::string& error) {
  static std::map<bool, std::unique_ptr<Site>> sites;
  auto found = sites.find(halfSequential);
  if (found != sites.end()) return found->second.get();
  auto site = std::make_unique<Site>();
  site->folder = std::make_unique<TempFolder>("KALIVEN-ENGINE", TempFolder::UpperCaseName{});
  site->screens = TestScreenNames();
  if (!site->folder->ok() || site->screens.empty()) {
    error = "no site folder or no test screens in " + std::string(kTestScreens);
    return nullptr;
  }
  site->node = site->folder->path() + "/node";
  site->sources = site->folder->path() + "/screens";
  site->destinations = site->folder->path() + "/display";
  site->copyList = site->folder->path() + "/copy.list";
  for (const std::string& folder : {site->node, site->sources, site->destinations}) {
    std::filesystem::create_directories(folder);
  }
  for (const std::string& name : site->screens) {
    std::filesystem::copy_file(std::string(kTestScreens) + "/" + name, site->sources + "/" + name);
    std::filesystem::permissions(site->sources + "/" + name, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  std::string list;
  for (int set = 1; set <= kSets; ++set) {
    const std::string destination = site->destinations + "/" + DestinationName(set);
    if (!WriteWhole(destination, "old screen\r\n")) {
      error = "cannot write the destinations";
      return nullptr;
    }
    list += destination;
    for (const std::string& screen : ScreensOf(*site, set)) list += "\t" + site->sources + "/" + screen;
    list += "\n";
  }
  if (!WriteWhole(site->copyList, list) || !WriteWhole(site->node + "/KALIVEN.CFG", "LOG ON\r\nPASSES 0\r\n")) {
    error = "cannot write KALIVEN.CFG or the copy list";
    return nullptr;
  }
  if (!WriteDatabase(*site, halfSequential, error)) return nullptr;
  // Folders changed a moment ago are read again at every lookup; a site
  // in service has not just been made.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  return sites.emplace(halfSequential, std::move(site)).first->second.get();
}

// ---------------------------------------------------------------------------
// Running a child process.
// ---------------------------------------------------------------------------

struct ChildResult {
  int exitCode = -1;
  long maxResidentKiB = 0;
};

// The environment of the children: this one's with MORVNODE=1 and no
// WCNODEID, as "NAME=value" texts.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string text = *variable;
    if (text.rfind("MORVNODE=", 0) == 0 || text.rfind("WCNODEID=", 0) == 0) continue;
    environment.push_back(text);
  }
  environment.push_back("MORVNODE=1");
  return environment;
}

// Runs program with arguments in directory with standard output and error
// on /dev/null (so the programs run headless).
std::optional<ChildResult> RunChild(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::string& directory) {
  static const std::vector<std::string> environment = ChildEnvironment();
  const ChildCommand command(program, arguments, environment);
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) command.Exec(directory);
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  ChildResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.maxResidentKiB = usage.ru_maxrss;
  return result;
}

// --kaliven_engine=PATH measures another build of the engine (an older one,
// say) on the same sites.
std::string engineProgram = std::string(KALIVEN_BIN_DIR) + "/kaliven";
std::string EngineProgram() { return engineProgram; }
std::string PlainCopyProgram() { return std::string(KALIVEN_BENCH_BIN_DIR) + "/plain_copy"; }

// ---------------------------------------------------------------------------
// The benchmarks.
// ---------------------------------------------------------------------------

// Runs the child in every iteration; between iterations (untimed) between()
// runs.
void TimeChild(benchmark::State& state, const Site& site, const std::string& program,
               const std::vector<std::string>& arguments, const std::string& directory,
               const std::function<void()>& between) {
  if (!std::filesystem::exists(program)) {
    state.SkipWithError(("not built: " + program).c_str());
    return;
  }
  long peakKiB = 0;
  for (auto _ : state) {
    std::optional<ChildResult> result = RunChild(program, arguments, directory);
    if (!result || result->exitCode != 0) {
      std::string message = program + " ended with exit code " + std::to_string(result ? result->exitCode : -1);
      state.SkipWithError(message.c_str());
      return;
    }
    peakKiB = std::max(peakKiB, result->maxResidentKiB);
    if (between) {
      state.PauseTiming();
      between();
      state.ResumeTiming();
    }
  }
  // Every destination must hold a source screen now.
  std::string destination = ReadWhole(site.destinations + "/" + DestinationName(1));
  if (destination.rfind("old screen", 0) == 0) state.SkipWithError("the run copied nothing");
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}

// The node's log grows by a line per copy; every run starts from an
// empty one (which exists, as it does on a site in service).
void EmptyTheLog(const Site& site) { truncate((site.node + "/MORVLOG.001").c_str(), 0); }

void EngineRun(benchmark::State& state, bool halfSequential) {
  std::string error;
  const Site* site = TheSite(halfSequential, error);
  if (site == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  TimeChild(state, *site, EngineProgram(), {}, site->node, [site] { EmptyTheLog(*site); });
}

void PlainCopy(benchmark::State& state, bool inPlace) {
  std::string error;
  const Site* site = TheSite(false, error);
  if (site == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::string> arguments;
  if (inPlace) arguments.push_back("--in-place");
  arguments.push_back(site->copyList);
  TimeChild(state, *site, PlainCopyProgram(), arguments, "", {});
}

void ProcessStart(benchmark::State& state) {
  for (auto _ : state) {
    std::optional<ChildResult> result = RunChild("/bin/true", {}, "");
    if (!result || result->exitCode != 0) {
      state.SkipWithError("/bin/true failed");
      return;
    }
  }
}

// The system calls of one engine run (both kinds of site) and of one plain
// copy, by kind.
void PrintSystemCalls() {
  std::string error;
  const Site* random = TheSite(false, error);
  const Site* sequential = TheSite(true, error);
  if (random == nullptr || sequential == nullptr) return;
  EmptyTheLog(*random);
  EmptyTheLog(*sequential);
  const std::optional<TracedSystemCalls> counts[] = {
      TraceSystemCalls(EngineProgram(), {}, random->node, ChildEnvironment()),
      TraceSystemCalls(EngineProgram(), {}, sequential->node, ChildEnvironment()),
      TraceSystemCalls(PlainCopyProgram(), {random->copyList}, "", ChildEnvironment()),
  };
  for (const auto& traced : counts) {
    if (!traced) {
      std::printf("\nSystem calls: cannot trace child processes here (ptrace refused)\n");
      return;
    }
  }
  std::map<std::string, std::array<uint64_t, 3>> rows;
  for (size_t column = 0; column < 3; ++column) {
    for (const auto& [kind, count] : counts[column]->byKind) rows[kind][column] = count;
  }
  std::vector<std::pair<std::string, std::array<uint64_t, 3>>> sorted(rows.begin(), rows.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second[0] + a.second[1] > b.second[0] + b.second[1]; });
  std::printf("\nSystem calls of one run (%d sets), by kind:\n%-18s %10s %16s %12s\n", kSets, "kind", "kaliven",
              "half sequential", "plain_copy");
  auto row = [](const std::string& kind, uint64_t a, uint64_t b, uint64_t c) {
    std::printf("%-18s %10llu %16llu %12llu\n", kind.c_str(), static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b), static_cast<unsigned long long>(c));
  };
  for (const auto& [kind, values] : sorted) row(kind, values[0], values[1], values[2]);
  row("total", counts[0]->total, counts[1]->total, counts[2]->total);
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      // Medians when the runs were repeated, else the single run.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration && medians_.count(name)) continue;
      if (median) medians_.insert(name);
      seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto rss = run.counters.find("peak_rss_MiB");
      if (rss != run.counters.end()) rss_[name] = rss->second.value;
    }
  }
  void Finalize() override {
    auto plain = seconds_.find("PlainCopy/program");
    if (plain == seconds_.end()) return;
    std::printf("\nSummary: plain copy %.2f ms", plain->second * 1e3);
    if (auto inPlace = seconds_.find("PlainCopy/in_place"); inPlace != seconds_.end()) {
      std::printf(", in place %.2f ms", inPlace->second * 1e3);
    }
    if (auto start = seconds_.find("ProcessStart/true"); start != seconds_.end()) {
      std::printf(", process start %.2f ms", start->second * 1e3);
    }
    std::printf("\n");
    for (const char* name : {"EngineRun/random", "EngineRun/half_sequential"}) {
      auto run = seconds_.find(name);
      if (run == seconds_.end()) continue;
      double ratio = run->second / plain->second;
      double rss = rss_[name];
      std::printf("%-26s %8.2f ms  ratio to plain copy %5.2f (goal 1.0: %s)  peak RSS %.2f MiB (goal 8: %s)", name,
                  run->second * 1e3, ratio, ratio <= 1.0 ? "ok" : "MISSED", rss, rss < 8 ? "ok" : "MISSED");
      if (auto inPlace = seconds_.find("PlainCopy/in_place"); inPlace != seconds_.end()) {
        std::printf("  to the copy in place %.2f", run->second / inPlace->second);
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, double> rss_;
  std::set<std::string> medians_;
};

}  // namespace
}  // namespace kaliven::bench

// Removes argv[i] (one of our own flags) before the benchmark library sees
// the arguments.
static void TakeArgument(int& argc, char** argv, int& i) {
  for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
  --argc;
  --i;
}

int main(int argc, char** argv) {
  using namespace kaliven::bench;
  bool systemCalls = true;
  // --kaliven_site_only[=sequential]: build a site, print its start
  // directory, keep it and stop (to profile the engine by hand: cd there
  // and run kaliven).
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.rfind("--kaliven_engine=", 0) == 0) {
      engineProgram = argument.substr(std::strlen("--kaliven_engine="));
      TakeArgument(argc, argv, i);
      continue;
    }
    if (argument == "--kaliven_no_syscalls") {
      systemCalls = false;
      TakeArgument(argc, argv, i);
      continue;
    }
    if (argument.rfind("--kaliven_site_only", 0) != 0) continue;
    std::string error;
    const Site* site = TheSite(argument == "--kaliven_site_only=sequential", error);
    if (site == nullptr) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("%s\n", site->node.c_str());
    site->folder->Keep();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("EngineRun/random", [](benchmark::State& state) { EngineRun(state, false); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("EngineRun/half_sequential", [](benchmark::State& state) { EngineRun(state, true); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("PlainCopy/program", [](benchmark::State& state) { PlainCopy(state, false); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("PlainCopy/in_place", [](benchmark::State& state) { PlainCopy(state, true); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("ProcessStart/true", ProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (systemCalls) PrintSystemCalls();
  benchmark::Shutdown();
  return 0;
}
