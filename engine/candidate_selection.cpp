#include "engine/candidate_selection.h"

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/activity_log.h"
#include "common/day_number.h"
#include "common/notice.h"
#include "common/rotation_database.h"
#include "common/site_config.h"
#include "engine/candidate_list.h"
#include "engine/schedule.h"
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

// Puts candidate into the list unless an earlier one for the same
// destination has an equal or higher priority. True when it was put.
bool OfferCandidate(const CopyCandidate& candidate, int32_t& count) {
  for (int32_t k = 1; k <= count; ++k) {
    CopyCandidate existing = GetCandidate(k);
    if (existing.DestFile != candidate.DestFile) continue;
    if (!PriorityWins(existing.Priority, candidate.Priority)) return false;
    PutCandidate(k, candidate);
    return true;
  }
  ++count;
  PutCandidate(count, candidate);
  return true;
}

}  // namespace

void RemoveTemporaryFile() {
  uint8_t attributes = 0;
  if (!TempFileName.empty() && platform::Files().GetAttributes(TempFileName, attributes) == platform::dos::kOk &&
      (attributes & (platform::kAttrDirectory | platform::kAttrVolume)) == 0) {
    platform::Files().Delete(TempFileName);
  }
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

CopyCandidate CandidateOf(RotationSet& record) {
  CopyCandidate candidate;
  candidate.SetNumber = record.SetNumber;
  candidate.DestFile = DestFileOf(record);
  ChooseScreen(record, EngineRandom);
  candidate.SourceFile = SourceFileOf(record);
  candidate.Priority = record.Priority;
  candidate.StartDate = record.StartDate;
  candidate.EndDate = record.EndDate;
  candidate.StartTime = record.StartTime;
  candidate.EndTime = record.EndTime;
  candidate.RotateYearly = record.RotateYearly != 0;
  return candidate;
}

BuildResult BuildCandidateList() {
  platform::ConsoleWriteLine("Building list of files to copy.");
  int32_t count = 0;

  uint8_t attributes = 0;
  if (platform::Files().GetAttributes(StartDirectory + "KALIVEN.DAT", attributes) != platform::dos::kOk ||
      (attributes & (platform::kAttrDirectory | platform::kAttrVolume)) != 0) {
    ShowNotice(" ERROR ", "KALIVEN.DAT was not found in " + StartDirectory, true);
    WriteLog("!  KALIVEN.DAT was not found. Please create database.");
    return BuildResult::DatabaseMissing;
  }

  InitRotationStore();
  OpenRotationDatabase(StartDirectory);

  int16_t inUse = RotationSetCount();
  const int32_t limit = inUse < SetLimit ? (inUse < 0 ? 0 : inUse) : SetLimit;
  CreateTemporaryFile();
  CreateCandidateList(static_cast<uint16_t>(limit), TempFileName);

  // Walk the data file's slots in order and examine the live sets among
  // them: after deletions without a pack the first slots may be free (their
  // old contents must not rotate) and live sets may lie above them.
  const int32_t slots = RecordSlots(RotationDatabase);
  int32_t examined = 0;
  std::vector<SequentialMarker> markers;
  static RotationSet record;
  for (int32_t slot = 1; slot <= slots && examined < limit; ++slot) {
    GetRecord(RotationDatabase, slot, &record);
    if (!StoreOk) {
      WriteLog("@  Unable to read record " + std::to_string(slot) + ". Error = " + std::to_string(StoreError));
      continue;
    }
    if (record.DeletionMarker != 0) continue;
    ++examined;

    CopyCandidate candidate = CandidateOf(record);
    if (std::optional<std::string> tooLong = NameTooLong(record)) {
      ReportNameTooLong(record.SetNumber, *tooLong);
      continue;
    }
    const uint16_t today = TodayDayNumber();
    const int32_t now = CurrentTimeOfDay();
    bool qualifies = DayTest(record, today) && ActiveTest(record) && InWindow(WindowOf(record), today, now);
    if (!qualifies) continue;
    if (OfferCandidate(candidate, count) && record.RotationType == kSequentialRotation) {
      markers.push_back({slot, record.SetNumber, record.CurrentScreen});
    }
  }
  // The markers of the sequential sets that won their places go back
  // together, before any screen is copied: one locked sequence, so one
  // commit and its flushes for all of them instead of one each, and the
  // lock that every other node waits for is taken once.
  if (!markers.empty()) {
    EnterMarkerWrite();
    StoreSequentialMarkers(markers);
    LeaveMarkerWrite();
  }
  CandidateCount = count;
  return BuildResult::Done;
}

}  // namespace kaliven
