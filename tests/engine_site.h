// A BBS site folder for end-to-end runs of the engine: KALIVEN.CFG, a
// rotation database written with the suite's own store and record code,
// screen folders, and runs of build*/bin/kaliven in it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/rotation_set.h"
#include "common/set_keys.h"
#include "store/store.h"
#include "tests/engine_spawn.h"
#include "tests/support/test_support.h"

namespace kaliven::test {

// A set in the shape a sysop gives it in the editor.
struct SetDefinition {
  int32_t number = 1;
  std::string destDir;      // host folder of the destination
  std::string destName = "LOGON.ANS";
  std::string sourceDir;    // host folder of the sources
  std::vector<std::string> screens;
  int16_t priority = 1;
  int16_t rotationType = kRandomRotation;
  int16_t currentScreen = 0;
  bool active = true;
  bool allDays = true;
  uint8_t dayFlags[7] = {1, 1, 1, 1, 1, 1, 1};  // Monday .. Sunday
  uint16_t startDate = 0;                        // day numbers
  uint16_t endDate = kLastDayNumberForTests();
  bool rotateYearly = false;
  int32_t startTime = 0;  // seconds since midnight
  int32_t endTime = 86399;

  static constexpr uint16_t kLastDayNumberForTests() { return 65378; }
};

inline RotationSet RecordOf(const SetDefinition& definition) {
  RotationSet record;
  NewRotationSet(record, definition.number, 0);
  record.Active = definition.active ? 1 : 0;
  record.DestName.Set(definition.destName);
  record.DestPath.Set(DosPathOf(definition.destDir));
  record.SourceDir.Set(DosPathOf(definition.sourceDir));
  record.ScreenCount = static_cast<int16_t>(definition.screens.size());
  for (size_t i = 0; i < definition.screens.size(); ++i) record.Screens[i].Set(definition.screens[i]);
  record.ScreenSummary.Set(std::to_string(definition.screens.size()) + " SELECTED");
  record.CurrentScreen = definition.currentScreen;
  record.Priority = definition.priority;
  record.RotationType = definition.rotationType;
  record.AllDays = definition.allDays ? 1 : 0;
  for (int i = 0; i < 7; ++i) record.DayFlags[i] = definition.dayFlags[i];
  record.StartDate = definition.startDate;
  record.EndDate = definition.endDate;
  record.StartTime = definition.startTime;
  record.EndTime = definition.endTime;
  record.RotateYearly = definition.rotateYearly ? 1 : 0;
  return record;
}

class EngineSite {
 public:
  // The site in a fresh temporary folder, or in subfolder of it (a site
  // whose start directory has a DOS path of a chosen length, say).
  explicit EngineSite(const std::string& subfolder = "") : root_(subfolder.empty() ? dir_.path() : dir_ / subfolder) {
    std::filesystem::create_directories(root_);
    WriteFile(root_ + "/KALIVEN.CFG", "LOG ON\r\nPASSES 3\r\n");
    std::filesystem::create_directories(root_ + "/display");
    std::filesystem::create_directories(root_ + "/screens");
  }

  const std::string& path() const { return root_; }
  // The temporary folder that holds the site (its path() when no subfolder).
  const std::string& folder() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return root_ + "/" + name; }
  std::string Display() const { return root_ + "/display"; }
  std::string Screens() const { return root_ + "/screens"; }

  void WriteConfig(const std::string& text) { WriteFile(root_ + "/KALIVEN.CFG", text); }
  void WriteScreen(const std::string& name, const std::string& contents) { WriteFile(Screens() + "/" + name, contents); }

  // A set whose sources are in screens/ and whose destination is in display/.
  SetDefinition Set(int32_t number, const std::string& destName, std::vector<std::string> screens) const {
    SetDefinition definition;
    definition.number = number;
    definition.destDir = Display();
    definition.destName = destName;
    definition.sourceDir = Screens();
    definition.screens = std::move(screens);
    return definition;
  }

