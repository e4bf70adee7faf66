// The open test and the rewrite of a screen that other processes may read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/child_process_testing.h"
#include "platform/posix_files.h"
#include "tests/support/test_support.h"

namespace kaliven::platform {
namespace {

using testing::ChildProcess;

class ScreenRewriteTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    SetLeasesDisabledForTesting(!GetParam());
    test::WriteFile(host_, "OLD SCREEN\r\n");
    chmod(host_.c_str(), 0640);
  }
  void TearDown() override { SetLeasesDisabledForTesting(false); }

  // Writes contents through a rewrite handle.
  void WriteAll(Handle h, const std::string& contents) {
    uint32_t written = 0;
    ASSERT_EQ(files_.Write(h, contents.data(), static_cast<uint32_t>(contents.size()), written), dos::kOk);
    ASSERT_EQ(written, contents.size());
  }
  void ExpectSharingViolation(uint16_t result) {
    EXPECT_EQ(result, dos::kAccessDenied);
    EXPECT_EQ(files_.LastError().code, dos::kSharingViolation);
    EXPECT_EQ(files_.LastError().errorClass, 10);
  }

  FileSystem& files_ = RealFiles();
  test::TempDir dir_;
  std::string host_ = dir_ / "WELCOME.ANS";
  std::string dos_ = test::DosPathOf(host_);
};

TEST_P(ScreenRewriteTest, RefusedWhileAnotherProcessHoldsTheFileGrantedAfterItCloses) {
  std::string host = host_;
  ChildProcess child([host](ChildProcess::Channel& channel) {
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 10;
    channel.Send('o');
    channel.Receive();
    close(fd);
    channel.Send('c');
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'o');
  Handle h = kNoHandle;
  ExpectSharingViolation(files_.OpenForRewrite(dos_, h));
  EXPECT_EQ(h, kNoHandle);
  child.Send('x');
  ASSERT_EQ(child.Receive(), 'c');
  ASSERT_EQ(files_.OpenForRewrite(dos_, h), dos::kOk);
  EXPECT_EQ(LastRewriteUsedLease(), GetParam());
  EXPECT_EQ(files_.Close(h), dos::kOk);
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(test::ReadFile(host_), "OLD SCREEN\r\n");  // a test open alone changes nothing
}

TEST_P(ScreenRewriteTest, RefusedWhileThisProcessHoldsAnotherHandle) {
  Handle reader = kNoHandle;
  ASSERT_EQ(files_.Open(dos_, Access::Read, Sharing::DenyNone, reader), dos::kOk);
  Handle h = kNoHandle;
  ExpectSharingViolation(files_.OpenForRewrite(dos_, h));
  ASSERT_EQ(files_.Close(reader), dos::kOk);
  ASSERT_EQ(files_.OpenForRewrite(dos_, h), dos::kOk);
  ASSERT_EQ(files_.BeginRewrite(h), dos::kOk);
  WriteAll(h, "NEW\r\n");
  ASSERT_EQ(files_.FinishRewrite(h), dos::kOk);
  EXPECT_EQ(test::ReadFile(host_), "NEW\r\n");
  struct stat info{};
  ASSERT_EQ(stat(host_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);  // the mode survives the rewrite
}

TEST_P(ScreenRewriteTest, ThisProcessOpeningTheFileDuringTheRewriteIsRefusedAtOnce) {
  Handle h = kNoHandle;
  ASSERT_EQ(files_.OpenForRewrite(dos_, h), dos::kOk);
  Handle again = kNoHandle;
  // Under a lease a second open would wait for our own lease to break.
  uint16_t result = files_.Open(dos_, Access::Read, Sharing::DenyWrite, again);
  if (GetParam()) {
    ExpectSharingViolation(result);
    ExpectSharingViolation(files_.Create(dos_, again));
    ExpectSharingViolation(files_.OpenForRewrite(dos_, again));
  } else {
    EXPECT_EQ(result, dos::kOk);
    files_.Close(again);
  }
  files_.Close(h);
}

TEST_P(ScreenRewriteTest, ReaderOpeningDuringTheRewriteSeesOnlyACompleteScreen) {
  Handle h = kNoHandle;
  ASSERT_EQ(files_.OpenForRewrite(dos_, h), dos::kOk);
  ASSERT_EQ(files_.BeginRewrite(h), dos::kOk);
  const std::string fresh = std::string(3000, 'N') + "\r\n";
  WriteAll(h, fresh.substr(0, 1000));

  // The child opens on its own (it keeps no inherited descriptor) and
  // reports what it read.
  std::string host = host_;
  ChildProcess reader([host](ChildProcess::Channel& channel) {
    channel.Send('s');
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);  // waits while the lease is held
    if (fd < 0) return 10;
    std::string contents;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) contents.append(buffer, static_cast<size_t>(n));
    close(fd);
    return contents == std::string(3000, 'N') + "\r\n" ? 0 : contents == "OLD SCREEN\r\n" ? 1 : 2;
  });
  ASSERT_EQ(reader.Receive(), 's');
  if (GetParam()) {
    // With the lease, the reader's open is held until the rewrite ends; the
    // kernel shows the pending break as the lease's target type (a read
    // lease for a reader).
    for (int i = 0; i < 2000 && fcntl(h, F_GETLEASE) == F_WRLCK; ++i) usleep(1000);
    EXPECT_EQ(fcntl(h, F_GETLEASE), F_RDLCK);
  }
  WriteAll(h, fresh.substr(1000));
  ASSERT_EQ(files_.FinishRewrite(h), dos::kOk);
  // With the lease the reader gets the new screen; without, whichever whole
  // screen was in place when it opened.
  int outcome = reader.Wait();
  if (GetParam()) {
    EXPECT_EQ(outcome, 0);
  } else {
    EXPECT_TRUE(outcome == 0 || outcome == 1) << outcome;
  }
  EXPECT_EQ(test::ReadFile(host_), fresh);
}

