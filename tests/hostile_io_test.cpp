// I/O errors under the store: the k-th read, write or flush fails (EIO, or
// ENOSPC on a write; once or from then on) while a change runs, from its
// open to its close. The store must report the failure (never a success),
// and once the faults stop the fileblock must show the state before the
// change or after one of its calls: in save mode through the journal at the
// next open, without save mode through the rebuild that the pack utility
// runs when the update flag was left set. Either way the fileblock passes
// CheckFileblock afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "store/check.h"
#include "store/store.h"
#include "tests/support/test_support.h"

namespace kaliven::test {
namespace {

using platform::FaultInjectingFiles;
using Operation = FaultInjectingFiles::Operation;

constexpr int32_t kLength = 40;
constexpr int kRecords = 70;  // key 1 holds two levels

// Record n: marker 0, key 1 text "nnn", key 2 text "NAMEm" (duplicates).
std::string Key1(int n) {
  std::string text = std::to_string(n);
  return std::string(3 - std::min<size_t>(3, text.size()), '0') + text;
}
std::string Key2(int n) { return "NAME" + std::to_string(n % 5); }
std::vector<uint8_t> Record(int n, const std::string& extra = "") {
  std::vector<uint8_t> record(kLength, 0);
  const std::string text = Key1(n) + Key2(n) + std::string(9 - Key2(n).size(), ' ') + extra;
  std::copy(text.begin(), text.end(), record.begin() + 4);
  return record;
}

// The reorganization's key builder: the keys exactly as the changes add them.
void BuildKey(std::string& key, const void* record, uint16_t keyNumber) {
  const char* bytes = static_cast<const char*>(record) + 4;
  if (keyNumber == 1) key.assign(bytes, 3);
  if (keyNumber == 2) key.assign(bytes + 3, std::string_view(bytes + 3, 9).find(' '));
}

const KeyDescriptor kKeys[] = {{3, 0}, {9, 1}};

struct Mode {
  const char* name;
  bool saveMode;
  bool network;  // network type 2, changes under the fileblock lock (as the engine and the editor)
};
const Mode kModes[] = {{"plain", false, false}, {"save mode", true, false}, {"network and save mode", true, true}};

struct Fault {
  Operation operation;
  int errnoValue;
  const char* name;
};
const Fault kFaults[] = {{Operation::Read, EIO, "read EIO"},
                         {Operation::Write, EIO, "write EIO"},
                         {Operation::Write, ENOSPC, "write ENOSPC"},
                         {Operation::Flush, EIO, "flush EIO"}};

// A change: store calls made one after the other between open and close;
// each step returns false when its call failed.
using Step = std::function<bool(Fileblock*)>;
struct Change {
  const char* name;
  std::vector<Step> steps;
};

Step AddNewRecord() {
  return [](Fileblock* fb) {
    int32_t n = 0;
    const auto record = Record(kRecords + 1);
    AddRecord(fb, n, record.data());
    return StoreOk && n == 1;  // the free slot of set 1
  };
}
Step AddKeyOf(uint16_t key, int32_t n, int set) {
  return [=](Fileblock* fb) {
    AddKey(fb, key, n, key == 1 ? Key1(set) : Key2(set));
    return StoreOk;
  };
}
Step DeleteKeyOf(uint16_t key, int32_t n) {
  return [=](Fileblock* fb) {
    DeleteKey(fb, key, n, key == 1 ? Key1(n) : Key2(n));
    return StoreOk;
  };
}

const Change kChanges[] = {
    {"AddRecord and AddKey", {AddNewRecord(), AddKeyOf(1, 1, kRecords + 1), AddKeyOf(2, 1, kRecords + 1)}},
    {"DeleteKey that merges pages", {DeleteKeyOf(1, 2)}},
    {"PutRecord",
     {[](Fileblock* fb) {
       const auto record = Record(7, "changed");
       PutRecord(fb, 7, record.data(), true);
       return StoreOk;
     }}},
    {"DeleteRecord with both keys",
     {DeleteKeyOf(1, 9), DeleteKeyOf(2, 9), [](Fileblock* fb) {
        DeleteRecord(fb, 9);
        return StoreOk;
      }}},
};

class HostileIo : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::SetFiles(nullptr);
    StoreExit();
  }

