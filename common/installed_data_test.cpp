#include "common/installed_data.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace kaliven {
namespace {

TEST(InstalledData, FoldersOfTheSuite) {
  EXPECT_EQ(InstalledDataDirectory().front(), '/');
  EXPECT_TRUE(InstalledDataDirectory().ends_with("/share/kaliven")) << InstalledDataDirectory();
  EXPECT_EQ(std::filesystem::canonical(ProgramDirectory()), std::filesystem::canonical(KALIVEN_TEST_BIN_DIR));
}

// Beside the program first, then share/kaliven beside its bin folder (a
// suite installed under another prefix), then the folder it was built for;
// only regular files count.
TEST(InstalledData, SearchOrder) {
  test::TempDir root;
  const std::string bin = root / "prefix/bin";
  const std::string share = root / "prefix/share/kaliven";
  const std::string built = root / "built/share/kaliven";
  for (const std::string& folder : {bin, share, built}) std::filesystem::create_directories(folder);
  auto find = [&] { return FindDataFileIn("KALIVEN.HLP", bin, built); };

  EXPECT_FALSE(find().has_value());
  std::filesystem::create_directory(bin + "/KALIVEN.HLP");  // a folder of that name is no help file
  test::WriteFile(built + "/KALIVEN.HLP", "built");
  EXPECT_EQ(find(), built + "/KALIVEN.HLP");
  test::WriteFile(share + "/KALIVEN.HLP", "share");
  EXPECT_EQ(find(), share + "/KALIVEN.HLP");
  std::filesystem::remove(bin + "/KALIVEN.HLP");
  test::WriteFile(bin + "/KALIVEN.HLP", "beside");
  EXPECT_EQ(find(), bin + "/KALIVEN.HLP");
  EXPECT_EQ(FindDataFileIn("KALIVEN.HLP", "", built), built + "/KALIVEN.HLP");
}

}  // namespace
}  // namespace kaliven