  // Writes the rotation database with these sets in this order (record
  // numbers 1, 2, ...). Returns false when the store refused something.
  bool WriteDatabase(const std::vector<SetDefinition>& sets, const std::vector<int32_t>& deleteRecords = {}) {
    std::string base = DosPathOf(root_) + "\\KALIVEN";
    NodeId = 1;
    StoreInit(2, 0x40000000, 0);
    if (!StoreOk) return false;
    CreateFileblock(base, kRotationSetSize, kRotationKeyCount, RotationSetKeys);
    Fileblock* database = nullptr;
    OpenFileblock(database, base, false, false, true, true);
    bool ok = StoreOk;
    if (ok) LockFileblock(database);  // changes of a shared fileblock are made under its lock
    ok = ok && StoreOk;
    for (const SetDefinition& definition : sets) {
      if (!ok) break;
      RotationSet record = RecordOf(definition);
      int32_t recordNumber = 0;
      AddRecord(database, recordNumber, &record);
      ok = ok && StoreOk;
      AddKey(database, SetKey, recordNumber, BuildSetKey(record, SetKey));
      ok = ok && StoreOk;
      AddKey(database, NameKey, recordNumber, BuildSetKey(record, NameKey));
      ok = ok && StoreOk;
    }
    for (int32_t recordNumber : deleteRecords) {
      if (!ok) break;
      RotationSet record;
      GetRecord(database, recordNumber, &record);
      DeleteKey(database, SetKey, recordNumber, BuildSetKey(record, SetKey));
      DeleteKey(database, NameKey, recordNumber, BuildSetKey(record, NameKey));
      DeleteRecord(database, recordNumber);
      ok = ok && StoreOk;
    }
    if (!ok) std::fprintf(stderr, "store error %u\n", StoreError);
    if (database != nullptr) {
      UnlockFileblock(database);
      CloseFileblock(database);
    }
    StoreExit();
    return ok;
  }

  // The stored records, by record number (freed slots included).
  std::vector<RotationSet> ReadDatabase() {
    std::vector<RotationSet> records;
    std::string base = DosPathOf(root_) + "\\KALIVEN";
    NodeId = 1;
    StoreInit(2, 0x40000000, 0);
    Fileblock* database = nullptr;
    OpenFileblock(database, base, false, false, true, true);
    if (StoreOk) {
      int32_t slots = RecordSlots(database);
      for (int32_t n = 1; n <= slots; ++n) {
        RotationSet record{};
        GetRecord(database, n, &record);
        records.push_back(record);
      }
      CloseFileblock(database);
    }
    StoreExit();
    return records;
  }

  std::string Log(int node = 1) const {
    char name[16];
    std::snprintf(name, sizeof name, "MORVLOG.%03d", node);
    return ReadFile(root_ + "/" + name);
  }

  // Waits (draining its output) until the node's log holds text, at most
  // timeoutSeconds; true when it does.
  bool WaitForLog(SpawnedProcess& process, const std::string& text, int node = 1, int timeoutSeconds = 30) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (Log(node).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      process.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Files in the site folder itself (not in its subfolders).
  std::vector<std::string> FilesHere() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Runs the engine as node in the site, its waits on a fake clock (a
  // Wednesday, 7 January 2026 at noon), its random choice seeded.
  ProcessResult Run(int node = 1, std::map<std::string, std::string> extraEnv = {},
                    const ChildIdentity& identity = {}) const {
    return Start(node, std::move(extraEnv), identity)->Wait(60);
  }
  // The same, started and left running (for several nodes at once).
  std::unique_ptr<SpawnedProcess> Start(int node, std::map<std::string, std::string> extraEnv = {},
                                        const ChildIdentity& identity = {}) const {
    return std::make_unique<SpawnedProcess>(ProgramPath("kaliven"), std::vector<std::string>{}, root_,
                                            Environment(node, std::move(extraEnv)),
                                            std::vector<std::string>{"WCNODEID"}, identity);
  }
  // The environment of such a run.
  static std::map<std::string, std::string> Environment(int node, std::map<std::string, std::string> extraEnv = {}) {
    std::map<std::string, std::string> env = {{"MORVNODE", std::to_string(node)},
                                              {"KALIVEN_TEST_FAKE_CLOCK", "2026-01-07 12:00:00"},
                                              {"KALIVEN_TEST_RANDOM_SEED", "7"}};
    for (auto& [name, value] : extraEnv) env[name] = value;
    return env;
  }

 private:
  TempDir dir_;
  std::string root_;
};

// Holds a destination open as a BBS node showing it would.
class OpenScreen {
 public:
  explicit OpenScreen(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenScreen() { Close(); }
  OpenScreen(const OpenScreen&) = delete;
  OpenScreen& operator=(const OpenScreen&) = delete;
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Lines of a CR LF text.
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace kaliven::test
