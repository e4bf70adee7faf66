// One engine run over 100 rotation sets and 100 destinations, headless,
// side by side with the plain cost of reading and writing the same files in
// this process.
//
// The site (built once, under /tmp): KALIVEN.CFG ("LOG ON", "PASSES 0"), the
// rotation database with 100 sets, each with its own destination screen
// and four source screens (the ANSI test screens), all due now. Benchmarks:
//   EngineRun/random           `kaliven` as a child process, every set random
//   EngineRun/half_sequential  the same with every second set sequential
//                              (each of those writes its marker back under
//                              the database lock, in save mode)
//   PlainCopy/in_process       read the 100 records and, for every set, read
//                              one source screen and write it over the
//                              destination: the floor of the same work
//   ProcessStart/true          start and reap /bin/true: what any program
//                              start costs on this machine
// Counters: peak resident memory of the child (getrusage ru_maxrss). The
// summary prints the ratio EngineRun / PlainCopy and checks the goals
// (within 3 times the plain copy, under 8 MiB).
//
// Extra flag: --kaliven_site_only[=sequential] builds a site, prints its
// folder and leaves it for profiling the engine by hand.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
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
  std::string sources;       // host folder of the source screens
  std::string destinations;  // host folder of the destination screens
  std::vector<std::string> screens;
};

std::string StoreFailure(const char* call) {
  return std::string(call) + " failed: " + std::to_string(StoreError) + " " + StoreMessage(StoreError);
}

bool WriteDatabase(const Site& site, bool halfSequential, std::string& error) {
  std::string base = DosPathOf(site.folder->path()) + "\\KALIVEN";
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
    record.DestPath.Set(DosPathOf(site.destinations));
    record.SourceDir.Set(DosPathOf(site.sources));
    record.ScreenCount = kScreensPerSet;
    for (int k = 0; k < kScreensPerSet; ++k) {
      record.Screens[k].Set(site.screens[static_cast<size_t>(set + k) % site.screens.size()]);
    }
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
  site->folder = std::make_unique<TempFolder>("kaliven-engine");
  site->screens = TestScreenNames();
  if (!site->folder->ok() || site->screens.empty()) {
    error = "no site folder or no test screens in " + std::string(kTestScreens);
    return nullptr;
  }
  site->sources = site->folder->path() + "/SRC";
  site->destinations = site->folder->path() + "/DST";
  std::filesystem::create_directories(site->sources);
  std::filesystem::create_directories(site->destinations);
  for (const std::string& name : site->screens) {
    std::filesystem::copy_file(std::string(kTestScreens) + "/" + name, site->sources + "/" + name);
    std::filesystem::permissions(site->sources + "/" + name, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  for (int set = 1; set <= kSets; ++set) {
    if (!WriteWhole(site->destinations + "/" + DestinationName(set), "old screen\r\n")) {
      error = "cannot write the destinations";
      return nullptr;
    }
  }
  if (!WriteWhole(site->folder->path() + "/KALIVEN.CFG", "LOG ON\r\nPASSES 0\r\n")) {
    error = "cannot write KALIVEN.CFG";
    return nullptr;
  }
  if (!WriteDatabase(*site, halfSequential, error)) return nullptr;
  return sites.emplace(halfSequential, std::move(site)).first->second.get();
}

// ---------------------------------------------------------------------------
// Running a child process.
// ---------------------------------------------------------------------------

struct ChildResult {
  int exitCode = -1;
  long maxResidentKiB = 0;
};

// Runs program in directory with standard output and error on /dev/null
// (so the programs run headless) and MORVNODE=1.
std::optional<ChildResult> RunChild(const std::string& program, const std::string& directory) {
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    setenv("MORVNODE", "1", 1);
    unsetenv("WCNODEID");
    char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), arguments, environ);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  ChildResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.maxResidentKiB = usage.ru_maxrss;
  return result;
}

std::string EngineProgram() { return std::string(KALIVEN_BIN_DIR) + "/kaliven"; }

// ---------------------------------------------------------------------------
// The benchmarks.
// ---------------------------------------------------------------------------

