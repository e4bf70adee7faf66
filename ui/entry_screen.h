// The entry screen: a framed window of typed fields bound to the program's
// values, with prompts and decorations, in which the sysop edits the fields
// in place until a command the screen does not handle itself.
//
// Building: give the window's interior (screen coordinates), its style and
// headers, the colours of prompts and fields; add decorations, prompts and
// fields (numbered 0..n-1 in the order they are added); then Build. All
// positions inside the window are (row, column) relative to the interior,
// 1-based: (1, 1) is the interior's top left cell.
//
// Processing (Process) shows the window and edits fields until a key ends
// it:
// - Tab and Enter go to the next field, Shift-Tab to the previous one, Up
//   and Down to the field above or below (entry_field_order.h), Ctrl-PgUp
//   and Ctrl-PgDn to the first and the last; Left past a field's start goes
//   to the previous field (cursor at its end), Right past its end to the
//   next. Nothing wraps: forward from the last field or back from the
//   first leaves the cursor where it is. Protected fields are passed over.
// - Typing fills the field; typing its last position goes on to the next
//   field unless the field has noAdvance. Home, End, Insert (insert or
//   overwrite, overwrite at start), Backspace and Delete edit inside it.
// - Leaving a field by any movement checks its content against its type
//   and range, edited or not (field_type.h). On failure the error hook gets
//   the error number and text and the field stays current with its contents
//   as typed; on success the value is stored through the binding and the
//   post-edit hook runs with the field's number. The pre-edit hook runs
//   with the number of each field about to be edited, also the one that
//   processing starts in.
// - Program commands (kFirstProgramCommand and up): the current field is
//   checked and stored first, the post-edit hook runs, then Process returns
//   the command; when the check fails it is reported, the cursor stays and
//   the command is not returned.
// - Esc (kCmdQuit) returns at once: nothing checked, nothing stored.
// - F1 (kCmdHelp) calls the command processor's help hook with the current
//   field's help topic; editing goes on.
// - Keys bound to nothing that carry no character (F3, Alt-X) are ignored;
//   a key that a field cannot take (a letter in a number, a control
//   character such as Ctrl-A) is refused, with the error tone when the
//   field's errorTone option is set.
// A program binding in commands() wins over the screen's own: binding
// Ctrl-PgUp to a program command hands that command back instead of
// jumping to the first field.
//
// The cursor is visible at the editing position while a field is edited
// and hidden otherwise.
//
// In use (values bound by reference; the screen outlives none of them):
//   EntryScreen screen({6, 5, 20, 76}, style, colours,
//                      {{" TITLE ", HeaderPlace::kTopCentre},
//                       {" <ESC> EXIT ", HeaderPlace::kBottomLeft, 0x4F}});
//   screen.AddField({"Name :", {2, 3}, {2, 10}, 1, {.errorTone = true}},
//                   std::make_unique<TextField>(12, 12, [&] { return name; },
//                                               [&](std::string v) { name = v; }));
//   if (int error = screen.Build(); error != 0) ...;
//   screen.commands().Bind(keys::kF10, 206);
//   for (int command; (command = screen.Process()) != kCmdQuit;) {
//     ... act on command, then screen.Redraw();
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"
#include "ui/command_processor.h"
#include "ui/entry_field_order.h"
#include "ui/field_editor.h"
#include "ui/field_type.h"
#include "ui/toolkit_errors.h"

namespace kaliven::ui {

// Colours of the screen's items (the caller picks the colour or the
// monochrome set).
struct EntryColours {
  uint8_t prompt = 0x1F;
  uint8_t field = 0x1E;
  uint8_t editing = 0x70;         // the field being edited
  uint8_t protectedField = 0x17;
};

// (row, column) relative to the window's interior, 1-based.
struct EntryPosition {
  int row = 1;
  int column = 1;
};

struct FieldOptions {
  bool isProtected = false;  // never entered by the cursor; shown in the protected colour
  bool noAdvance = false;    // the cursor stays when typing fills the field
  bool errorTone = false;    // the error tone for a key the field cannot take
  bool numLock = false;      // NumLock on while edited, the previous state back afterwards (num_lock.h)
};

struct FieldDefinition {
  std::string prompt;  // code page 437; may be empty
  EntryPosition promptAt;
  EntryPosition fieldAt;
  int helpTopic = 0;  // handed to the help hook for F1
  FieldOptions options;
};

// Called with a field's number.
using FieldHook = std::function<void(int field)>;

class EntryScreen {
 public:
  // interior: the window's interior in screen coordinates; the frame lies
  // around it, the shadow (style.shadow) beyond. headers: texts in the
  // frame lines, each with its place and, if it has one, its own attribute.
  EntryScreen(const platform::ScreenArea& interior, const platform::WindowStyle& style, const EntryColours& colours,
              std::vector<platform::WindowHeader> headers = {});
  ~EntryScreen();  // puts back what lies beneath when shown
  EntryScreen(const EntryScreen&) = delete;
  EntryScreen& operator=(const EntryScreen&) = delete;

