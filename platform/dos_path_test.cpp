/*
 * Exercises the parser, the record-name check and the extension rule with tables of inputs,
 * touching no disk. Each path case gives either the absolute form expected or the reason for
 * refusal, and the failing text is printed with the check.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

namespace kaliven::platform {
namespace {

TEST(DosPath, ParsesAgainstTheCurrentDirectory) {
  // Two levels deep, so ..\..\..\.. asks for two steps more than there are and must end at C:\.
  const DosPath current{'C', {"SRV", "BBS"}};
  struct Case {
    const char* text;
    const char* expected;  // nullptr: refused with error
    DosPathError error;
  };
  const Case cases[] = {
      {"C:\\SRV\\BBS\\WELCOME.ANS", "C:\\SRV\\BBS\\WELCOME.ANS", DosPathError::None},
      {"c:/srv/bbs/welcome.ans", "C:\\srv\\bbs\\welcome.ans", DosPathError::None},
      {"WELCOME.ANS", "C:\\SRV\\BBS\\WELCOME.ANS", DosPathError::None},
      {"DISPLAY\\MENU.ANS", "C:\\SRV\\BBS\\DISPLAY\\MENU.ANS", DosPathError::None},
      {"..\\OTHER", "C:\\SRV\\OTHER", DosPathError::None},
      {".\\.\\X", "C:\\SRV\\BBS\\X", DosPathError::None},
      {"\\..\\..\\ROOT.TXT", "C:\\ROOT.TXT", DosPathError::None},  // .. at the root stays there
      {"..\\..\\..\\..", "C:\\", DosPathError::None},
      {"C:", "C:\\SRV\\BBS", DosPathError::None},
      {"C:\\", "C:\\", DosPathError::None},
      {"C:\\SRV\\\\BBS\\", "C:\\SRV\\BBS", DosPathError::None},
      {"D:MENU.ANS", "D:\\MENU.ANS", DosPathError::None},  // another drive: its root
      {"d:\\x", "D:\\x", DosPathError::None},
      {"C:\\VAR\\LIB\\MYSTICBBS.DATA\\X", "C:\\VAR\\LIB\\MYSTICBBS.DATA\\X", DosPathError::None},
      {"", nullptr, DosPathError::Empty},
      {"CC:\\X", nullptr, DosPathError::BadDrive},
      {"1:\\X", nullptr, DosPathError::BadDrive},
      {"C:\\A:B", nullptr, DosPathError::BadName},
      {"C:\\MY FILE.ANS", nullptr, DosPathError::BadName},
      {"C:\\TAB\tX", nullptr, DosPathError::BadName},
      {"C:\\" "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", nullptr,
       DosPathError::TooLong},  // 80 characters
  };
  for (const Case& c : cases) {
    DosPathError error = DosPathError::None;
    std::optional<DosPath> path = ParseDosPath(c.text, current, &error);
    if (c.expected) {
      // Stops the test on a refusal, because the next check reads through the optional.
      ASSERT_TRUE(path.has_value()) << c.text;
      EXPECT_EQ(path->ToString(), c.expected) << c.text;
    } else {
      EXPECT_FALSE(path.has_value()) << c.text;
      EXPECT_EQ(error, c.error) << c.text;
    }
  }
  // 79 characters fit.
  EXPECT_TRUE(ParseDosPath(std::string("C:\\") + std::string(76, 'A'), current).has_value());
}

TEST(DosPath, RecordNames) {
  struct Case {
    const char* name;
    bool fits;
  };
  // 12345678 fills the eight characters allowed without a dot and ABCDEFGHI is one over. ABC.ABCD
  // is short enough as a whole, but has four characters after its dot.
  const Case cases[] = {
      {"WELCOME.ANS", true}, {"A", true},           {"ABCDEFGH.ABC", true}, {"12345678", true},
      {"ABCDEFGHI", false},  {"ABC.ABCD", false},   {"A.B.C", false},       {".PROFILE", false},
      {"MY FILE", false},    {"LONGNAME.ANSI", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRecordName(c.name), c.fits) << c.name;
}

TEST(DosPath, NameExtensions) {
  // The first dot counts, not the last: A.B.C gives B.C, with the second dot as one of the three
  // characters. ANSI is cut to ANS, and a final dot gives the same empty result as none.
  const std::pair<const char*, const char*> cases[] = {
      {"NEWS.BBS", "BBS"}, {"menu.*", "*"}, {"LOGON", ""}, {"A.ANSI", "ANS"}, {"A.B.C", "B.C"}, {"X.", ""},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(NameExtension(name), extension) << name;
}

}  // namespace
}  // namespace kaliven::platform