  void Start(const Mode& mode) {
    StoreExit();
    NodeId = 1;
    StoreInit(mode.network ? 2 : 0, 40000, 0);
    ASSERT_TRUE(StoreOk) << StoreError;
  }

  Fileblock* Open(const Mode& mode) {
    Fileblock* fb = nullptr;
    OpenFileblock(fb, base_, false, false, mode.saveMode, mode.network);
    return StoreOk ? fb : nullptr;
  }

  // Runs the first steps of a change (all by default) on an open
  // fileblock, under the lock in network mode; stops at a failed call.
  bool Apply(const Mode& mode, Fileblock* fb, const std::vector<Step>& steps, size_t count = SIZE_MAX) {
    if (mode.network) {
      LockFileblock(fb);
      if (!StoreOk) return false;
    }
    bool ok = true;
    for (size_t i = 0; i < steps.size() && i < count && ok; ++i) ok = steps[i](fb);
    if (mode.network) {
      UnlockFileblock(fb);
      ok = ok && StoreOk;
    }
    return ok;
  }

  // Closes fb; false when the first attempt failed (a failed write-back
  // leaves the fileblock open, and a second attempt closes it).
  bool Close(Fileblock*& fb) {
    if (fb == nullptr) return true;
    CloseFileblock(fb);
    const bool ok = StoreOk;
    if (fb != nullptr) CloseFileblock(fb);
    return ok;
  }