  // --- Building (before Build) -------------------------------------------

  // A box of frame characters on area (relative to the interior) in attr.
  void AddBox(const platform::ScreenArea& area, const platform::FrameCharacters& frame, uint8_t attr);
  // Text at a position; without attr in the window's text colour.
  void AddText(EntryPosition at, std::string text, std::optional<uint8_t> attr = std::nullopt);
  // A prompt without a field of its own, in the prompt colour.
  void AddPrompt(EntryPosition at, std::string text);
  // A field with its prompt; returns its number (0 for the first added).
  int AddField(FieldDefinition definition, std::unique_ptr<FieldType> type);

  // Checks the screen: 0, or kErrorWindowOutsideScreen (the frame leaves the
  // screen), kErrorItemOutsideWindow (a field, prompt or decoration leaves
  // the interior), kErrorBadFieldDefinition (a field's definition cannot be
  // used). Draws nothing; Process and Redraw show the window.
  int Build();

  // --- Processing ------------------------------------------------------

  // Edits fields as the header describes until Esc or a program command;
  // returns that command. The window is shown first if it is hidden;
  // processing starts in the field SetNextField named, else in the current
  // one (the first field the first time). Without a successful Build it
  // returns kCmdQuit at once.
  int Process();

  // The current field's number (the field being edited, or the one
  // processing ended in); -1 when no field can be entered.
  int CurrentField() const { return current_; }
  // The field the next Process starts in (a protected field: the next one
  // after it that can be entered). Ignored for numbers outside 0..n-1.
  void SetNextField(int field);

  // Draws the frame, decorations, prompts and all fields from their
  // bindings (the field being edited from its contents as typed), opening
  // the window if it is hidden. May be called from the hooks: the post-edit
  // hook redraws to show check fields it changed.
  void Redraw();
  // Puts back what lies beneath the window (its shadow included).
  void Hide();
  bool Shown() const;

  // Insert (true) or overwrite (false, the start state) for every field.
  bool InsertMode() const { return insert_; }
  void SetInsertMode(bool insert) { insert_ = insert; }

  void SetPreEditHook(FieldHook hook) { preEdit_ = std::move(hook); }
  void SetPostEditHook(FieldHook hook) { postEdit_ = std::move(hook); }
  // Field errors (27001, 27002, 27005) go here; without a hook to
  // ShowToolkitError (message_box.h).
  void SetErrorHook(ErrorHook hook) { error_ = std::move(hook); }

  // Bindings and the get-key, key-pressed and help hooks.
  CommandProcessor& commands() { return commands_; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }

 private:
  struct Field {
    FieldDefinition definition;
    std::unique_ptr<FieldType> type;
  };
  struct Box {
    platform::ScreenArea area;
    platform::FrameCharacters frame;
    uint8_t attr;
  };
  struct Text {
    EntryPosition at;
    std::string text;
    uint8_t attr;
  };
  enum class Arrival : uint8_t { kAtStart, kAtEnd };

  // One key of Process; a value when processing ends with that command.
  std::optional<int> Handle(const KeyCommand& key);
  void BeginEditing(int field, Arrival arrival);
  void EndEditing();
  // Checks and stores the current field; reports a failure.
  bool StoreCurrent();
  // Leaves the current field for target (nothing when target is -1).
  void MoveTo(int target, Arrival arrival);
  void Refuse();
  void DrawField(int field);
  void PlaceCursor();
  bool ItemInside(EntryPosition at, int width) const;
  std::vector<FieldSpot> Spots() const;

  platform::ScreenArea interior_;
  platform::WindowStyle style_;
  EntryColours colours_;
  std::unique_ptr<platform::Window> window_;
  std::vector<Box> boxes_;
  std::vector<Text> texts_;
  std::vector<Field> fields_;
  CommandProcessor commands_;
  FieldHook preEdit_;
  FieldHook postEdit_;
  ErrorHook error_;

  bool built_ = false;
  bool insert_ = false;
  int current_ = -1;
  int nextField_ = -1;
  // The field being edited: its editor exists only while editing_.
  bool editing_ = false;
  std::optional<FieldEditor> editor_;
  bool numLockSwitched_ = false;
  bool numLockBefore_ = false;
};

}  // namespace kaliven::ui