TEST_P(ScreenRewriteTest, CloseWithoutFinishingKeepsTheOldScreenWherePossible) {
  Handle h = kNoHandle;
  ASSERT_EQ(files_.OpenForRewrite(dos_, h), dos::kOk);
  ASSERT_EQ(files_.Close(h), dos::kOk);  // tested, not begun
  EXPECT_EQ(test::ReadFile(host_), "OLD SCREEN\r\n");
  ASSERT_EQ(files_.OpenForRewrite(dos_, h), dos::kOk);
  ASSERT_EQ(files_.BeginRewrite(h), dos::kOk);
  WriteAll(h, "HALF");
  ASSERT_EQ(files_.Close(h), dos::kOk);
  // In place under the lease the half-written screen stays, cut where the
  // writing stopped (no old tail after it); through the temporary file the
  // old screen is untouched and the temporary is gone.
  EXPECT_EQ(test::ReadFile(host_), GetParam() ? "HALF" : "OLD SCREEN\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()), 1);
}

TEST_P(ScreenRewriteTest, NewScreenTakesTheOldOnesPlaceWhateverTheirLengths) {
  // Under the lease the new screen goes over the old one in place and the
  // file is cut to the new length; it is never emptied first (the file
  // system would free its blocks and flush the new ones at close).
  const std::string old = "OLD SCREEN\r\n";
  for (const std::string& fresh : {std::string("NEW\r\n"), std::string("NEW SCREEN\r\n"), std::string(5000, 'L')}) {
    test::WriteFile(host_, old);
    struct stat before{};
    ASSERT_EQ(stat(host_.c_str(), &before), 0);
    Handle h = kNoHandle;
    ASSERT_EQ(files_.OpenForRewrite(dos_, h), dos::kOk);
    ASSERT_EQ(files_.BeginRewrite(h), dos::kOk);
    if (GetParam()) {
      struct stat begun{};
      ASSERT_EQ(fstat(h, &begun), 0);
      EXPECT_EQ(begun.st_size, static_cast<off_t>(old.size())) << "emptied before the new screen was written";
    }
    WriteAll(h, fresh);
    ASSERT_EQ(files_.FinishRewrite(h), dos::kOk);
    EXPECT_EQ(test::ReadFile(host_), fresh) << fresh.size();
    struct stat after{};
    ASSERT_EQ(stat(host_.c_str(), &after), 0);
    if (GetParam()) {
      EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, rewritten in place
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LeaseAndFallback, ScreenRewriteTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Lease" : "Fallback"; });

}  // namespace
}  // namespace kaliven::platform
