/*
 * Checks the names built from a base name by running SplitBaseName and FileNameWithExtension
 * together, as text only, with no files needed.
 */
#include <gtest/gtest.h>

#include "store/file_names.h"

namespace kaliven::store {
namespace {

// The bases cover one shared name, a missing save part, a fourth part that is dropped, blanks with
// an old extension, and a path ending in a separator, where the extension alone becomes the name.
TEST(FileNames, BaseNamePartsAndExtensions) {
  const struct {
    const char* base;
    const char* data;
    const char* index;
    const char* save;
  } cases[] = {
      {"C:\\DB.X\\KALIVEN", "C:\\DB.X\\KALIVEN.DAT", "C:\\DB.X\\KALIVEN.IX", "C:\\DB.X\\KALIVEN.SAV"},
      {"DATA;IDX", "DATA.DAT", "IDX.IX", "DATA.SAV"},
      {"DATA;IDX;OLD;IGNORED", "DATA.DAT", "IDX.IX", "OLD.SAV"},
      {" KAL IVEN.OLD ", "KALIVEN.DAT", "KALIVEN.IX", "KALIVEN.SAV"},
      {"C:\\A.B\\C.D\\", "C:\\A.B\\C.D\\.DAT", "C:\\A.B\\C.D\\.IX", "C:\\A.B\\C.D\\.SAV"},
  };
  for (const auto& c : cases) {
    const BaseNameParts parts = SplitBaseName(c.base);
    EXPECT_EQ(FileNameWithExtension(parts.data, "DAT"), c.data) << c.base;
    EXPECT_EQ(FileNameWithExtension(parts.index, "IX"), c.index) << c.base;
    EXPECT_EQ(FileNameWithExtension(parts.save, "SAV"), c.save) << c.base;
  }
  EXPECT_EQ(FileNameWithExtension(SplitBaseName("DATA;IDX").data, "DIA"), "DATA.DIA");
}

TEST(FileNames, LongNamesAreKeptWhole) {
  // A start directory of 67 characters gives names of 78: cut at 64 they
  // named other files (and "KALIVEN.DAT" was never found).
  const std::string base = "C:\\" + std::string(70, 'A');
  // The base has 73 characters and the result 77, so any cut at 64 would show.
  EXPECT_EQ(FileNameWithExtension(base, "DAT"), base + ".DAT");
}

}  // namespace
}  // namespace kaliven::store
