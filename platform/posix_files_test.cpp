// The real file services on real files in a temporary folder.
#include "platform/posix_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/dos_error.h"
#include "tests/support/test_support.h"

namespace kaliven::platform {
namespace {

using test::DosPathOf;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Drives the real file services through the FileSystem interface with DOS paths and checks each
// outcome from two sides: the DOS error code that comes back, and the files as the host sees them
// in the temporary folder. GoogleTest builds a new fixture for each test, so the files one test
// leaves in dir_ are not there for the next. Within a test the steps build on each other: handles,
// positions and names carry over from one call to the next. ASSERT guards the steps that later
// ones need, EXPECT the rest.
class PosixFilesTest : public ::testing::Test {
 protected:
  // The folder in DOS form (upper case) and name as given.
  std::string Dos(const std::string& name) { return DosPathOf(dir_.path()) + (name.empty() ? "" : "\\" + name); }
  FileSystem& files_ = RealFiles();
  TempDir dir_;
};

TEST_F(PosixFilesTest, CreateWriteSeekReadAndZeroByteWriteTruncates) {
  Handle h = kNoHandle;
  ASSERT_EQ(files_.Create(Dos("new.dat"), h), dos::kOk);
  uint32_t written = 0;
  ASSERT_EQ(files_.Write(h, "HELLO WORLD", 11, written), dos::kOk);
  EXPECT_EQ(written, 11u);
  int64_t position = 0;
  ASSERT_EQ(files_.Seek(h, 5, SeekFrom::Start, position), dos::kOk);
  ASSERT_EQ(files_.Write(h, "", 0, written), dos::kOk);  // truncates at 5
  uint64_t size = 0;
  ASSERT_EQ(files_.Size(h, size), dos::kOk);
  EXPECT_EQ(size, 5u);

  char buffer[16] = {};
  uint32_t got = 0;
  // The file now holds HELLO, so reading from offset 1 gives four bytes although 16 were asked
  // for. The string is built from got, not from the buffer size.
  ASSERT_EQ(files_.ReadAt(h, 1, buffer, sizeof buffer, got), dos::kOk);
  EXPECT_EQ(std::string(buffer, got), "ELLO");  // short read at the end is no error
  // Offset 10 lies past the end at 5, so this one byte stretches the file to 11 bytes. The seek to
  // one before the end must then give 10.
  ASSERT_EQ(files_.WriteAt(h, 10, "X", 1, written), dos::kOk);
  ASSERT_EQ(files_.Seek(h, -1, SeekFrom::End, position), dos::kOk);
  EXPECT_EQ(position, 10);
  ASSERT_EQ(files_.Truncate(h, 2), dos::kOk);
  ASSERT_EQ(files_.Commit(h), dos::kOk);
  ASSERT_EQ(files_.Close(h), dos::kOk);
  EXPECT_EQ(ReadFile(dir_ / "new.dat"), "HE");
  // The name is created as given, and found again in any case.
  EXPECT_TRUE(test::FileExists(dir_ / "new.dat"));
  ASSERT_EQ(files_.Open(Dos("NEW.DAT"), Access::Read, Sharing::DenyNone, h), dos::kOk);
  EXPECT_EQ(files_.Close(h), dos::kOk);
}

// Root passes the kernel's permission check even on mode 0444, so as root these refusals can only
// come from the services looking at the mode themselves.
TEST_F(PosixFilesTest, ReadOnlyFileRefusesWritingEvenForRoot) {
  WriteFile(dir_ / "LOCKED.ANS", "old");
  chmod((dir_ / "LOCKED.ANS").c_str(), 0444);
  struct Case {
    const char* what;
    // Lambdas without captures convert to plain function pointers, which lets calls with different
    // parameters share one table.
    uint16_t (*call)(FileSystem&, const std::string&, Handle&);
  };
  const Case cases[] = {
      {"open write", [](FileSystem& f, const std::string& p, Handle& h) { return f.Open(p, Access::Write, Sharing::Compatibility, h); }},
      {"open read/write", [](FileSystem& f, const std::string& p, Handle& h) { return f.Open(p, Access::ReadWrite, Sharing::DenyNone, h); }},
      {"create", [](FileSystem& f, const std::string& p, Handle& h) { return f.Create(p, h); }},
      {"open for rewrite", [](FileSystem& f, const std::string& p, Handle& h) { return f.OpenForRewrite(p, h); }},
      {"delete", [](FileSystem& f, const std::string& p, Handle&) { return f.Delete(p); }},
  };
  for (const Case& c : cases) {
    Handle h = kNoHandle;
    EXPECT_EQ(c.call(files_, Dos("locked.ans"), h), dos::kAccessDenied) << c.what;
    EXPECT_EQ(files_.LastError().code, dos::kAccessDenied) << c.what;
    EXPECT_EQ(h, kNoHandle) << c.what;
  }
  // Create and the rewrite must refuse before they empty or replace the file, so the old text has
  // to survive all five calls.
  EXPECT_EQ(ReadFile(dir_ / "LOCKED.ANS"), "old");
  Handle h = kNoHandle;
  ASSERT_EQ(files_.Open(Dos("LOCKED.ANS"), Access::Read, Sharing::Compatibility, h), dos::kOk);
  files_.Close(h);
  uint8_t attributes = 0;
  ASSERT_EQ(files_.GetAttributes(Dos("LOCKED.ANS"), attributes), dos::kOk);
  // Only these two bits are compared; other attribute bits may be set without failing the test.
  EXPECT_EQ(attributes & (kAttrReadOnly | kAttrDirectory), kAttrReadOnly);
}

TEST_F(PosixFilesTest, ErrorsOfNamesAndHandles) {
  mkdir((dir_ / "SUB").c_str(), 0755);
  WriteFile(dir_ / "A.TXT", "a");
  WriteFile(dir_ / "B.TXT", "b");
  Handle h = kNoHandle;
  EXPECT_EQ(files_.Open(Dos("MISSING.TXT"), Access::Read, Sharing::Compatibility, h), dos::kFileNotFound);
  EXPECT_EQ(files_.LastError().errorClass, 8);  // not found
  // A missing folder gives a different code from a missing file in an existing folder. The forward
  // slash here must work as a separator too.
  EXPECT_EQ(files_.Open(Dos("NODIR/A.TXT"), Access::Read, Sharing::Compatibility, h), dos::kPathNotFound);
  EXPECT_EQ(files_.Open(Dos("SUB"), Access::Read, Sharing::Compatibility, h), dos::kAccessDenied);
  EXPECT_EQ(files_.Create(Dos("NODIR\\X.TXT"), h), dos::kPathNotFound);
  EXPECT_EQ(files_.Open("Q:\\X.TXT", Access::Read, Sharing::Compatibility, h), dos::kInvalidDrive);
  EXPECT_EQ(files_.Close(12345), dos::kInvalidHandle);
  EXPECT_EQ(files_.LastError().code, dos::kInvalidHandle);

  EXPECT_EQ(files_.Rename(Dos("A.TXT"), Dos("B.TXT")), dos::kAccessDenied);  // never over another file
  EXPECT_EQ(files_.Rename(Dos("A.TXT"), Dos("SUB\\C.TXT")), dos::kOk);
  EXPECT_EQ(ReadFile(dir_ / "SUB/C.TXT"), "a");
  // Both names match the same file when case is ignored, so the refusal to rename over an existing
  // file must not apply here.
  EXPECT_EQ(files_.Rename(Dos("SUB\\C.TXT"), Dos("SUB\\c.txt")), dos::kOk);  // a new case of the name
  EXPECT_TRUE(test::FileExists(dir_ / "SUB/c.txt"));
  EXPECT_EQ(files_.Delete(Dos("SUB")), dos::kAccessDenied);
  EXPECT_EQ(files_.Delete(Dos("B.TXT")), dos::kOk);
  EXPECT_EQ(files_.Delete(Dos("B.TXT")), dos::kFileNotFound);
  uint8_t attributes = 0;
  ASSERT_EQ(files_.GetAttributes(Dos("SUB"), attributes), dos::kOk);
  EXPECT_EQ(attributes, kAttrDirectory);
}

TEST_F(PosixFilesTest, CreateUniqueGivesEightHexDigitsAndDuplicateSharesThePosition) {
  std::string name;
  Handle h = kNoHandle;
  std::string directory = Dos("");
  ASSERT_EQ(files_.CreateUnique(directory, name, h), dos::kOk);
  // Nine more characters: the backslash and eight digits, with no extension.
  ASSERT_EQ(name.size(), directory.size() + 9);
  EXPECT_EQ(name.substr(0, directory.size() + 1), directory + "\\");
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", directory.size() + 1), std::string::npos);
  std::string second;
  Handle h2 = kNoHandle;
  // A folder given with its trailing backslash must work as well.
  ASSERT_EQ(files_.CreateUnique(directory + "\\", second, h2), dos::kOk);
  EXPECT_NE(second, name);

  Handle dup = kNoHandle;
  ASSERT_EQ(files_.Duplicate(h, dup), dos::kOk);
  uint32_t written = 0;
  ASSERT_EQ(files_.Write(h, "AB", 2, written), dos::kOk);
  // The first write moved the shared position to 2, so CD lands behind AB. With a position of its
  // own, dup would write at 0 and leave just CD.
  ASSERT_EQ(files_.Write(dup, "CD", 2, written), dos::kOk);
  ASSERT_EQ(files_.Close(dup), dos::kOk);
  ASSERT_EQ(files_.Close(h), dos::kOk);
  ASSERT_EQ(files_.Close(h2), dos::kOk);
  EXPECT_EQ(ReadFile(dir_ / name.substr(directory.size() + 1)), "ABCD");
}

}  // namespace
}  // namespace kaliven::platform
