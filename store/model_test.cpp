// Long random sequences of record and key operations against a plain
// in-memory model, with the B-tree invariants checked as they go.
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "platform/files.h"
#include "store/check.h"
#include "store/crashing_files_testing.h"
#include "store/store_testing.h"

namespace kaliven::test {
namespace {

constexpr int32_t kLength = 40;

struct Model {
  std::map<int32_t, std::vector<uint8_t>> records;
  std::map<std::string, int32_t> unique;                // key 1
  std::set<std::pair<std::string, int32_t>> duplicates;  // key 2
};

bool LongTests() { return std::getenv("KALIVEN_LONG_TESTS") != nullptr; }

// Plain: no save mode. SaveMode: every call its own sequence. Locked: save
// mode with a network descriptor, changes in locked sequences of random
// length, some of them rolled back by an I/O error.
enum class Mode { Plain, SaveMode, Locked };

// The journal and its rules run as ever; only the waits for the disk are
// left out (a flush has nothing to add where no power is cut), so that long
// runs stay quick. Reads go through the file services, so that a test can
// make one fail.
class FlushFreeFiles : public CrashingFiles {
 public:
  uint16_t Commit(platform::Handle) override { return 0; }
  uint16_t CommitData(platform::Handle) override { return 0; }
};

class ModelTest : public StoreTest, public ::testing::WithParamInterface<Mode> {
 protected:
  void Run(uint32_t seed, int operations) {
    const Mode mode = GetParam();
    const bool saveMode = mode != Mode::Plain;
    const bool locked = mode == Mode::Locked;
    FlushFreeFiles files;
    platform::SetFiles(&files);
    Create("MODEL", kLength, {{4, 0}, {6, 1}});
    Fileblock* fb = Open("MODEL", saveMode, locked);
    Model model;
    Model atLock;  // the model when the running sequence began
    bool holding = false;
    int rolledBack = 0;
    auto endSequence = [&] {
      if (!holding) return;
      UnlockFileblock(fb);
      ASSERT_STORE_OK();
      holding = false;
    };
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    auto randomKey = [&](int maxLength) {
      std::string key(static_cast<size_t>(1 + pick(maxLength)), ' ');
      for (char& c : key) c = static_cast<char>("ABCDEFGH\x90\xFF"[pick(10)]);
      return key;
    };
    auto anyRecord = [&]() -> int32_t {
      if (model.records.empty()) return 0;
      auto it = model.records.begin();
      std::advance(it, pick(static_cast<int>(std::min<size_t>(model.records.size(), 50))));
      return it->first;
    };
    for (int step = 0; step < operations; ++step) {
      const int what = pick(100);
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      const bool changes = what < 83;
      if (locked && changes) {
        if (holding && pick(12) == 0) endSequence();
        if (!holding) {
          LockFileblock(fb);
          ASSERT_STORE_OK();
          holding = true;
          atLock = model;
        }
        if (pick(150) == 0) {
          // The next read fails: a change that needs one rolls back the
          // whole sequence.
          const int32_t n = anyRecord();
          if (n == 0) continue;
          const std::string key = randomKey(3);
          files.FailNth(CrashingFiles::Operation::Read, files.Count(CrashingFiles::Operation::Read) + 1,
                        platform::dos::kDriveNotReady, false);
          AddKey(fb, 2, n, key);
          files.Reset();
          if (!StoreOk && StoreErrorClass() == 3) {
            model = atLock;
            ++rolledBack;
            continue;
          }
          // Nothing had to be read: the key is there (or was a duplicate).
          ASSERT_TRUE(StoreOk || StoreError == 10230) << StoreError;
          if (StoreOk) model.duplicates.emplace(key, n);
          continue;
        }
      }
      if (what < 25) {
        const auto record = MakeRecord(kLength, randomKey(30));
        int32_t n = 0;
        AddRecord(fb, n, record.data());
        ASSERT_STORE_OK();
        ASSERT_EQ(model.records.count(n), 0u);
        model.records[n] = record;
      } else if (what < 30) {
        const int32_t n = anyRecord();
        if (n == 0) continue;
        DeleteRecord(fb, n);
        ASSERT_STORE_OK();
        model.records.erase(n);
      } else if (what < 50) {
        const int32_t n = anyRecord();
        if (n == 0) continue;
        const std::string key = randomKey(4);
        AddKey(fb, 1, n, key);
        const bool fresh = model.unique.emplace(key, n).second;
        if (fresh) {
          ASSERT_STORE_OK();
        } else {
          ASSERT_EQ(StoreError, 10230);
        }
      } else if (what < 65) {
        const int32_t n = anyRecord();
        if (n == 0) continue;
        const std::string key = randomKey(3);
        AddKey(fb, 2, n, key);
        if (model.duplicates.emplace(key, n).second) {
          ASSERT_STORE_OK();
        } else {
          ASSERT_EQ(StoreError, 10230);
        }
      } else if (what < 75) {
        const std::string key = randomKey(4);
        DeleteKey(fb, 1, 0, key);
        if (model.unique.erase(key) == 1) {
          ASSERT_STORE_OK();
        } else {
          ASSERT_EQ(StoreError, 10220);
        }
      } else if (what < 83) {
        // Delete an existing duplicate entry (or a missing one).
        std::pair<std::string, int32_t> entry{randomKey(3), anyRecord()};
        auto it = model.duplicates.lower_bound(entry);
        if (it != model.duplicates.end() && pick(4) != 0) entry = *it;
        DeleteKey(fb, 2, entry.second, entry.first);
        if (model.duplicates.erase(entry) == 1) {
          ASSERT_STORE_OK();
        } else {
          ASSERT_EQ(StoreError, 10220);
        }
      } else if (what < 93) {
        const uint16_t k = static_cast<uint16_t>(1 + pick(2));
        const std::string key = randomKey(k == 1 ? 4 : 3);
        int32_t record = -5;
        FindKey(fb, k, record, key);
        int32_t expected = 0;
        if (k == 1) {
          auto it = model.unique.find(key);
          if (it != model.unique.end()) expected = it->second;
        } else {
          auto it = model.duplicates.lower_bound({key, 0});
          if (it != model.duplicates.end() && it->first == key) expected = it->second;
        }
        if (expected != 0) {
          ASSERT_STORE_OK();
          ASSERT_EQ(record, expected);
          // The next few entries follow in order.
          auto it = model.duplicates.lower_bound({key, 0});
          auto unique = model.unique.find(key);
          for (int i = 0; i < 5; ++i) {
            std::string text = key;
            int32_t next = record;
            NextKey(fb, k, next, text);
            if (k == 1) {
              ++unique;
              if (unique == model.unique.end()) {
                ASSERT_EQ(StoreError, 10250);
                break;
              }
              ASSERT_STORE_OK();
              ASSERT_EQ(text, unique->first);
              ASSERT_EQ(next, unique->second);
            } else {
              ++it;
              if (it == model.duplicates.end()) {
                ASSERT_EQ(StoreError, 10250);
                break;
              }
              ASSERT_STORE_OK();
              ASSERT_EQ(text, it->first);
              ASSERT_EQ(next, it->second);
            }
          }
        } else {
          ASSERT_EQ(StoreError, 10200);
        }
      } else if (what < 96) {
        const int32_t n = anyRecord();
        if (n == 0) continue;
        std::vector<uint8_t> read(kLength);
        GetRecord(fb, n, read.data());
        ASSERT_STORE_OK();
        ASSERT_EQ(read, model.records[n]);
      } else if (what < 97) {
        CloseFileblock(fb);  // ends a locked sequence with its commit
        ASSERT_STORE_OK();
        holding = false;
        fb = Open("MODEL", saveMode, locked);
      } else {
        ASSERT_EQ(UsedRecords(fb), static_cast<int32_t>(model.records.size()));
      }
      if (step % 1500 == 1499) {
        endSequence();
        FlushFileblock(fb);
        const auto faults = CheckFileblock(Dos("MODEL"));
        ASSERT_TRUE(faults.empty()) << faults.front();
      }
    }
    CloseFileblock(fb);
    platform::SetFiles(nullptr);
    const auto faults = CheckFileblock(Dos("MODEL"));
    ASSERT_TRUE(faults.empty()) << faults.front();
    if (locked && operations >= 20000) {
      EXPECT_GT(rolledBack, 0);
    }
  }
};

TEST_P(ModelTest, RandomOperationsMatchTheModel) {
  Run(20260101, 20000);
  if (LongTests()) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      Run(seed, 100000);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ModelTest, ::testing::Values(Mode::Plain, Mode::SaveMode, Mode::Locked),
                         [](const ::testing::TestParamInfo<Mode>& mode) {
                           return mode.param == Mode::Plain ? "Plain" : mode.param == Mode::SaveMode ? "SaveMode" : "Locked";
                         });

}  // namespace
}  // namespace kaliven::test
