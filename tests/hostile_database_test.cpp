// The engine and the pack utility as processes over damaged rotation
// databases: a disk fault, a half-copied backup, a file from somewhere else.
// Each run must end with a clear error or a correct repair: never a crash
// (exit code 128 or more), a hang (the run's time limit), or more damage
// (the live records of the data file change, or a repaired fileblock fails
// CheckFileblock).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/rotation_set.h"
#include "store/check.h"
#include "store/store.h"
#include "tests/engine_site.h"

namespace kaliven::test {
namespace {

using ::testing::HasSubstr;

constexpr size_t kLength = kRotationSetSize;  // 1525
constexpr int kSets = 70;                     // key 1 needs two levels
constexpr size_t kIndexRecord = 750 + 1122;   // pages of key 1 and key 2

// ---------------------------------------------------------------------------
// Byte surgery on the files of the database

void PutLong(std::string& bytes, size_t at, int32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

int32_t GetLong(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return static_cast<int32_t>(value);
}

struct DatabaseFiles {
  std::string dat;
  std::string ix;
  std::string dia;
  bool hasDia = true;
  bool hasIx = true;
};

// Key 1's root page and where a page of key k lies in the index file.
int32_t RootOfKey1(const DatabaseFiles& files) { return GetLong(files.ix, 16); }
size_t PageAt(int32_t page, int key) { return static_cast<size_t>(page) * kIndexRecord + (key == 1 ? 0 : 750); }

struct Damage {
  const char* name;
  std::function<void(DatabaseFiles&)> apply;
  uint16_t engineError;  // 0: the engine runs; else it ends with 30 logging this error
  uint16_t packError;    // 0: the pack utility repairs; else it reports this error
};

// Sets 1..70 in records 1..70; records 10 and 20 deleted (free list 20 -> 10).
const Damage kDamages[] = {
    {"data file cut inside its last records", [](DatabaseFiles& f) { f.dat.resize(40 * kLength + 700); }, 0, 0},
    {"data file shorter than its header", [](DatabaseFiles& f) { f.dat.resize(10); }, 10010, 10070},
    {"data file empty", [](DatabaseFiles& f) { f.dat.clear(); }, 10010, 10070},
    {"records of foreign bytes",
     [](DatabaseFiles& f) {
       uint32_t state = 12345;  // a fixed sequence of bytes, the markers kept 0
       for (size_t at = kLength; at + kLength <= f.dat.size(); at += kLength) {
         if (GetLong(f.dat, at) != 0) continue;
         for (size_t i = 4; i < kLength; ++i) {
           state = state * 1103515245u + 12345u;
           f.dat[at + i] = static_cast<char>(state >> 16);
         }
       }
     },
     0, 0},
    {"index file cut in half", [](DatabaseFiles& f) { f.ix.resize(f.ix.size() / 2); }, 10010, 0},
    {"index file cut inside its key headers", [](DatabaseFiles& f) { f.ix.resize(30); }, 10010, 0},
    {"index file missing", [](DatabaseFiles& f) { f.hasIx = false; }, 10010, 0},
    {"free list head beyond the records", [](DatabaseFiles& f) { PutLong(f.dat, 0, 9999); }, 10010, 0},
    {"free list with a cycle", [](DatabaseFiles& f) { PutLong(f.dat, 10 * kLength, 20); }, 0, 0},
    {"free count larger than the slot count", [](DatabaseFiles& f) { PutLong(f.dat, 4, 5000); }, 10010, 0},
    {"record length in the header damaged", [](DatabaseFiles& f) { PutLong(f.dat, 12, 7); }, 10010, 0},
    {"key count above ten", [](DatabaseFiles& f) { f.dat[16] = 11; }, 10060, 0},
    {"update flag left set", [](DatabaseFiles& f) { f.dat[20] = 1; }, 10010, 0},
    {"root page with a wrong entry count",
     [](DatabaseFiles& f) { f.ix[PageAt(RootOfKey1(f), 1)] = static_cast<char>(200); }, 0, 0},
    {"leaf page with no entries", [](DatabaseFiles& f) { f.ix[PageAt(1, 1)] = 0; }, 0, 0},
    {"cycle in the index (child is the root)",
     [](DatabaseFiles& f) { PutLong(f.ix, PageAt(RootOfKey1(f), 1) + 2, RootOfKey1(f)); }, 0, 0},
    {"child page beyond the index", [](DatabaseFiles& f) { PutLong(f.ix, PageAt(RootOfKey1(f), 1) + 2, 123456); }, 0, 0},
    {"key header with a wrong page size", [](DatabaseFiles& f) { PutLong(f.ix, 750 + 12, 1000); }, 10120, 0},
    {"key header slot count beyond the file", [](DatabaseFiles& f) { PutLong(f.ix, 8, 400000); }, 10010, 0},
    // Bytes without a checkpoint never protected a change: nothing to replay.
    {"dialog file of a wrong size (garbage)", [](DatabaseFiles& f) { f.dia = std::string(100, '\x55'); }, 0, 0},
    {"dialog file of a wrong size (slot area cut short)",
     [](DatabaseFiles& f) { f.dia = std::string("\0\xD0\x07", 3) + std::string(50, '\0'); }, 0, 0},
    {"dialog file holding a damaged journal that never reached the disk",
     [](DatabaseFiles& f) {
       std::string entry("\0\xE8\x03\x00\x00", 5);  // a header entry of section 0 ...
       entry.resize(1 + 34, '\x7F');                 // ... with a nonsense image, no checkpoint
       f.dia = entry;
     }, 0, 0},
};

// The records whose deletion marker is 0, complete in the data file bytes.
std::vector<std::string> LiveRecords(const std::string& dat) {
  std::vector<std::string> live;
  for (size_t at = kLength; at + kLength <= dat.size(); at += kLength) {
    if (dat.compare(at, 4, std::string(4, '\0')) == 0) live.push_back(dat.substr(at, kLength));
  }
  return live;
}

// The records of the pack utility's report (KALIVEN.MSG): each group is
// "Key " + key + CR LF, "with Number n duplicate!" CR LF, "Dump follows"
// CR LF, the record's bytes, CR LF.
std::vector<std::string> ReportedRecords(const std::string& report) {
  std::vector<std::string> records;
  const std::string dump = "Dump follows\r\n";
  for (size_t group = 0; group < report.size();) {
    const size_t at = report.find(dump, group);
    if (at == std::string::npos || at + dump.size() + kLength > report.size()) {
      ADD_FAILURE() << "a damaged report";
      break;
    }
    records.push_back(report.substr(at + dump.size(), kLength));
    group = at + dump.size() + kLength + 2;
  }
  return records;
}

// ---------------------------------------------------------------------------
// The site

class HostileDatabase : public ::testing::Test {
 protected:
  // The good database, built once by the suite's own code.
  static void SetUpTestSuite() {
    good_ = new DatabaseFiles;
    EngineSite site;
    std::vector<SetDefinition> sets;
    for (int n = 1; n <= kSets; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "D%02d.ANS", n);
      sets.push_back(site.Set(n, name, {"ONE.ANS"}));
    }
    ASSERT_TRUE(site.WriteDatabase(sets, {10, 20}));
    good_->dat = ReadFile(site / "KALIVEN.DAT");
    good_->ix = ReadFile(site / "KALIVEN.IX");
    good_->dia = ReadFile(site / "KALIVEN.DIA");
    ASSERT_EQ(good_->dat.size(), (kSets + 1) * kLength);
    ASSERT_EQ(GetLong(good_->dat, 0), 20);
  }
  static void TearDownTestSuite() { delete good_; }

  // A site holding the good database with damage applied.
  void Install(EngineSite& site, const Damage& damage) {
    DatabaseFiles files = *good_;
    damage.apply(files);
    site.WriteScreen("ONE.ANS", "\x1b[1;33mHELLO\r\n");
    WriteFile(site / "KALIVEN.DAT", files.dat);
    if (files.hasIx) WriteFile(site / "KALIVEN.IX", files.ix);
    if (files.hasDia) WriteFile(site / "KALIVEN.DIA", files.dia);
    damaged_ = files;
  }

  ProcessResult RunPack(const EngineSite& site) {
    ProcessOptions options;
    options.workingDirectory = site.path();
    options.timeoutSeconds = 60;
    return RunProcess(ProgramPath("prundex"), {}, options);
  }

  static DatabaseFiles* good_;
  DatabaseFiles damaged_;
};

DatabaseFiles* HostileDatabase::good_ = nullptr;

// The engine opens the damaged database and runs, or ends with exit code 30
// and the store's error number and message in its log, with the advice to
// run the pack utility where that helps; it never changes a live record
// (all sets rotate at random, so no sequential marker is written back).
TEST_F(HostileDatabase, EngineRunsOrEndsWithTheStoreError) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    EngineSite site;
    Install(site, damage);
    const ProcessResult run = site.Run();
    ASSERT_LT(run.exitCode, 128) << "crashed or hung\n" << run.output;
    const std::string log = site.Log();
    if (damage.engineError != 0) {
      EXPECT_EQ(run.exitCode, 30) << run.output;
      EXPECT_THAT(log, HasSubstr("@  Unable to open file database. Error = " + std::to_string(damage.engineError) +
                                 "\r\n" + StoreMessage(damage.engineError) + "\r\n"));
      // A damaged file is a file defect, and the log says to rebuild. The
      // pack utility mends all of them but a data file without its header
      // (no record is left to rebuild from: it reports 10070).
      const bool defect = damage.engineError == 10010 || damage.engineError == 10060 ||
                          damage.engineError == 10120 || damage.engineError == 10180;
      EXPECT_EQ(log.find("@  Run PRUNDEX to rebuild the database.") != std::string::npos, defect) << log;
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_THAT(log, HasSubstr("# ENDING KALIVEN!")) << log;
    }
    EXPECT_EQ(LiveRecords(ReadFile(site / "KALIVEN.DAT")), LiveRecords(damaged_.dat));
  }
}

