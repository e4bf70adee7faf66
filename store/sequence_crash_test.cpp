// The programs' locked sequences (the editor's add, update and delete, the
// engine's marker write) against a station stopped after any write, and
// against power cuts that keep any part of what was not yet flushed. Every
// time the next station repairs the fileblock, CheckFileblock finds it
// sound, and every set is as it was before the sequence or as the sequence
// left it, with both its keys: the whole database is the one or the other.
#include <cstdlib>
#include <random>

#include "platform/child_process_testing.h"
#include "store/check.h"
#include "store/crashing_files_testing.h"
#include "store/network_testing.h"
#include "store/power_cut_files_testing.h"
#include "store/sequences_testing.h"

namespace kaliven::test {
namespace {

using platform::testing::ChildProcess;

bool LongTests() { return std::getenv("KALIVEN_LONG_TESTS") != nullptr; }

class SequenceCrashTest : public NetworkStoreTest {
 protected:
  std::string Base() { return Dos("SEQ"); }
  std::vector<std::string> Files() {
    return {ReadFile(Host("SEQ.DAT")), ReadFile(Host("SEQ.IX")), ReadFile(Host("SEQ.DIA"))};
  }
  void Restore(const std::vector<std::string>& files) {
    WriteFile(Host("SEQ.DAT"), files[0]);
    WriteFile(Host("SEQ.IX"), files[1]);
    WriteFile(Host("SEQ.DIA"), files[2]);
  }
  // Opens as another station (which repairs what it finds) and tells what
  // a caller sees; "" with a failure when it cannot.
  std::string SeenAfterRepair() {
    Fileblock* fb = OpenAs(99, true, "SEQ");
    if (fb == nullptr) return "";
    const std::string seen = SeenSets(fb);
    CloseFileblock(fb);
    const auto faults = CheckFileblock(Base());
    EXPECT_TRUE(faults.empty()) << faults.front();
    return seen;
  }
};

// A station stopped right after its k-th write, for every k, in each
// sequence; the sets chosen so that the adds split pages and the deletes
// merge them.
TEST_F(SequenceCrashTest, AStationStoppedAfterAnyWriteLeavesTheSequenceWholeOrUndone) {
  SetModel start = InitialSets(62);
  BuildSets(Base(), start);
  Fileblock* fb = OpenAs(1, true, "SEQ");
  ASSERT_EQ(RunSequence(fb, Sequence{SequenceKind::Add, 63, StoredSet{0, "DEST03", 0}}), 0);
  CloseFileblock(fb);
  start[63] = StoredSet{0, "DEST03", 0};
  const auto prepared = Files();
  const Sequence sequences[] = {
      {SequenceKind::Add, 64, StoredSet{0, "DEST11", 0}},
      {SequenceKind::Update, 7, StoredSet{1, "DEST10", 0}},
      {SequenceKind::Delete, 40, {}},
      {SequenceKind::Marker, 12, StoredSet{0, "DEST00", 1}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(KindName(sequence.kind));
    const std::string before = ExpectedSets(start);
    const std::string after = ExpectedSets(Applied(start, sequence));
    for (int k = 1;; ++k) {
      SCOPED_TRACE("stopped after write " + std::to_string(k));
      Restore(prepared);
      const std::string base = Base();
      ChildProcess child([base, k, sequence](ChildProcess::Channel&) {
        NodeId = 1;
        Fileblock* station = nullptr;
        OpenFileblock(station, base, false, false, true, true);
        if (!StoreOk) return 1;
        CrashingFiles crashing;
        crashing.CrashAfterWrite(k);
        platform::SetFiles(&crashing);
        return RunSequence(station, sequence) == 0 ? 0 : 2;
      });
      const int code = child.Wait();
      ASSERT_TRUE(code == 0 || code == CrashingFiles::kCrashExit) << code;
      const std::string seen = SeenAfterRepair();
      if (code == 0) {
        EXPECT_EQ(seen, after);
        break;
      }
      EXPECT_TRUE(seen == before || seen == after) << seen;
      if (HasFailure()) return;
    }
  }
}

// Thousands of power cuts through random sequences, each at a random write
// or after the sequence returned (then it must be there).
TEST_F(SequenceCrashTest, PowerCutsKeepEverySetBeforeOrAfterItsSequence) {
  SetModel model = InitialSets(60);
  BuildSets(Base(), model);
  std::mt19937 random(20261223);
  const int cuts = LongTests() ? 10000 : 1500;
  const std::map<std::string, std::string> watched = {
      {Dos("SEQ.DAT"), Host("SEQ.DAT")}, {Dos("SEQ.IX"), Host("SEQ.IX")}, {Dos("SEQ.DIA"), Host("SEQ.DIA")}};
  int cutInside = 0;
  for (int trial = 0; trial < cuts; ++trial) {
    const Sequence sequence = RandomSequence(random, model);
    const SetModel after = Applied(model, sequence);
    const int cutAfter = static_cast<int>(random() % 24);  // 0: after the sequence returned
    const uint32_t seed = static_cast<uint32_t>(random());
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + KindName(sequence.kind) + " of set " +
                 std::to_string(sequence.number) + ", cut after write " + std::to_string(cutAfter));
    const std::string base = Base();
    ChildProcess child([&watched, base, seed, cutAfter, sequence](ChildProcess::Channel&) {
      PowerCutFiles power(watched, seed);
      power.CutAfterWrite(cutAfter);
      platform::SetFiles(&power);
      NodeId = 1;
      Fileblock* station = nullptr;
      OpenFileblock(station, base, false, false, true, true);
      if (!StoreOk) return 1;
      if (RunSequence(station, sequence) != 0) return 2;
      power.Cut();
    });
    const int code = child.Wait();
    ASSERT_TRUE(code == PowerCutFiles::kCutExit || code == PowerCutFiles::kCutAfterReturn) << code;
    const std::string seen = SeenAfterRepair();
    if (seen == ExpectedSets(after)) {
      model = after;
    } else {
      ASSERT_NE(code, PowerCutFiles::kCutAfterReturn) << "the sequence had returned: it must be on the disk";
      ASSERT_EQ(seen, ExpectedSets(model));
    }
    if (code == PowerCutFiles::kCutExit) ++cutInside;
  }
  EXPECT_GT(cutInside, cuts / 2);
}

// The flushes each sequence costs: a change is on the disk when the unlock
// returns, with as few flushes as that allows.
TEST_F(SequenceCrashTest, FlushesPerSequence) {
  SetModel model = InitialSets(30);
  BuildSets(Base(), model);
  const std::map<std::string, std::string> watched = {
      {Dos("SEQ.DAT"), Host("SEQ.DAT")}, {Dos("SEQ.IX"), Host("SEQ.IX")}, {Dos("SEQ.DIA"), Host("SEQ.DIA")}};
  const struct {
    Sequence sequence;
    int flushes;
  } cases[] = {
      {{SequenceKind::Add, 31, StoredSet{0, "DEST05", 0}}, 4},
      {{SequenceKind::Update, 31, StoredSet{1, "DEST06", 0}}, 4},
      {{SequenceKind::Marker, 31, StoredSet{1, "DEST06", 1}}, 3},
      {{SequenceKind::Delete, 31, {}}, 4},
  };
  PowerCutFiles counting(watched, 1);
  platform::SetFiles(&counting);
  Fileblock* fb = OpenAs(1, true, "SEQ");
  for (const auto& c : cases) {
    SCOPED_TRACE(KindName(c.sequence.kind));
    const int before = counting.Flushes();
    EXPECT_EQ(RunSequence(fb, c.sequence), 0);
    EXPECT_EQ(counting.Flushes() - before, c.flushes);
  }
  // Refused calls change nothing and flush nothing.
  const int before = counting.Flushes();
  LockFileblock(fb);
  AddKey(fb, 1, 1, "1");
  EXPECT_STORE_ERROR(10230);
  DeleteKey(fb, 2, 1, "NOSUCH");
  EXPECT_STORE_ERROR(10220);
  UnlockFileblock(fb);
  EXPECT_STORE_OK();
  EXPECT_EQ(counting.Flushes(), before);
  CloseFileblock(fb);
  platform::SetFiles(nullptr);
}

}  // namespace
}  // namespace kaliven::test