  // Runs change with the k-th operation of the fault's kind failing; ok
  // tells whether every call (the close included) reported success. Returns
  // whether the fault struck. A fault that stays leaves a fileblock that
  // cannot be closed: that change runs in a child, which ends as a program
  // would, without closing what it could not close. After a single fault
  // the fileblock is closed again, as the store's exit step would.
  bool RunWithFault(const Mode& mode, const Change& change, const Fault& fault, int k, bool fromThenOn, bool& ok) {
    Fileblock* fb = nullptr;
    auto run = [&](FaultInjectingFiles& faults) {
      faults.FailNth(fault.operation, k, fault.errnoValue, fromThenOn);
      platform::SetFiles(&faults);
      fb = Open(mode);
      bool success = fb != nullptr && Apply(mode, fb, change.steps);
      if (fb != nullptr) CloseFileblock(fb);
      return success && StoreOk;
    };
    if (!fromThenOn) {
      FaultInjectingFiles faults(platform::RealFiles());
      ok = run(faults);
      platform::SetFiles(nullptr);
      if (fb != nullptr) CloseFileblock(fb);
      return faults.Count(fault.operation) >= k;
    }
    const pid_t child = fork();
    if (child == 0) {
      FaultInjectingFiles faults(platform::RealFiles());
      const bool success = run(faults);
      _exit((success ? 1 : 0) | (faults.Count(fault.operation) >= k ? 2 : 0));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    ok = (WEXITSTATUS(status) & 1) != 0;
    return (WEXITSTATUS(status) & 2) != 0;
  }

  // What a caller sees: the records in use (in record order) and both keys.
  std::string Contents(const Mode& mode) {
    Fileblock* fb = Open(mode);
    if (fb == nullptr) return "cannot open: " + std::to_string(StoreError);
    std::string text;
    std::vector<uint8_t> record(kLength);
    const int32_t slots = RecordSlots(fb);
    for (int32_t n = 1; n <= slots; ++n) {
      GetRecord(fb, n, record.data());
      if (record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0) {
        text += std::string(record.begin() + 4, record.end()) + ";";
      }
    }
    for (uint16_t key = 1; key <= 2; ++key) {
      text += "|";
      int32_t n = 0;
      std::string entry;
      for (NextKey(fb, key, n, entry); StoreOk; NextKey(fb, key, n, entry)) text += entry + ",";
    }
    Close(fb);
    return text;
  }

  void Prepare(const Mode& mode) {
    CreateFileblock(base_, kLength, 2, kKeys);
    ASSERT_TRUE(StoreOk) << StoreError;
    Fileblock* fb = Open(mode);
    ASSERT_NE(fb, nullptr) << StoreError;
    const Step fill = [](Fileblock* f) {
                        for (int n = 1; n <= kRecords; ++n) {
                          int32_t number = 0;
                          const auto record = Record(n);
                          AddRecord(f, number, record.data());
                          AddKey(f, 1, number, Key1(n));
                          AddKey(f, 2, number, Key2(n));
                          if (!StoreOk) return false;
                        }
                        // Set 1 goes: key 1's left leaf now holds 31 entries, and
                        // the data file has a free slot.
                        DeleteKey(f, 1, 1, Key1(1));
                        DeleteKey(f, 2, 1, Key2(1));
                        DeleteRecord(f, 1);
                        return StoreOk;
                      };
    ASSERT_TRUE(Apply(mode, fb, {fill})) << StoreError;
    Close(fb);
    ASSERT_EQ(CheckFileblock(base_), std::vector<std::string>{});
  }

  std::vector<std::string> SaveFiles() const {
    return {ReadFile(dir_ / "IO.DAT"), ReadFile(dir_ / "IO.IX"), ReadFile(dir_ / "IO.DIA")};
  }
  void RestoreFiles(const std::vector<std::string>& files) const {
    WriteFile(dir_ / "IO.DAT", files[0]);
    WriteFile(dir_ / "IO.IX", files[1]);
    WriteFile(dir_ / "IO.DIA", files[2]);
  }

  TempDir dir_;
  std::string base_ = DosPathOf(dir_.path()) + "\\IO";
};

TEST_F(HostileIo, FailuresAreReportedAndTheFileblockComesBack) {
  for (const Mode& mode : kModes) {
    Start(mode);
    Prepare(mode);
    const auto files = SaveFiles();
    for (const Change& change : kChanges) {
      // The states a caller may see: before the change and after each of
      // its calls.
      std::vector<std::string> states;
      for (size_t done = 0; done <= change.steps.size(); ++done) {
        RestoreFiles(files);
        Fileblock* fb = Open(mode);
        ASSERT_TRUE(Apply(mode, fb, change.steps, done)) << change.name << " " << StoreError;
        Close(fb);
        states.push_back(Contents(mode));
      }
      ASSERT_NE(states.front(), states.back()) << change.name;

      for (const Fault& fault : kFaults) {
        for (bool fromThenOn : {false, true}) {
          for (int k = 1;; ++k) {
            SCOPED_TRACE(std::string(mode.name) + ", " + change.name + ", " + fault.name + ", k " + std::to_string(k) +
                         (fromThenOn ? " from then on" : " once"));
            RestoreFiles(files);
            bool ok = false;
            const bool hit = RunWithFault(mode, change, fault, k, fromThenOn, ok);
            if (hit) {
              EXPECT_FALSE(ok) << "a failed operation was reported as a success";
            }

            // The repair the suite offers: the journal at the next open in
            // save mode, the rebuild when the update flag was left set.
            std::string seen = Contents(mode);
            if (seen == "cannot open: 10010") {
              ReorganizeFileblock(base_, kLength, 2, kKeys, BuildKey);
              EXPECT_TRUE(StoreOk) << StoreError;
              seen = Contents(mode);
            }
            EXPECT_NE(std::find(states.begin(), states.end(), seen), states.end()) << seen;
            EXPECT_EQ(CheckFileblock(base_), std::vector<std::string>{});
            if (!hit || HasFailure()) break;
          }
          if (HasFailure()) return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kaliven::test