// The pack utility rebuilds the database from what the data file still holds
// (every complete live record, in order), or reports the store's error and
// message and ends with exit code 10 leaving the records where they were.
TEST_F(HostileDatabase, PackRepairsOrReportsTheStoreError) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    EngineSite site;
    Install(site, damage);
    const std::vector<std::string> before = LiveRecords(damaged_.dat);
    const ProcessResult run = RunPack(site);
    ASSERT_LT(run.exitCode, 128) << "crashed or hung\n" << run.output;
    const std::string base = DosPathOf(site.path()) + "\\KALIVEN";
    if (damage.packError == 0) {
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_EQ(CheckFileblock(base), std::vector<std::string>{});
      // Every record is kept, or is in the report of records the keys refused.
      std::vector<std::string> after = LiveRecords(ReadFile(site / "KALIVEN.DAT"));
      const std::vector<std::string> reported = ReportedRecords(ReadFile(site / "KALIVEN.MSG"));
      after.insert(after.end(), reported.begin(), reported.end());
      std::vector<std::string> expected = before;
      std::sort(after.begin(), after.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_TRUE(after == expected) << reported.size() << " reported";
      // The repaired database serves the engine again.
      const ProcessResult engine = site.Run();
      EXPECT_EQ(engine.exitCode, 0) << engine.output;
    } else {
      EXPECT_EQ(run.exitCode, 10) << run.output;
      EXPECT_THAT(run.output, HasSubstr(" ERROR  : " + std::to_string(damage.packError))) << run.output;
      EXPECT_THAT(run.output, HasSubstr(StoreMessage(damage.packError))) << run.output;
      std::string kept = ReadFile(site / "KALIVEN.DAT");
      if (LiveRecords(kept) != before) kept = ReadFile(site / "KALIVEN.SAV");
      EXPECT_EQ(LiveRecords(kept), before);
    }
  }
}

}  // namespace
}  // namespace kaliven::test
