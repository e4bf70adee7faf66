// Long random sequences of record and key operations against a plain
// in-memory model, with the B-tree invariants checked as they go.
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "store/check.h"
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

class ModelTest : public StoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  void Run(uint32_t seed, int operations) {
    const bool saveMode = GetParam();
    Create("MODEL", kLength, {{4, 0}, {6, 1}});
    Fileblock* fb = Open("MODEL", saveMode);
    Model model;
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
        CloseFileblock(fb);
        ASSERT_STORE_OK();
        fb = Open("MODEL", saveMode);
      } else {
        ASSERT_EQ(UsedRecords(fb), static_cast<int32_t>(model.records.size()));
      }
      if (step % 1500 == 1499) {
        FlushFileblock(fb);
        const auto faults = CheckFileblock(Dos("MODEL"));
        ASSERT_TRUE(faults.empty()) << faults.front();
      }
    }
    CloseFileblock(fb);
    const auto faults = CheckFileblock(Dos("MODEL"));
    ASSERT_TRUE(faults.empty()) << faults.front();
  }
};

TEST_P(ModelTest, RandomOperationsMatchTheModel) {
  const int operations = GetParam() ? 500 : 20000;
  Run(20260101, operations);
  if (LongTests()) {
    for (uint32_t seed = 1; seed <= 20; ++seed) Run(seed, 100000);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ModelTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& mode) { return mode.param ? "SaveMode" : "Plain"; });

}  // namespace
}  // namespace kaliven::test