void EngineRun(benchmark::State& state, bool halfSequential) {
  std::string error;
  const Site* site = TheSite(halfSequential, error);
  if (site == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!std::filesystem::exists(EngineProgram())) {
    state.SkipWithError(("not built: " + EngineProgram()).c_str());
    return;
  }
  long peakKiB = 0;
  for (auto _ : state) {
    std::optional<ChildResult> result = RunChild(EngineProgram(), site->folder->path());
    if (!result || result->exitCode != 0) {
      std::string message = "kaliven ended with exit code " + std::to_string(result ? result->exitCode : -1);
      state.SkipWithError(message.c_str());
      return;
    }
    peakKiB = std::max(peakKiB, result->maxResidentKiB);
    state.PauseTiming();
    // The log grows by a line per copy; start every run from none.
    std::filesystem::remove(site->folder->path() + "/MORVLOG.001");
    state.ResumeTiming();
  }
  // Every destination must hold a source screen now.
  std::string destination = ReadWhole(site->destinations + "/" + DestinationName(1));
  if (destination.rfind("old screen", 0) == 0) state.SkipWithError("the run copied nothing");
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}

void PlainCopy(benchmark::State& state) {
  std::string error;
  const Site* site = TheSite(false, error);
  if (site == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::string database = site->folder->path() + "/KALIVEN.DAT";
  std::vector<char> record(1525);
  for (auto _ : state) {
    std::ifstream data(database, std::ios::binary);
    for (int set = 1; set <= kSets; ++set) {
      data.seekg(static_cast<std::streamoff>(set) * 1525);
      data.read(record.data(), static_cast<std::streamsize>(record.size()));
      benchmark::DoNotOptimize(record.data());
      const std::string& source = site->screens[static_cast<size_t>(set) % site->screens.size()];
      std::string contents = ReadWhole(site->sources + "/" + source);
      if (!WriteWhole(site->destinations + "/" + DestinationName(set), contents)) {
        state.SkipWithError("cannot write a destination");
        return;
      }
    }
  }
}

void ProcessStart(benchmark::State& state) {
  for (auto _ : state) {
    std::optional<ChildResult> result = RunChild("/bin/true", "");
    if (!result || result->exitCode != 0) {
      state.SkipWithError("/bin/true failed");
      return;
    }
  }
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      std::string name = run.run_name.function_name;
      seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto rss = run.counters.find("peak_rss_MiB");
      if (rss != run.counters.end()) rss_[name] = rss->second.value;
    }
  }
  void Finalize() override {
    auto plain = seconds_.find("PlainCopy/in_process");
    auto start = seconds_.find("ProcessStart/true");
    if (plain == seconds_.end()) return;
    std::printf("\nSummary: plain copy %.2f ms", plain->second * 1e3);
    if (start != seconds_.end()) std::printf(", process start %.2f ms", start->second * 1e3);
    std::printf("\n");
    for (const char* name : {"EngineRun/random", "EngineRun/half_sequential"}) {
      auto run = seconds_.find(name);
      if (run == seconds_.end()) continue;
      double ratio = run->second / plain->second;
      double rss = rss_[name];
      std::printf("%-26s %8.2f ms  ratio to plain copy %6.2f (goal 3: %s)  peak RSS %.2f MiB (goal 8: %s)", name,
                  run->second * 1e3, ratio, ratio <= 3 ? "ok" : "MISSED", rss, rss < 8 ? "ok" : "MISSED");
      if (start != seconds_.end()) {
        std::printf("  without process start %.2f", (run->second - start->second) / plain->second);
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, double> rss_;
};

}  // namespace
}  // namespace kaliven::bench

int main(int argc, char** argv) {
  using namespace kaliven::bench;
  // --kaliven_site_only[=sequential]: build a site, print its folder, keep
  // it and stop (to profile the engine by hand: cd there and run kaliven).
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.rfind("--kaliven_site_only", 0) != 0) continue;
    std::string error;
    const Site* site = TheSite(argument == "--kaliven_site_only=sequential", error);
    if (site == nullptr) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("%s\n", site->folder->path().c_str());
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
  benchmark::RegisterBenchmark("PlainCopy/in_process", PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("ProcessStart/true", ProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
