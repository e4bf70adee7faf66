// The editor of an installed suite: with no KALIVEN.HLP in the start
// directory nor beside the program, F1 opens the one in share/kaliven.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/editor_session.h"

namespace kaliven::test {
namespace {

TEST(InstalledEditor, FindsTheHelpFileInItsShareFolder) {
  EditorSite site;
  // An installed tree in another place than the build was made for:
  // prefix/bin/morvdata and prefix/share/kaliven/KALIVEN.HLP.
  TempDir prefix;
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(prefix / "share/kaliven");
  const std::string program = prefix / "bin/morvdata";
  std::filesystem::copy_file(ProgramPath("morvdata"), program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  std::filesystem::copy_file(std::string(KALIVEN_SOURCE_DIR) + "/editor/KALIVEN.HLP", prefix / "share/kaliven/KALIVEN.HLP");
  ASSERT_FALSE(FileExists(site / "KALIVEN.HLP"));

  EditorSession editor(site.path(), {}, program);
  ASSERT_TRUE(editor.Ready());
  editor.Keys({"F1"});
  ASSERT_TRUE(editor.ShowsAnywhere(" KALIVEN HELP INDEX ")) << editor.Screen().Dump();
  EXPECT_TRUE(editor.ShowsAnywhere(" Destination Screen Name ")) << "topic 1\n" << editor.Screen().Dump();
  editor.Keys({"Escape"});
  ASSERT_TRUE(editor.Gone(" KALIVEN HELP INDEX "));
  editor.Keys({"Escape"});
  EXPECT_EQ(editor.ExitCode(), 0);
}

}  // namespace
}  // namespace kaliven::test
