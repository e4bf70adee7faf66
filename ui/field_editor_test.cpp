// Editing inside one field: cursor, insert and overwrite, Backspace,
// Delete, Home, End and the sideways scroll.
#include "ui/field_editor.h"

#include <gtest/gtest.h>

#include "ui/field_date.h"
#include "ui/field_text.h"
#include "ui/field_yes_no.h"

namespace kaliven::ui {
namespace {

using Typed = FieldEditor::Typed;
using Erased = FieldEditor::Erased;

// Both closures hold value by reference, so it must outlive the field; a later assignment to it
// shows at the next Load.
TextField MakeText(int picture, int width, std::string& value) {
  return TextField(picture, width, [&value] { return value; }, [&value](const std::string& v) { value = v; });
}

// Results of Type are dropped, so a refused key shows only in the content and cursor the caller
// checks afterwards.
void TypeText(FieldEditor& editor, std::string_view text, bool insert) {
  for (char ch : text) editor.Type(static_cast<uint8_t>(ch), insert);
}

TEST(FieldEditorTest, OverwriteFillsTheLastPosition) {
  std::string value;
  TextField name = MakeText(12, 12, value);
  FieldEditor editor(name, name.Load());
  EXPECT_EQ(editor.capacity(), 12);
  // Seven keys from position 0 leave the cursor on 7; the "s" takes it to 8 and "xyz" to 11, the
  // last position, still blank.
  TypeText(editor, "menu.bb", false);
  EXPECT_EQ(editor.cursor(), 7);
  EXPECT_EQ(editor.Type('s', false), Typed::kTyped);
  TypeText(editor, "xyz", false);
  EXPECT_EQ(editor.cursor(), 11);
  EXPECT_EQ(editor.Type('q', false), Typed::kFilled) << "the twelfth character fills the field";
  EXPECT_EQ(editor.cursor(), 11) << "the cursor stays on the last position";
  EXPECT_EQ(editor.content(), "MENU.BBSXYZQ");
  // Accept refuses the bell before the buffer is touched, even though the cursor stands on a
  // filled position.
  EXPECT_EQ(editor.Type(0x07, false), Typed::kRefused);
}

TEST(FieldEditorTest, InsertShiftsRightAndRefusesWhenFull) {
  std::string value = "ACD";
  TextField name = MakeText(5, 5, value);
  FieldEditor editor(name, name.Load());
  ASSERT_TRUE(editor.Right());
  // With the cursor on 1, "ACD  " loses its last blank and gets the B at index 1, which moves C
  // and D along.
  EXPECT_EQ(editor.Type('b', true), Typed::kTyped);
  EXPECT_EQ(editor.content(), "ABCD ");
  EXPECT_EQ(editor.cursor(), 2);
  EXPECT_EQ(editor.Type('x', true), Typed::kTyped);
  EXPECT_EQ(editor.content(), "ABXCD");
  // Room is judged by the last position alone, and that now holds the D.
  EXPECT_EQ(editor.Type('y', true), Typed::kRefused) << "the last position is taken";
  EXPECT_EQ(editor.content(), "ABXCD");
  // The refused insert left the cursor on 3, so overwriting replaces the C there.
  EXPECT_EQ(editor.Type('y', false), Typed::kTyped) << "overwrite still works";
  EXPECT_EQ(editor.content(), "ABXYD");
}

TEST(FieldEditorTest, BackspaceDeleteHomeEnd) {
  std::string value = "ABCDE";
  TextField name = MakeText(8, 8, value);
  FieldEditor editor(name, name.Load());
  EXPECT_EQ(editor.Backspace(), Erased::kNothing) << "nothing left of the first position";
  editor.End();
  EXPECT_EQ(editor.cursor(), 5) << "after the last character";
  // The cursor stands on the blank at 5; Backspace steps to 4 first and then erases the E it finds
  // there.
  EXPECT_EQ(editor.Backspace(), Erased::kErased);
  EXPECT_EQ(editor.content(), "ABCD    ");
  EXPECT_EQ(editor.cursor(), 4);
  editor.Home();
  EXPECT_EQ(editor.cursor(), 0);
  EXPECT_EQ(editor.Delete(), Erased::kErased);
  EXPECT_EQ(editor.content(), "BCD     ");
  // Backspace needs a position to its left, so the cursor goes to 1 before the B at 0 can be
  // erased.
  ASSERT_TRUE(editor.Right());
  EXPECT_EQ(editor.Backspace(), Erased::kErased);
  EXPECT_EQ(editor.content(), "CD      ");
  EXPECT_EQ(editor.cursor(), 0);

  // End of a full field stands on its last position; of an empty one at the start.
  value = "ABCDEFGH";
  // An editor takes its content once, at construction, so a changed value needs a new editor; the
  // field itself can be reused because its getter reads value afresh.
  FieldEditor full(name, name.Load());
  full.End();
  EXPECT_EQ(full.cursor(), 7);
  value = "";
  FieldEditor empty(name, name.Load());
  // All blanks means no last character is found, and End falls back to position 0.
  empty.End();
  EXPECT_EQ(empty.cursor(), 0);
}

TEST(FieldEditorTest, DatesKeepTheirSeparators) {
  std::optional<CivilDate> date = CivilDate{1995, 12, 31};
  DateField field({1993, 1, 1}, {2078, 12, 31}, 79, [&] { return date; }, [&](auto v) { date = v; });
  FieldEditor editor(field, field.Load());
  // In "12/31/95" the separators are at 2 and 5, so two moves from 0 go to 1 and then 3.
  ASSERT_TRUE(editor.Right());
  ASSERT_TRUE(editor.Right());
  EXPECT_EQ(editor.cursor(), 3) << "the separator is passed over";
  EXPECT_EQ(editor.Delete(), Erased::kErased);
  EXPECT_EQ(editor.content(), "12/ 1/95") << "a date blanks, never shifts";
  // From 3 the nearest editable position to the left is 1, so the 2 of the month is blanked and
  // the separator stays.
  EXPECT_EQ(editor.Backspace(), Erased::kErased);
  EXPECT_EQ(editor.content(), "1 / 1/95");
  EXPECT_EQ(editor.cursor(), 1);
  EXPECT_EQ(editor.Type('0', true), Typed::kTyped) << "insert mode overwrites in a date";
  EXPECT_EQ(editor.content(), "10/ 1/95");
  EXPECT_EQ(editor.cursor(), 3);
  editor.End();
  EXPECT_EQ(editor.cursor(), 7);
  EXPECT_FALSE(editor.Right());
  editor.Home();
  EXPECT_FALSE(editor.Left());
}

TEST(FieldEditorTest, YesNoIsNeverBlank) {
  bool flag = true;
  YesNoField field([&] { return flag; }, [&](bool v) { flag = v; });
  FieldEditor editor(field, field.Load());
  EXPECT_EQ(editor.Delete(), Erased::kRefused);
  // Nothing lies left of the only position, which is found out before the question whether it may
  // be blank.
  EXPECT_EQ(editor.Backspace(), Erased::kNothing);
  // The only position is also the last one, so an accepted key fills the field at once.
  EXPECT_EQ(editor.Type('n', true), Typed::kFilled);
  EXPECT_EQ(editor.content(), "N");
}

TEST(FieldEditorTest, ScrollsANarrowFieldAndKeepsALongValue) {
  std::string value;
  TextField path = MakeText(31, 30, value);
  FieldEditor editor(path, path.Load());
  // The picture has one position more than the width: thirty characters fill 0 to 29 and leave the
  // cursor on 30, just outside a window starting at 0.
  TypeText(editor, std::string(30, 'a'), false);
  EXPECT_EQ(editor.cursor(), 30);
  EXPECT_EQ(editor.FirstShown(30), 1) << "the 31st position comes into view";
  EXPECT_EQ(editor.Type('b', false), Typed::kFilled);
  editor.Home();
  EXPECT_EQ(editor.FirstShown(30), 0);

  // A value of 79 characters: the buffer holds all of it, and no more.
  value = "C:\\" + std::string(76, 'P');
  // 3 + 76 = 79 characters exceed the picture of 31, so the loaded length becomes the capacity and
  // no blank is added.
  FieldEditor longer(path, path.Load());
  EXPECT_EQ(longer.capacity(), 79);
  EXPECT_EQ(longer.Type('x', true), Typed::kRefused) << "inserting would make it longer";
  for (int i = 0; i < 78; ++i) ASSERT_TRUE(longer.Right());
  EXPECT_FALSE(longer.Right());
  // 78 - 30 + 1 = 49, which is also the furthest offset allowed, 79 - 30.
  EXPECT_EQ(longer.FirstShown(30), 49);
  // Erasing the last position shifts nothing and leaves a blank there, the free place the next
  // insert needs.
  EXPECT_EQ(longer.Delete(), Erased::kErased);
  EXPECT_EQ(longer.capacity(), 79);
  EXPECT_EQ(longer.Type('z', true), Typed::kFilled) << "room again after a delete";
  EXPECT_EQ(longer.content(), "C:\\" + std::string(75, 'P') + "Z");
}

}  // namespace
}  // namespace kaliven::ui
