/*
 * Runs the fault-injecting wrapper against real files in a temporary folder, with injected errors,
 * a shortened write, a process killed after a chosen write, and installation for the whole
 * process. Faults are armed first and then met by ordinary calls. Results are judged by DOS codes,
 * operation counts and the bytes on disk.
 */
#include "platform/fault_injection.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/child_process_testing.h"
#include "platform/posix_files.h"
#include "tests/support/test_support.h"

namespace kaliven::platform {
namespace {

using Op = FaultInjectingFiles::Operation;

class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(faults_.Create(path_, h_), dos::kOk); }
  void TearDown() override {
    if (h_ != kNoHandle) RealFiles().Close(h_);
  }
  uint16_t WriteText(const std::string& text) {
    uint32_t written = 0;
    return faults_.Write(h_, text.data(), static_cast<uint32_t>(text.size()), written);
  }
  test::TempDir dir_;
  std::string path_ = test::DosPathOf(dir_ / "KALIVEN.DAT");
  FaultInjectingFiles faults_{RealFiles()};
  Handle h_ = kNoHandle;
};

TEST_F(FaultInjectionTest, NthOperationFailsWithTheMappedErrorOnceOrFromThenOn) {
  struct Case {
    Op op;
    int errnoValue;
    uint16_t code;
    uint8_t errorClass;
  };
  const Case cases[] = {{Op::Write, EIO, dos::kDriveNotReady, 11},
                        {Op::Read, EIO, dos::kDriveNotReady, 11},
                        {Op::Flush, ENOSPC, dos::kDiskFull, 1},
                        {Op::Lock, EACCES, dos::kAccessDenied, 3}};
  char buffer[4];
  // A second lock on a byte the handle already holds is refused with 33, so each lock call takes
  // the next byte and a failure comes from the injected error.
  uint32_t nextLockOffset = 0;
  auto call = [&](Op op) -> uint16_t {
    uint32_t n = 0;
    switch (op) {
      case Op::Write: return faults_.WriteAt(h_, 0, "ab", 2, n);
      case Op::Read: return faults_.ReadAt(h_, 0, buffer, 2, n);
      case Op::Flush: return faults_.Commit(h_);
      case Op::Lock: return faults_.LockRegion(h_, nextLockOffset++, 1);
      case Op::Open: break;
    }
    return dos::kInvalidFunction;
  };
  for (const Case& c : cases) {
    faults_.Reset();
    faults_.FailNth(c.op, 2, c.errnoValue);
    EXPECT_EQ(call(c.op), dos::kOk);
    EXPECT_EQ(call(c.op), c.code);
    EXPECT_EQ(faults_.LastError().code, c.code);
    EXPECT_EQ(faults_.LastError().errorClass, c.errorClass);
    EXPECT_EQ(call(c.op), dos::kOk);  // once only
    // The count starts here, not at the last Reset: three calls have gone by, and 1 means the next
    // one.
    faults_.FailNth(c.op, 1, c.errnoValue, /*fromThenOn=*/true);
    EXPECT_EQ(call(c.op), c.code);
    EXPECT_EQ(call(c.op), c.code);
  }
  EXPECT_EQ(faults_.Count(Op::Lock), 5);  // injected failures count too
  // The first round's writes were cleared by the Reset of each later round; the 5 locks are the
  // last round's three calls plus two.
  EXPECT_EQ(faults_.Count(Op::Write), 0);
}

TEST_F(FaultInjectionTest, ShortWriteReportsWhatArrived) {
  faults_.ShortWriteNth(2, 3);
  ASSERT_EQ(WriteText("HEAD"), dos::kOk);
  uint32_t written = 99;
  EXPECT_EQ(faults_.Write(h_, "RECORD", 6, written), dos::kOk);
  EXPECT_EQ(written, 3u);
  // HEAD fills offsets 0 to 3 and REC 4 to 6, so this byte lands at 7: the position moved by the 3
  // bytes written.
  ASSERT_EQ(WriteText("!"), dos::kOk);
  EXPECT_EQ(test::ReadFile(dir_ / "KALIVEN.DAT"), "HEADREC!");
  EXPECT_EQ(faults_.Count(Op::Write), 3);
  EXPECT_EQ(faults_.Count(Op::Read), 0);
}

TEST_F(FaultInjectionTest, CrashAfterWriteKillsTheProcessOnceTheDataIsWritten) {
  RealFiles().Close(h_);
  // Keeps TearDown from closing the descriptor a second time.
  h_ = kNoHandle;
  std::string path = path_;
  testing::ChildProcess child([path](testing::ChildProcess::Channel&) {
    FaultInjectingFiles faults(RealFiles());
    Handle h = kNoHandle;
    // Exit code 10 tells a failed open apart from the kill, which shows as 137.
    if (faults.Open(path, Access::ReadWrite, Sharing::DenyNone, h) != dos::kOk) return 10;
    faults.CrashAfterWrite(2);
    uint32_t written = 0;
    faults.Write(h, "one,", 4, written);
    faults.Write(h, "two,", 4, written);
    faults.Write(h, "three", 5, written);
    return 0;
  });
  EXPECT_EQ(child.Wait(), 128 + 9);
  EXPECT_EQ(test::ReadFile(dir_ / "KALIVEN.DAT"), "one,two,");
}

TEST_F(FaultInjectionTest, InstalledWithSetFilesForTheWholeProcess) {
  SetFiles(&faults_);
  faults_.FailNth(Op::Open, 1, EMFILE);
  Handle h = kNoHandle;
  // An EXPECT lets the test go on after a mismatch, so SetFiles(nullptr) still runs before the
  // fixture destroys faults_.
  EXPECT_EQ(Files().Open(path_, Access::Read, Sharing::DenyNone, h), dos::kTooManyOpenFiles);
  SetFiles(nullptr);
  EXPECT_EQ(&Files(), &RealFiles());
}

}  // namespace
}  // namespace kaliven::platform
