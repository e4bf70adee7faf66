// A station stopped after any write of a change, or meeting an I/O error,
// leaves a fileblock that the next open brings back to its state before or
// after the change.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/files.h"
#include "store/check.h"
#include "store/crashing_files_testing.h"
#include "store/store_testing.h"

namespace kaliven::test {
namespace {

constexpr int32_t kLength = 40;

// Padding to three digits makes string order equal to number order, so ascending numbers are
// inserted at the end of the key.
std::string Name(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "K%03d", i);
  return text;
}

// The tests put the files into a known state with Prepare, then interrupt a change and compare
// what Contents shows afterwards with the states that States recorded from an undisturbed run.
class CrashTest : public StoreTest {
 protected:
  using Change = std::function<void(Fileblock*)>;

  void SetUp() override {
    StoreTest::SetUp();
    Create("CRASH", kLength, {{4, 0}, {6, 1}});
  }

  // Everything a caller can see: records in use and both keys in order.
  std::string Contents() {
    // Opening is what repairs an interrupted change, so this call may alter the files and not just
    // read them.
    Fileblock* fb = Open("CRASH", true);
    if (fb == nullptr) return "cannot open " + std::to_string(StoreError);
    std::string text;
    const int32_t slots = RecordSlots(fb);
    std::vector<uint8_t> record(kLength);
    for (int32_t n = 1; n <= slots; ++n) {
      GetRecord(fb, n, record.data());
      // A free slot keeps its free list link in these bytes, which is -1 or a slot number from 1
      // up, so four zero bytes mark a record in use.
      if (record[0] == 0 && record[1] == 0 && record[2] == 0 && record[3] == 0) {
        text += std::to_string(n) + "=" + std::string(record.begin() + 4, record.end()) + ";";
      }
    }
    for (uint16_t k = 1; k <= 2; ++k) {
      text += "|";
      int32_t n = 0;
      std::string key;
      FindKey(fb, k, n, "");
      // Walks until NextKey no longer succeeds, which at the end of the key is the normal way out.
      for (NextKey(fb, k, n, key); StoreOk; NextKey(fb, k, n, key)) text += key + ":" + std::to_string(n) + ",";
    }
    CloseFileblock(fb);
    return text;
  }

  // The fileblock must be closed or its process gone. RestoreFiles expects the same order, and the
  // three files belong together: an old data file beside a newer journal would be a state no run
  // produced.
  std::vector<std::string> SaveFiles() {
    return {ReadFile(Host("CRASH.DAT")), ReadFile(Host("CRASH.IX")), ReadFile(Host("CRASH.DIA"))};
  }
  void RestoreFiles(const std::vector<std::string>& files) {
    WriteFile(Host("CRASH.DAT"), files[0]);
    WriteFile(Host("CRASH.IX"), files[1]);
    WriteFile(Host("CRASH.DIA"), files[2]);
  }

  void Prepare(const Change& change) {
    Fileblock* fb = Open("CRASH", true);
    change(fb);
    ASSERT_STORE_OK();
    CloseFileblock(fb);
  }

  // The states a caller may see after `steps` were interrupted anywhere:
  // before the first, after each.
  std::vector<std::string> States(const std::vector<Change>& steps) {
    // The result has one entry more than there are steps. The fileblock is closed around each
    // Contents call, which opens it itself, and the files are put back at the end so that the
    // caller starts from the same point.
    const auto files = SaveFiles();
    std::vector<std::string> states{Contents()};
    Fileblock* fb = Open("CRASH", true);
    for (const Change& step : steps) {
      step(fb);
      EXPECT_STORE_OK();
      CloseFileblock(fb);
      states.push_back(Contents());
      fb = Open("CRASH", true);
    }
    CloseFileblock(fb);
    RestoreFiles(files);
    return states;
  }

