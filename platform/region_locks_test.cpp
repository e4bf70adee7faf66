// DOS region locks on open-file-description locks: the rules inside one
// process and between processes.
#include <gtest/gtest.h>

#include <string>

#include "platform/child_process_testing.h"
#include "platform/posix_files.h"
#include "tests/support/test_support.h"

namespace kaliven::platform {
namespace {

using testing::ChildProcess;

// Every test starts on a file of 254 zero bytes, offsets 0 to 253, so a region at offset 254 lies
// just past its end. Handles come from the real file system object, so the locks are taken on a
// real file.
class RegionLocksTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteFile(dir_ / "KALIVEN.DIA", std::string(254, '\0')); }
  // Sharing::DenyNone lets several handles of the file be open together, which leaves the region
  // locks as the only thing that can refuse a step. The check is EXPECT because ASSERT returns
  // without a value and would not compile in a function returning a Handle.
  Handle OpenDialog() {
    Handle h = kNoHandle;
    EXPECT_EQ(files_.Open(path_, Access::ReadWrite, Sharing::DenyNone, h), dos::kOk);
    return h;
  }
  FileSystem& files_ = RealFiles();
  test::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialized in declaration
  // order.
  std::string path_ = test::DosPathOf(dir_ / "KALIVEN.DIA");
};

TEST_F(RegionLocksTest, DosRulesWithinOneProcess) {
  Handle first = OpenDialog();
  Handle second = OpenDialog();
  struct Step {
    const char* what;
    Handle handle;
    bool lock;  // false: unlock
    uint32_t offset, length;
    uint16_t expected;
  };
  // The steps run in order and each one relies on the locks left by those before it. The first
  // lock covers bytes 3 to 253, so 10 to 14 overlaps it, 254 only touches it, and an unlock of 252
  // bytes from 3 reaches one byte too far. In the last step the length 0 request succeeds although
  // the second handle holds byte 100 by then.
  const Step steps[] = {
      {"lock", first, true, 3, 251, dos::kOk},
      {"overlap on the same handle", first, true, 10, 5, dos::kLockViolation},
      {"same region again", first, true, 3, 251, dos::kLockViolation},
      {"adjacent region", first, true, 254, 1, dos::kOk},
      {"another handle of this process", second, true, 100, 1, dos::kLockViolation},
      {"unlock of a part", first, false, 3, 10, dos::kLockViolation},
      {"unlock of a larger region", first, false, 3, 252, dos::kLockViolation},
      {"unlock of another handle's region", second, false, 3, 251, dos::kLockViolation},
      {"unlock exactly", first, false, 3, 251, dos::kOk},
      {"unlock twice", first, false, 3, 251, dos::kLockViolation},
      {"the other handle now", second, true, 100, 1, dos::kOk},
      {"length 0 locks nothing", first, true, 100, 0, dos::kOk},
  };
  for (const Step& step : steps) {
    uint16_t result = step.lock ? files_.LockRegion(step.handle, step.offset, step.length)
                                : files_.UnlockRegion(step.handle, step.offset, step.length);
    EXPECT_EQ(result, step.expected) << step.what;
    if (step.expected == dos::kLockViolation) {
      EXPECT_EQ(files_.LastError().code, dos::kLockViolation) << step.what;
      EXPECT_EQ(files_.LastError().errorClass, 10) << step.what;
    }
  }
  // A handle that was not opened gives its own error, distinct from a lock conflict.
  EXPECT_EQ(files_.LockRegion(12345, 0, 1), dos::kInvalidHandle);
  // Both handles still hold a lock here: byte 254 on the first, byte 100 on the second.
  files_.Close(first);
  files_.Close(second);
}

