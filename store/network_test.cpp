// Shared fileblocks: change notification between stations, lock conflicts
// and their timeouts, the dialog file in save mode and its states at open,
// and the repair of a journal left by a stopped station.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/child_process_testing.h"
#include "store/check.h"
#include "store/crashing_files_testing.h"
#include "store/network_testing.h"

namespace kaliven::test {
namespace {

using platform::testing::ChildProcess;

// Remembers every positioned read (offset and length) of the store.
class RecordingFiles : public CrashingFiles {
 public:
  uint16_t ReadAt(platform::Handle h, uint64_t o, void* b, uint32_t c, uint32_t& got) override {
    reads.emplace_back(o, c);
    return CrashingFiles::ReadAt(h, o, b, c, got);
  }
  bool Read(uint64_t offset, uint32_t count) const {
    return std::find(reads.begin(), reads.end(), std::make_pair(offset, count)) != reads.end();
  }
  std::vector<std::pair<uint64_t, uint32_t>> reads;
};

class NetworkTest : public NetworkStoreTest {
 protected:
  void SetUp() override {
    NetworkStoreTest::SetUp();
    CreateNet();
  }

  // Adds a record with its two keys under the lock.
  static int32_t AddWithKeys(Fileblock* fb, const std::string& text, const std::string& key1,
                             const std::string& key2) {
    LockFileblock(fb);
    EXPECT_STORE_OK();
    int32_t n = 0;
    const auto record = MakeRecord(kLength, text);
    AddRecord(fb, n, record.data());
    EXPECT_STORE_OK();
    AddKey(fb, 1, n, key1);
    EXPECT_STORE_OK();
    AddKey(fb, 2, n, key2);
    EXPECT_STORE_OK();
    UnlockFileblock(fb);
    EXPECT_STORE_OK();
    return n;
  }

