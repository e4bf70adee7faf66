#include "engine/candidate_selection.h"

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/activity_log.h"
#include "common/day_number.h"
#include "common/file_checks.h"
#include "common/notice.h"
#include "common/rotation_database.h"
#include "common/site_config.h"
#include "engine/candidate_list.h"
#include "engine/schedule.h"
#include "engine/set_selection.h"
#include "engine/test_fault_hook.h"
#include "platform/clock.h"
#include "platform/exit_cleanup.h"
#include "platform/files.h"
#include "platform/host_resolution.h"
#include "platform/screen.h"

namespace kaliven {

std::string TempFileName;
int32_t CandidateCount = 0;

namespace {

std::mt19937 engineGenerator;

constexpr size_t kMaxTempFileName = 79;

int temporaryFileCleanupSlot = -1;

// Creates the node's temporary file with a unique name in StartDirectory and
// closes it again; the run ends with exit code 1 when that fails. The file
// is registered for removal on every way out, signals included.
void CreateTemporaryFile() {
  platform::Handle handle = platform::kNoHandle;
  std::string name;
  if (uint16_t error = platform::Files().CreateUnique(StartDirectory, name, handle); error != platform::dos::kOk) {
    WriteLog("!  Unable to create a temporary file in " + StartDirectory + " Error = " + std::to_string(error));
    std::exit(1);
  }
  platform::Files().Close(handle);
  if (name.size() > kMaxTempFileName) name.resize(kMaxTempFileName);
  TempFileName = name;
  if (std::optional<std::string> host = platform::HostPathOf(name)) {
    temporaryFileCleanupSlot = platform::RemoveOnExit(*host);
  }
}

// A set whose destination or chosen source does not fit a DOS path is
// passed over: a cut name would name (and create) another file.
void ReportNameTooLong(int32_t setNumber, const std::string& name) {
  const std::string set = std::to_string(setNumber);
  platform::ConsoleWriteLine("* Set " + set + " passed over: name longer than 79 characters:");
  platform::ConsoleWriteLine("  " + name);
  WriteLog("!  SET " + set + " PASSED OVER : NAME LONGER THAN 79 CHARACTERS");
  WriteLog("!  " + name);
}

// The run's candidates: the candidate list on the node's temporary file.
class CandidateListTable : public CandidateTable {
 public:
  int32_t Count() const override { return count_; }
  CopyCandidate Get(int32_t index) const override { return GetCandidate(index); }
  void Put(int32_t index, const CopyCandidate& candidate) override {
    if (index > count_) count_ = index;
    PutCandidate(index, candidate);
  }

 private:
  int32_t count_ = 0;
};

// What the run does with the walk's findings: unreadable records are
// logged, sets with names too long passed over with a message, and a
// sequential set that won a place has its advanced marker noted, to be
// stored with the others when the walk is done.
class RunSelection : public SelectionObserver {
 public:
  void RecordUnreadable(int32_t slot, uint16_t error) override {
    WriteLog("@  Unable to read record " + std::to_string(slot) + ". Error = " + std::to_string(error));
  }
  void SetDecided(int32_t slot, const RotationSet& record, const SetDecision& decision,
                  const Placement* placement) override {
    if (decision.verdict == SetVerdict::NameTooLong) ReportNameTooLong(record.SetNumber, decision.longName);
    if (placement == nullptr || placement->kind == Placement::Lost) return;
    if (record.RotationType != kSequentialRotation) return;
    markers.push_back({slot, record.SetNumber, record.CurrentScreen});
  }

  std::vector<SequentialMarker> markers;
};

}  // namespace

void RemoveTemporaryFile() {
  if (!TempFileName.empty() && FileThere(TempFileName)) platform::Files().Delete(TempFileName);
  platform::ForgetOnExit(temporaryFileCleanupSlot);
  temporaryFileCleanupSlot = -1;
}

void SeedEngineRandom() {
  const char* seed = std::getenv("KALIVEN_TEST_RANDOM_SEED");  // test hook: a reproducible run
  if (seed != nullptr && *seed != '\0') {
    engineGenerator.seed(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)));
    return;
  }
  platform::LocalDateTime now = platform::CurrentClock().Now();
  std::random_device entropy;
  engineGenerator.seed(entropy() ^ static_cast<uint32_t>(now.hour * 360000 + now.minute * 6000 + now.second * 100 +
                                                         now.hundredths));
}

int EngineRandom(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(engineGenerator() % static_cast<uint32_t>(n));
}

BuildResult BuildCandidateList() {
  platform::ConsoleWriteLine("Building list of files to copy.");

  if (!FileThere(StartDirectory + "KALIVEN.DAT")) {
    ShowNotice(" ERROR ", "KALIVEN.DAT was not found in " + StartDirectory, true);
    WriteLog("!  KALIVEN.DAT was not found. Please create database.");
    return BuildResult::DatabaseMissing;
  }

  InitRotationStore();
  OpenRotationDatabase(StartDirectory);

  const int32_t limit = SelectionLimit(RotationSetCount());
  CreateTemporaryFile();
  CreateCandidateList(static_cast<uint16_t>(limit), TempFileName);

  CandidateListTable table;
  RunSelection observer;
  SelectCandidates(RotationDatabase, limit, [] { return Moment{TodayDayNumber(), CurrentTimeOfDay()}; },
                   EngineRandom, table, observer);
  // The markers of the sequential sets that won their places go back
  // together, before any screen is copied: one locked sequence, so one
  // commit and its flushes for all of them instead of one each, and the
  // lock that every other node waits for is taken once.
  if (!observer.markers.empty()) {
    EnterMarkerWrite();
    StoreSequentialMarkers(observer.markers);
    LeaveMarkerWrite();
  }
  CandidateCount = table.Count();
  return BuildResult::Done;
}

}  // namespace kaliven