TEST_F(RegionLocksTest, ReadOnlyHandlesLockRegionsToo) {
  // DOS locks regions of handles opened for reading; such a lock still keeps
  // a writing handle out of the region, and the writer's lock keeps it out.
  Handle reader = kNoHandle;
  ASSERT_EQ(files_.Open(path_, Access::Read, Sharing::DenyNone, reader), dos::kOk);
  Handle writer = OpenDialog();
  EXPECT_EQ(files_.LockRegion(reader, 3, 1), dos::kOk);
  EXPECT_EQ(files_.LockRegion(reader, 3, 1), dos::kLockViolation);
  EXPECT_EQ(files_.LockRegion(writer, 3, 251), dos::kLockViolation);
  EXPECT_EQ(files_.UnlockRegion(reader, 3, 1), dos::kOk);
  // Bytes 3 to 253 are free only after the reader's unlock. The roles are now reversed, and the
  // reader's one byte at 3 falls inside the writer's region.
  EXPECT_EQ(files_.LockRegion(writer, 3, 251), dos::kOk);
  EXPECT_EQ(files_.LockRegion(reader, 3, 1), dos::kLockViolation);
  files_.Close(reader);
  files_.Close(writer);
}

TEST_F(RegionLocksTest, ClosingADuplicateOrAnotherHandleKeepsTheLock) {
  Handle holder = OpenDialog();
  ASSERT_EQ(files_.LockRegion(holder, 3, 1), dos::kOk);
  Handle duplicate = kNoHandle;
  ASSERT_EQ(files_.Duplicate(holder, duplicate), dos::kOk);
  EXPECT_EQ(files_.LockRegion(duplicate, 3, 1), dos::kLockViolation);  // the same DOS handle's lock
  ASSERT_EQ(files_.Close(duplicate), dos::kOk);                        // a flush by duplicate and close
  Handle other = OpenDialog();
  ASSERT_EQ(files_.Close(other), dos::kOk);
  // Opened after both closes, so a refusal shows that the holder's lock outlived them. The grant
  // after the holder's unlock shows that this lock was the only obstacle.
  Handle probe = OpenDialog();
  EXPECT_EQ(files_.LockRegion(probe, 3, 1), dos::kLockViolation);
  ASSERT_EQ(files_.UnlockRegion(holder, 3, 1), dos::kOk);
  EXPECT_EQ(files_.LockRegion(probe, 3, 1), dos::kOk);
  files_.Close(probe);
  files_.Close(holder);
}

TEST_F(RegionLocksTest, SecondProcessIsRefusedUntilTheHolderClosesItsHandle) {
  std::string path = path_;
  ChildProcess child([path](ChildProcess::Channel& channel) {
    FileSystem& files = RealFiles();
    Handle h = kNoHandle;
    if (files.Open(path, Access::ReadWrite, Sharing::DenyNone, h) != dos::kOk) return 10;
    // The child answers one letter per request, and 'q' or a zero character ends the loop. The
    // byte it tries is 10, inside the holder's region of 3 to 253.
    while (char request = channel.Receive()) {
      if (request == 'q') break;
      uint16_t result = files.LockRegion(h, 3 + 7, 1);
      // A granted probe is undone at once, because a region still locked by this handle would
      // refuse the next probe.
      if (result == dos::kOk) files.UnlockRegion(h, 3 + 7, 1);
      channel.Send(result == dos::kOk ? 'Y' : result == dos::kLockViolation ? 'N' : '?');
    }
    return 0;
  });
  // Opened after the fork, so the child holds no descriptor of this handle.
  Handle holder = OpenDialog();
  ASSERT_EQ(files_.LockRegion(holder, 3, 251), dos::kOk);
  child.Send('t');
  EXPECT_EQ(child.Receive(), 'N');
  // Another handle of the same file opened and closed in the holder's
  // process: with process-owned POSIX locks this would drop the lock.
  Handle other = OpenDialog();
  files_.Close(other);
  child.Send('t');
  EXPECT_EQ(child.Receive(), 'N');
  // Closed without an unlock on purpose: the close alone has to release the region.
  ASSERT_EQ(files_.Close(holder), dos::kOk);
  child.Send('t');
  EXPECT_EQ(child.Receive(), 'Y');
  child.Send('q');
  // An exit code of 10 would mean that the child could not open the file.
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace kaliven::platform