  static uint8_t SlotOf(const std::string& dialog, int node) {
    return static_cast<uint8_t>(dialog.at(static_cast<size_t>(3 + node)));
  }
};

// Index file layout of NET: key 1 pages of 62 * (6 + 9) + 6 = 936 bytes,
// key 2 pages of 62 * (8 + 9) + 6 = 1060; an index record holds both.
constexpr uint32_t kKey1Page = 936;
constexpr uint32_t kKey2Page = 1060;
constexpr uint64_t kIndexRecord = kKey1Page + kKey2Page;

TEST_F(NetworkTest, AStationSeesAnotherStationsChangeAtItsNextRead) {
  Fileblock* one = OpenAs(1, false);
  Fileblock* two = OpenAs(2, false);
  AddWithKeys(one, "first", "KEY001", "DEST");
  int32_t n = 0;
  FindKey(two, 1, n, "KEY001");  // station 2 now caches page 1 of both keys
  ASSERT_STORE_OK();
  FindKey(two, 2, n, "DEST");
  ASSERT_STORE_OK();
  EXPECT_EQ(SlotOf(Dialog(), 2), 0);

  const int32_t second = AddWithKeys(one, "second", "KEY002", "DEST");
  const std::string announced = Dialog();
  EXPECT_EQ(SlotOf(announced, 2), 0x0F) << "bits 0..3: data header, both keys, something changed";
  EXPECT_EQ(SlotOf(announced, 1), 0) << "a station does not notify itself";

  RecordingFiles recording;
  platform::SetFiles(&recording);
  FindKey(two, 1, n, "KEY002");
  platform::SetFiles(nullptr);
  ASSERT_STORE_OK();
  EXPECT_EQ(n, second);
  EXPECT_TRUE(recording.Read(0, 21)) << "data header re-read";
  EXPECT_TRUE(recording.Read(0, 26)) << "key 1 header re-read";
  EXPECT_TRUE(recording.Read(kKey1Page, 26)) << "key 2 header re-read";
  EXPECT_TRUE(recording.Read(kIndexRecord, kKey1Page)) << "cached page of key 1 dropped";
  EXPECT_EQ(SlotOf(Dialog(), 2), 0) << "slot cleared once applied";

  recording.reads.clear();
  platform::SetFiles(&recording);
  FindKey(two, 2, n, "DEST");
  const int32_t used = UsedRecords(two);
  platform::SetFiles(nullptr);
  EXPECT_STORE_OK();
  EXPECT_EQ(used, 2);
  EXPECT_TRUE(recording.Read(kIndexRecord + kKey1Page, kKey2Page)) << "cached page of key 2 dropped";
  EXPECT_FALSE(recording.Read(0, 26)) << "nothing changed since: no header is read again";
  CloseFileblock(one);
  CloseFileblock(two);
}

TEST_F(NetworkTest, ClosingALockedFileblockWritesBackAndReleasesTheLock) {
  for (const bool saveMode : {false, true}) {
    SCOPED_TRACE(saveMode ? "save mode" : "without save mode");
    Fileblock* one = OpenAs(1, saveMode);
    Fileblock* two = OpenAs(2, saveMode);
    const std::string key = saveMode ? "SAVED" : "PLAIN";
    int32_t n = 0;
    FindKey(two, 1, n, key);
    EXPECT_STORE_ERROR(10200);
    LockFileblock(one);
    const auto record = MakeRecord(kLength, key);
    AddRecord(one, n, record.data());
    AddKey(one, 1, n, key);
    ASSERT_STORE_OK();
    CloseFileblock(one);
    ASSERT_STORE_OK();
    const uint64_t slept = clock_.TotalSleptMs();
    FindKey(two, 1, n, key);
    EXPECT_STORE_OK();
    LockFileblock(two);
    EXPECT_STORE_OK();
    EXPECT_EQ(clock_.TotalSleptMs(), slept) << "no lock left behind";
    UnlockFileblock(two);
    CloseFileblock(two);
  }
}

// Station 1 holds a lock; station 2 (or a station 3 opening) meets it.
TEST_F(NetworkTest, LockConflictsWaitTheirTimeoutOnTheClock) {
  enum class Hold { Exclusive, Read, ReleasedAfterASecond };
  enum class Try { Lock, FindKey, ReadLock, Open };
  const struct {
    Hold hold;
    Try attempt;
    uint16_t error;   // 0: succeeds
    uint64_t sleptMs; // waited on the clock
  } cases[] = {
      {Hold::Exclusive, Try::Lock, 10330, 24 * 123},
      {Hold::Exclusive, Try::FindKey, 10399, 6 * 123},
      {Hold::Exclusive, Try::ReadLock, 10332, 6 * 123},
      {Hold::Exclusive, Try::Open, 10355, 24 * 123},
      {Hold::Read, Try::Lock, 10330, 24 * 123},
      {Hold::Read, Try::FindKey, 0, 0},
      {Hold::Read, Try::ReadLock, 0, 0},
      {Hold::Read, Try::Open, 0, 0},
      {Hold::ReleasedAfterASecond, Try::Lock, 0, 9 * 123},
      {Hold::ReleasedAfterASecond, Try::Open, 0, 9 * 123},
  };
  Fileblock* one = OpenAs(1, true);
  AddWithKeys(one, "first", "KEY001", "DEST");
  Fileblock* two = OpenAs(2, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "hold " << static_cast<int>(c.hold) << " try " << static_cast<int>(c.attempt));
    if (c.hold == Hold::Read) {
      ReadLockFileblock(one);
    } else {
      LockFileblock(one);
    }
    ASSERT_STORE_OK();
    const uint64_t start = clock_.TotalSleptMs();
    if (c.hold == Hold::ReleasedAfterASecond) {
      clock_.OnSleep([&, start](uint64_t) {
        // The holder lets go while the other waits (a no-op once done).
        if (clock_.TotalSleptMs() - start >= 1000) UnlockFileblock(one);
      });
    }
    Fileblock* three = nullptr;
    int32_t n = 0;
    switch (c.attempt) {
      case Try::Lock: LockFileblock(two); break;
      case Try::FindKey: FindKey(two, 1, n, "KEY001"); break;
      case Try::ReadLock: ReadLockFileblock(two); break;
      case Try::Open:
        NodeId = 3;
        OpenFileblock(three, Dos("NET"), false, false, true, true);
        break;
    }
    const bool ok = StoreOk;
    const uint16_t error = StoreError;
    const uint8_t errorClass = StoreErrorClass();
    clock_.OnSleep(nullptr);
    EXPECT_EQ(clock_.TotalSleptMs() - start, c.sleptMs);
    if (c.error == 0) {
      EXPECT_TRUE(ok) << error;
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(errorClass, 2);
    }
    if (three != nullptr) CloseFileblock(three);
    UnlockFileblock(two);
    EXPECT_STORE_OK();
    UnlockFileblock(one);
    EXPECT_STORE_OK();
  }
  // After all that both stations still agree on the contents.
  EXPECT_EQ(VisibleContents(one, kLength, 2), VisibleContents(two, kLength, 2));
  CloseFileblock(one);
  CloseFileblock(two);
}

TEST_F(NetworkTest, AFailedLockKeepsTheReadLockItReplaced) {
  Fileblock* two = OpenAs(2, true);
  Fileblock* three = OpenAs(3, true);
  ReadLockFileblock(two);
  ReadLockFileblock(three);
  ASSERT_STORE_OK();
  LockFileblock(two);  // station 3's read lock is in the way
  EXPECT_STORE_ERROR(10330);
  UnlockFileblock(three);
  LockFileblock(three);
  EXPECT_STORE_ERROR(10330);  // station 2 holds its read lock again
  UnlockFileblock(two);
  LockFileblock(three);
  EXPECT_STORE_OK();
  UnlockFileblock(three);
  CloseFileblock(two);
  CloseFileblock(three);
}

// A repair needs every other slot at once and tries only once: a reader
// elsewhere makes it fail at once, and the next read repairs.
TEST_F(NetworkTest, ARepairWaitsForNoReader) {
  Fileblock* two = OpenAs(2, true);
  Fileblock* three = OpenAs(3, true);
  ReadLockFileblock(three);
  ASSERT_STORE_OK();
  WriteFile(Host("NET.DIA"), std::string(1, '\0'));  // as a station stopped inside a lock leaves it
  int32_t n = 0;
  FindKey(two, 1, n, "KEY001");
  EXPECT_STORE_ERROR(10330);
  EXPECT_EQ(clock_.TotalSleptMs(), 0u);
  UnlockFileblock(three);
  FindKey(two, 1, n, "KEY001");
  EXPECT_STORE_ERROR(10200);
  EXPECT_EQ(Dialog().size(), 254u);
  CloseFileblock(two);
  CloseFileblock(three);
}

// The one test on the real clock: another process holds the lock.
TEST_F(NetworkTest, ALockHeldByAnotherProcessTimesOutInRealTime) {
  platform::SetClock(nullptr);
  const std::string base = Dos("NET");
  ChildProcess holder([base](ChildProcess::Channel& channel) {
    NodeId = 1;
    Fileblock* fb = nullptr;
    OpenFileblock(fb, base, false, false, true, true);
    if (channel.Receive() != 'G') return 1;
    LockFileblock(fb);
    if (!StoreOk) return 1;
    channel.Send('L');
    channel.Receive();
    UnlockFileblock(fb);
    channel.Send(StoreOk ? 'U' : 'E');
    channel.Receive();
    return 0;
  });
  Fileblock* two = OpenAs(2, true);
  holder.Send('G');
  ASSERT_EQ(holder.Receive(), 'L');
  auto timed = [](const std::function<void()>& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  const auto lockMs = timed([&] { LockFileblock(two); });
  EXPECT_STORE_ERROR(10330);
  EXPECT_EQ(StoreErrorClass(), 2);
  EXPECT_GE(lockMs, 2900);
  EXPECT_LT(lockMs, 4500);
  int32_t n = 0;
  const auto findMs = timed([&] { FindKey(two, 1, n, "KEY001"); });
  EXPECT_STORE_ERROR(10399);
  EXPECT_EQ(StoreErrorClass(), 2);
  EXPECT_GE(findMs, 700);
  EXPECT_LT(findMs, 1800);
  holder.Send('R');
  EXPECT_EQ(holder.Receive(), 'U');
  LockFileblock(two);
  EXPECT_STORE_OK();
  UnlockFileblock(two);
  holder.Send('Q');
  EXPECT_EQ(holder.Wait(), 0);
  CloseFileblock(two);
}

TEST_F(NetworkTest, SaveModeKeepsTheJournalInTheDialogFileWhileLocked) {
  Fileblock* one = OpenAs(1, true);
  LockFileblock(one);
  ASSERT_STORE_OK();
  EXPECT_EQ(Dialog().size(), 1u);
  int32_t n = 0;
  const auto record = MakeRecord(kLength, "first");
  AddRecord(one, n, record.data());
  AddKey(one, 1, n, "KEY001");
  AddKey(one, 2, n, "DEST");
  ASSERT_STORE_OK();
  // The journal of the whole locked sequence, and nothing in the files yet.
  EXPECT_GT(Dialog().size(), 34u);
  EXPECT_EQ(Dialog().substr(1, 2), std::string("\xE8\x03", 2)) << "a header entry first";
  EXPECT_EQ(ReadFile(Host("NET.DAT")).size(), static_cast<size_t>(kLength)) << "the record waits for the unlock";
  UnlockFileblock(one);
  ASSERT_STORE_OK();
  const std::string dialog = Dialog();
  ASSERT_EQ(dialog.size(), 254u);
  EXPECT_EQ(dialog.substr(1, 2), std::string("\xD0\x07", 2));
  for (int node = 0; node <= 250; ++node) EXPECT_EQ(SlotOf(dialog, node), node == 1 ? 0 : 0xFF) << node;
  CloseFileblock(one);
}

TEST_F(NetworkTest, TheDialogFileAtOpen) {
  const std::string valid = std::string(1, '\0') + "\xD0\x07" + std::string(251, '\x00');
  const std::string marked = std::string(1, '\0') + "\xD0\x07" + std::string(2, '\x0F') + std::string(249, '\0');
  const struct {
    const char* what;
    bool exists;
    std::string before;
    bool readOnly;       // (read-only opens here are without network)
    uint16_t error;      // of the open
    std::string after;   // "" : a fresh slot area (all others FFh, own 0)
  } cases[] = {
      {"missing", false, "", false, 0, ""},
      {"fresh", true, std::string(1, '\0'), false, 0, ""},
      {"valid is kept", true, marked, false, 0, marked},
      {"marker alone: empty journal", true, std::string(1, '\0') + "\xD0\x07", false, 0, ""},
      {"slot area cut short", true, valid.substr(0, 100), false, 0, ""},
      {"no marker, no journal: nothing to replay", true, std::string(254, '\0'), false, 0, ""},
      {"read-only, valid", true, valid, true, 0, valid},
      {"read-only, fresh", true, std::string(1, '\0'), true, 0, std::string(1, '\0')},
      {"read-only, needs repair", true, valid.substr(0, 100), true, 10440, valid.substr(0, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(Host("NET.DIA").c_str());
    if (c.exists) WriteFile(Host("NET.DIA"), c.before);
    NodeId = 7;
    Fileblock* fb = nullptr;
    OpenFileblock(fb, Dos("NET"), c.readOnly, false, true, !c.readOnly);
    if (c.error == 0) {
      EXPECT_STORE_OK();
    } else {
      EXPECT_STORE_ERROR(c.error);
      EXPECT_EQ(fb, nullptr);
    }
    if (fb != nullptr) CloseFileblock(fb);
    const std::string dialog = Dialog();
    if (!c.after.empty()) {
      EXPECT_EQ(dialog, c.after);
      EXPECT_TRUE(FileExists(Host("NET.DIA")));
    } else {
      ASSERT_EQ(dialog.size(), 254u);
      EXPECT_EQ(dialog.substr(1, 2), std::string("\xD0\x07", 2));
      for (int node = 0; node <= 250; ++node) EXPECT_EQ(SlotOf(dialog, node), node == 7 ? 0 : 0xFF) << node;
    }
  }
}

TEST_F(NetworkTest, StationNumbersOutsideTheSlotsAreRefused) {
  for (const uint16_t node : {0, 251, 65535}) {
    SCOPED_TRACE(node);
    NodeId = node;
    Fileblock* fb = nullptr;
    OpenFileblock(fb, Dos("NET"), false, false, true, true);
    EXPECT_STORE_ERROR(10306);
    EXPECT_EQ(StoreErrorClass(), 2);
    EXPECT_EQ(fb, nullptr);
  }
  NodeId = 250;
  Fileblock* last = nullptr;
  OpenFileblock(last, Dos("NET"), false, false, true, true);
  EXPECT_STORE_OK();
  CloseFileblock(last);
}

TEST_F(NetworkTest, ChangesNeedTheExclusiveLock) {
  Fileblock* fb = OpenAs(1, true);
  const int32_t n = AddWithKeys(fb, "first", "KEY001", "DEST");
  const auto record = MakeRecord(kLength, "changed");
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"AddRecord", [&] { int32_t added = 0; AddRecord(fb, added, record.data()); }},
      {"DeleteRecord", [&] { DeleteRecord(fb, n); }},
      {"AddKey", [&] { AddKey(fb, 1, n, "KEY002"); }},
      {"DeleteKey", [&] { DeleteKey(fb, 1, n, "KEY001"); }},
      {"PutRecord", [&] { PutRecord(fb, n, record.data(), false); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    EXPECT_STORE_ERROR(10398);
  }
  PutRecord(fb, n, record.data(), true);  // the caller vouches for the lock
  EXPECT_STORE_OK();
  EXPECT_EQ(VisibleContents(fb, kLength, 2), "changed,|KEY001=changed,|DEST=changed,|");
  CloseFileblock(fb);
}

TEST_F(NetworkTest, AllReadOnlyStationsTakeNoLocks) {
  Fileblock* one = OpenAs(1, false);
  AddWithKeys(one, "first", "KEY001", "DEST");
  LockFileblock(one);
  ASSERT_STORE_OK();
  NodeId = 2;
  Fileblock* reader = nullptr;
  OpenFileblock(reader, Dos("NET"), false, true, false, true);
  ASSERT_STORE_OK();
  LockFileblock(reader);
  EXPECT_STORE_OK();
  int32_t n = 0;
  AddRecord(reader, n, MakeRecord(kLength, "refused").data());
  EXPECT_STORE_ERROR(10398);  // a reader never holds the lock a change needs
  FindKey(reader, 1, n, "KEY001");
  EXPECT_STORE_OK();
  EXPECT_EQ(UsedRecords(reader), 1);
  UnlockFileblock(reader);
  EXPECT_STORE_OK();
  EXPECT_EQ(clock_.TotalSleptMs(), 0u) << "nothing waited for the lock station 1 holds";
  CloseFileblock(reader);
  UnlockFileblock(one);
  CloseFileblock(one);
}

TEST_F(NetworkTest, AnAccessRefusedByDosIsReportedAsALock) {
  for (const bool network : {true, false}) {
    Fileblock* fb = nullptr;
    NodeId = 1;
    OpenFileblock(fb, Dos("NET"), false, false, false, network);
    ASSERT_STORE_OK();
    CrashingFiles failing;
    failing.FailNth(CrashingFiles::Operation::Read, 1, platform::dos::kLockViolation, false);
    platform::SetFiles(&failing);
    std::vector<uint8_t> record(kLength);
    ReadRecord(fb, 0, record.data(), true);
    platform::SetFiles(nullptr);
    EXPECT_STORE_ERROR(network ? 10397 : 10140);
    CloseFileblock(fb);
  }
}

// A station stopped inside a locked save-mode change, after any write of
// it, leaves a journal that the next station replays: by its open, at its
// next read, or when it takes the lock.
TEST_F(NetworkTest, AJournalLeftByAStoppedStationIsReplayed) {
  const auto files = [&] {
    return std::vector<std::string>{ReadFile(Host("NET.DAT")), ReadFile(Host("NET.IX")), Dialog()};
  };
  const auto restore = [&](const std::vector<std::string>& saved) {
    WriteFile(Host("NET.DAT"), saved[0]);
    WriteFile(Host("NET.IX"), saved[1]);
    WriteFile(Host("NET.DIA"), saved[2]);
  };
  Fileblock* one = OpenAs(1, true);
  const auto empty = files();
  for (int i = 1; i <= 62; ++i) AddWithKeys(one, "rec" + std::to_string(i), "K" + std::to_string(100 + i), "D");
  CloseFileblock(one);
  const auto prepared = files();
  // The change: a 63rd key splits the only page of key 1.
  auto change = [](Fileblock* fb) { AddKey(fb, 1, 1, "K999"); };
  Fileblock* probe = OpenAs(2, true);
  const std::string before = VisibleContents(probe, kLength, 2);
  LockFileblock(probe);
  change(probe);
  UnlockFileblock(probe);
  ASSERT_STORE_OK();
  const std::string after = VisibleContents(probe, kLength, 2);
  CloseFileblock(probe);

  // Read and Lock: a station opened before the other's last change; Early:
  // opened while the fileblock was still empty (it knows no index page).
  enum class Path { Open, Read, Lock, Early };
  bool sawJournal = false;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("stopped after write " + std::to_string(k));
    restore(prepared);
    const std::string base = Dos("NET");
    ChildProcess child([base, k, change](ChildProcess::Channel&) {
      NodeId = 1;
      Fileblock* fb = nullptr;
      OpenFileblock(fb, base, false, false, true, true);
      LockFileblock(fb);
      if (!StoreOk) return 1;
      CrashingFiles crashing;
      crashing.CrashAfterWrite(k);
      platform::SetFiles(&crashing);
      change(fb);
      UnlockFileblock(fb);  // the change reaches the files here
      return StoreOk ? 0 : 1;
    });
    const int code = child.Wait();
    ASSERT_TRUE(code == 0 || code == CrashingFiles::kCrashExit) << code;
    const auto stopped = files();
    // Stopped with its journal on the disk and the files half written.
    if (code != 0 && stopped[2].size() > 254 && stopped[2].substr(1, 2) != std::string("\xD0\x07", 2)) {
      sawJournal = true;
    }
    for (const Path path : {Path::Open, Path::Read, Path::Lock, Path::Early}) {
      SCOPED_TRACE("repaired by " + std::to_string(static_cast<int>(path)));
      restore(stopped);
      Fileblock* fb = nullptr;
      NodeId = 2;
      if (path == Path::Open) {
        OpenFileblock(fb, Dos("NET"), false, false, true, true);
      } else {
        restore(path == Path::Early ? empty : prepared);
        fb = OpenAs(2, true);
        restore(stopped);
        if (path != Path::Lock) {
          EXPECT_EQ(UsedRecords(fb), 62);
        } else {
          LockFileblock(fb);
          EXPECT_STORE_OK();
          UnlockFileblock(fb);
        }
      }
      ASSERT_STORE_OK();
      const std::string seen = VisibleContents(fb, kLength, 2);
      EXPECT_TRUE(seen == before || seen == after) << seen;
      if (code == 0) {
        EXPECT_EQ(seen, after);
      }
      // The slot area is back (a station stopped before it cut the file to
      // the slot area leaves the journal's tail behind it, which the next
      // lock cuts away).
      const std::string dialog = Dialog();
      EXPECT_GE(dialog.size(), 254u);
      EXPECT_EQ(dialog.substr(1, 2), std::string("\xD0\x07", 2));
      CloseFileblock(fb);
      const auto faults = CheckFileblock(Dos("NET"));
      EXPECT_TRUE(faults.empty()) << faults.front();
    }
    if (code == 0 || HasFailure()) break;
  }
  EXPECT_TRUE(sawJournal);
}

}  // namespace
}  // namespace kaliven::test

namespace kaliven::test {
namespace {

// A second open with a NodeId that is open already waits its turn (class
// 2), in this process or another; other stations are not held up, and a
// read-only or all-read-only open takes no station.
TEST_F(NetworkTest, OneStationPerNodeId) {
  Fileblock* first = OpenAs(5, true);
  ASSERT_NE(first, nullptr);
  NodeId = 5;
  Fileblock* second = nullptr;
  OpenFileblock(second, Dos("NET"), false, false, true, true);
  EXPECT_STORE_ERROR(10355);
  EXPECT_EQ(StoreErrorClass(), 2);
  EXPECT_EQ(second, nullptr);
  Fileblock* other = OpenAs(6, true);
  EXPECT_NE(other, nullptr);
  NodeId = 5;
  Fileblock* reader = nullptr;
  OpenFileblock(reader, Dos("NET"), true, true, false, true);
  EXPECT_STORE_OK();
  CloseFileblock(reader);
  CloseFileblock(first);
  second = OpenAs(5, true);
  EXPECT_NE(second, nullptr);
  CloseFileblock(second);
  CloseFileblock(other);
}

// A read-only station (kaliven --plan) may share the NodeId of a station
// that writes: it opens at once, writes nothing into the dialog file, and
// sees that station's changes although they are never announced to the
// slot they share.
TEST_F(NetworkTest, AReadOnlyStationSharesTheNodeIdOfAWriter) {
  Fileblock* writer = OpenAs(5, true);
  ASSERT_NE(writer, nullptr);
  AddWithKeys(writer, "first", "KEY001", "DEST");
  NodeId = 5;
  Fileblock* reader = nullptr;
  OpenFileblock(reader, Dos("NET"), true, false, false, true);
  ASSERT_STORE_OK();
  EXPECT_EQ(clock_.TotalSleptMs(), 0u) << "no wait for the writer's station";
  int32_t n = 0;
  FindKey(reader, 1, n, "KEY001");
  ASSERT_STORE_OK();
  EXPECT_EQ(UsedRecords(reader), 1);

  const int32_t second = AddWithKeys(writer, "second", "KEY002", "DEST");
  const std::string dialog = Dialog();
  FindKey(reader, 1, n, "KEY002");
  EXPECT_STORE_OK();
  EXPECT_EQ(n, second);
  EXPECT_EQ(UsedRecords(reader), 2);
  std::vector<uint8_t> record(kLength);
  GetRecord(reader, second, record.data());
  EXPECT_STORE_OK();
  EXPECT_EQ(Dialog(), dialog) << "the reader writes nothing";

  // A second writer of that NodeId still waits its turn.
  Fileblock* twin = nullptr;
  OpenFileblock(twin, Dos("NET"), false, false, true, true);
  EXPECT_STORE_ERROR(10355);
  CloseFileblock(reader);
  CloseFileblock(writer);
}

}  // namespace
}  // namespace kaliven::test