  // Stops a child after its k-th write, for every k, while it makes the
  // changes; each time the next open must see one of the states.
  void CrashAtEveryWrite(const std::vector<Change>& steps) {
    const std::vector<std::string> states = States(steps);
    const auto files = SaveFiles();
    // There is no fixed upper limit: the loop ends when k exceeds the number of writes made, which
    // the child shows by exiting with 0.
    for (int k = 1;; ++k) {
      RestoreFiles(files);
      // The simulated stop ends the whole process, so it has to happen in a child. The crashing
      // file layer is installed there only, and the parent keeps its own.
      const pid_t child = fork();
      if (child == 0) {
        CrashingFiles crashing;
        crashing.CrashAfterWrite(k);
        platform::SetFiles(&crashing);
        Fileblock* fb = nullptr;
        OpenFileblock(fb, Dos("CRASH"), false, false, true, false);
        for (const Change& step : steps) step(fb);
        // Leaves without closing the fileblock and without running the test framework's exit code
        // in the child. The finished changes must therefore be found by the next open even with no
        // close.
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      const int code = WEXITSTATUS(status);
      ASSERT_TRUE(code == 0 || code == CrashingFiles::kCrashExit) << code;
      SCOPED_TRACE("stopped after write " + std::to_string(k));
      // Must come before CheckFileblock, which reads the files as they are and would report a
      // half-made change that the open has yet to repair.
      const std::string seen = Contents();
      EXPECT_NE(std::find(states.begin(), states.end(), seen), states.end()) << seen;
      const auto faults = CheckFileblock(Dos("CRASH"));
      EXPECT_TRUE(faults.empty()) << faults.front();
      // Nothing was interrupted, so an earlier state is no longer acceptable.
      if (code == 0) {
        EXPECT_EQ(seen, states.back());
        break;
      }
      if (HasFailure()) break;
    }
  }

  static Change AddRecords(int count) {
    return [count](Fileblock* fb) {
      for (int i = 0; i < count; ++i) {
        int32_t n = 0;
        const auto record = MakeRecord(kLength, "rec" + std::to_string(i));
        AddRecord(fb, n, record.data());
      }
    };
  }
  // Both ends are included, and the number serves as record number and key, so records up to the
  // highest number must have been added before.
  static Change AddNames(int from, int to) {
    return [from, to](Fileblock* fb) {
      for (int i = from; i <= to; ++i) AddKey(fb, 1, i, Name(i));
    };
  }
};

// The counts in this and the next two tests depend on the page capacity. With 62 entries to a
// page, 62 names fill the root, and the 63rd forces a split into 31, one in the new root, and 31.
TEST_F(CrashTest, AddThatSplitsAPage) {
  Prepare([](Fileblock* fb) {
    AddRecords(100)(fb);
    AddNames(1, 62)(fb);
  });
  CrashAtEveryWrite({AddNames(63, 63)});
}

// With the same capacity, 94 names in ascending order are 31 on the left, one in the root and 62
// on the right. The 95th finds the right page full while its left sibling has room.
TEST_F(CrashTest, AddThatRotatesIntoASibling) {
  Prepare([](Fileblock* fb) {
    AddRecords(100)(fb);
    AddNames(1, 94)(fb);
  });
  CrashAtEveryWrite({AddNames(95, 95)});
}

// With 31 as the half page, 64 names lie as 31, 1 and 32. Deleting the first borrows from the
// right and leaves 31, 1, 31, so the next deletion finds no entry to spare.
TEST_F(CrashTest, DeleteThatMerges) {
  Prepare([](Fileblock* fb) {
    AddRecords(100)(fb);
    AddNames(1, 64)(fb);
    DeleteKey(fb, 1, 1, Name(1));
  });
  CrashAtEveryWrite({[](Fileblock* fb) { DeleteKey(fb, 1, 2, Name(2)); }});
}

// Slots 2 and 4 are free at the start, so the add can take one of them while the other stays on
// the list. Deleting record 3 then extends that list, with three states accepted in all.
TEST_F(CrashTest, RecordReusedFromTheFreeList) {
  Prepare([](Fileblock* fb) {
    AddRecords(5)(fb);
    DeleteRecord(fb, 2);
    DeleteRecord(fb, 4);
  });
  CrashAtEveryWrite({AddRecords(1), [](Fileblock* fb) { DeleteRecord(fb, 3); }});
}

TEST_F(CrashTest, UpdateOfBothKeys) {
  Prepare([](Fileblock* fb) {
    AddRecords(40)(fb);
    for (int i = 1; i <= 40; ++i) {
      AddKey(fb, 1, i, Name(i));
      // Many records share a string here: 7 % 3 = 1 puts record 7 under D1 together with 1, 4, 10
      // and others, so its removal below must pick the entry by record number.
      AddKey(fb, 2, i, "D" + std::to_string(i % 3));
    }
  });
  // The five steps are separate changes, so a stop between them may show record 7 missing from one
  // or both keys. Only a state inside a single step is refused.
  CrashAtEveryWrite({
      [](Fileblock* fb) { DeleteKey(fb, 1, 7, Name(7)); },
      [](Fileblock* fb) { DeleteKey(fb, 2, 7, "D1"); },
      [](Fileblock* fb) {
        const auto record = MakeRecord(kLength, "changed");
        PutRecord(fb, 7, record.data(), true);
      },
      [](Fileblock* fb) { AddKey(fb, 1, 7, "NEW7"); },
      [](Fileblock* fb) { AddKey(fb, 2, 7, "D9"); },
  });
}

TEST_F(CrashTest, JournalCutShortAtEveryByte) {
  Prepare([](Fileblock* fb) {
    AddRecords(100)(fb);
    AddNames(1, 62)(fb);
  });
  const auto before = SaveFiles();
  // Find the crash point that leaves the longest journal behind.
  std::vector<std::string> longest;
  for (int k = 1; k < 12; ++k) {
    RestoreFiles(before);
    const pid_t child = fork();
    if (child == 0) {
      CrashingFiles crashing;
      crashing.CrashAfterWrite(k);
      platform::SetFiles(&crashing);
      Fileblock* fb = nullptr;
      OpenFileblock(fb, Dos("CRASH"), false, false, true, false);
      AddNames(63, 63)(fb);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WEXITSTATUS(status) != CrashingFiles::kCrashExit) break;
    // Saved before anything opens the fileblock again, since an open would act on the journal.
    const auto files = SaveFiles();
    if (longest.empty() || files[2].size() > longest[2].size()) longest = files;
  }
  ASSERT_GT(longest[2].size(), 100u);
  // Runs through all prefixes up to the full journal, with the data and index files left as the
  // stop left them. The open must either succeed or report 10180.
  for (size_t cut = 1; cut <= longest[2].size(); ++cut) {
    RestoreFiles(longest);
    WriteFile(Host("CRASH.DIA"), longest[2].substr(0, cut));
    Fileblock* fb = nullptr;
    OpenFileblock(fb, Dos("CRASH"), false, false, true, false);
    if (StoreOk) {
      CloseFileblock(fb);
    } else {
      EXPECT_EQ(StoreError, 10180) << cut;
    }
  }
}

TEST_F(CrashTest, IoErrorsAreReportedAndRepaired) {
  Prepare([](Fileblock* fb) {
    AddRecords(100)(fb);
    AddNames(1, 62)(fb);
  });
  const auto files = SaveFiles();
  const std::vector<std::string> states = States({AddNames(63, 63)});
  const struct {
    CrashingFiles::Operation operation;
    uint16_t dosError;
  } faults[] = {{CrashingFiles::Operation::Read, platform::dos::kDriveNotReady},
                {CrashingFiles::Operation::Write, platform::dos::kDriveNotReady},
                {CrashingFiles::Operation::Write, platform::dos::kDiskFull},
                {CrashingFiles::Operation::Flush, platform::dos::kDriveNotReady}};
  // Tries the failure once and as a lasting one, since later operations, such as those that undo
  // the change, may then fail as well.
  for (const auto& fault : faults) {
    for (bool fromThenOn : {false, true}) {
      for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE("operation " + std::to_string(static_cast<int>(fault.operation)) + " k " + std::to_string(k) +
                     (fromThenOn ? " from then on" : " once"));
        RestoreFiles(files);
        Fileblock* fb = Open("CRASH", true);
        CrashingFiles failing;
        failing.FailNth(fault.operation, k, fault.dosError, fromThenOn);
        // Installed after the open, so that k counts only operations made by AddKey.
        platform::SetFiles(&failing);
        AddKey(fb, 1, 63, Name(63));
        // Both results are taken at once, before the closes and opens below change StoreError or
        // add to the counts.
        const bool reported = !StoreOk;
        const bool hit = failing.Count(fault.operation) >= k;
        // The failing layer must be out before the close and the repairing open, and before the
        // local object goes out of scope.
        platform::SetFiles(nullptr);
        if (hit) {
          EXPECT_TRUE(reported) << "a failed operation was reported as a success";
        }
        CloseFileblock(fb);
        // The first close can leave fb set; the fileblock must be closed before Contents opens it
        // again.
        if (fb != nullptr) CloseFileblock(fb);
        const std::string seen = Contents();
        EXPECT_NE(std::find(states.begin(), states.end(), seen), states.end()) << seen;
        const auto found = CheckFileblock(Dos("CRASH"));
        EXPECT_TRUE(found.empty()) << found.front();
        // The add made fewer than k such operations, so larger values of k would not fail either.
        if (!hit) break;
      }
    }
  }
}

}  // namespace
}  // namespace kaliven::test
