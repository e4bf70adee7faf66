/*
 * Runs a form in a text window: Build checks the added items, Redraw paints them, and Process
 * edits one field at a time until a key ends it. Keys reach Handle as commands, which change the
 * editor's text and redraw the field, or leave the field. editing_, editor_ and current_ belong
 * together: BeginEditing creates the editor for a field, EndEditing drops it, and drawing relies
 * on the three agreeing. Build must succeed first, since Process and Redraw do nothing without it.
 */
#include "ui/entry_screen.h"

#include "platform/error_tone.h"
#include "platform/key_codes.h"
#include "platform/screen.h"
#include "ui/message_box.h"
#include "ui/num_lock.h"

namespace kaliven::ui {

namespace keys = platform::keys;

namespace {

std::vector<KeyBinding> EntryBindings() {
  std::vector<KeyBinding> bindings = BasicBindings();
  bindings.insert(bindings.end(), {
                                      {keys::kTab, kCmdNextField},
                                      {keys::kShiftTab, kCmdPreviousField},
                                      {keys::kIns, kCmdInsertToggle},
                                      {keys::kDel, kCmdDeleteCharacter},
                                      {keys::kBackspace, kCmdBackspace},
                                      {keys::kCtrlPgUp, kCmdFirstField},
                                      {keys::kCtrlPgDn, kCmdLastField},
                                  });
  return bindings;
}

// Bounds are inclusive, so an area whose top equals its bottom is one row high and not empty.
bool IsEmpty(const platform::ScreenArea& area) { return area.top > area.bottom || area.left > area.right; }

}  // namespace

EntryScreen::EntryScreen(const platform::ScreenArea& interior, const platform::WindowStyle& style,
                         const EntryColours& colours, std::vector<platform::WindowHeader> headers)
    : interior_(interior),
      style_(style),
      colours_(colours),
      window_(std::make_unique<platform::Window>(interior, style, std::move(headers))),
      commands_(EntryBindings()) {}

// Puts NumLock back when the screen is destroyed in the middle of an edit, where EndEditing has
// not run.
EntryScreen::~EntryScreen() {
  if (numLockSwitched_) SwitchNumLock(numLockBefore_);
}

// --- Building ----------------------------------------------------------------

void EntryScreen::AddBox(const platform::ScreenArea& area, const platform::FrameCharacters& frame, uint8_t attr) {
  boxes_.push_back({area, frame, attr});
}

void EntryScreen::AddText(EntryPosition at, std::string text, std::optional<uint8_t> attr) {
  texts_.push_back({at, std::move(text), attr.value_or(style_.textAttr)});
}

void EntryScreen::AddPrompt(EntryPosition at, std::string text) { texts_.push_back({at, std::move(text), colours_.prompt}); }

int EntryScreen::AddField(FieldDefinition definition, std::unique_ptr<FieldType> type) {
  fields_.push_back({std::move(definition), std::move(type)});
  return FieldCount() - 1;
}

// Text of no width passes wherever it stands, so a field with an empty prompt needs no valid
// promptAt. Otherwise the last cell counts: width 5 at column 68 ends at 68 + 5 - 1 = 72, which
// just fits an interior 72 columns wide.
bool EntryScreen::ItemInside(EntryPosition at, int width) const {
  if (width <= 0) return true;
  return at.row >= 1 && at.row <= interior_.Height() && at.column >= 1 && at.column + width - 1 <= interior_.Width();
}

int EntryScreen::Build() {
  // Cleared first, so that a failed second Build also stops Process and Redraw from using the
  // screen.
  built_ = false;
  platform::ScreenArea frame = interior_;
  // The frame takes one cell on each side of the interior, so a framed interior may not start on
  // row 1 or column 1.
  if (style_.framed) frame = {interior_.top - 1, interior_.left - 1, interior_.bottom + 1, interior_.right + 1};
  if (IsEmpty(interior_) || frame.top < 1 || frame.left < 1 || frame.bottom > platform::TextScreen::kRows ||
      frame.right > platform::TextScreen::kColumns) {
    return kErrorWindowOutsideScreen;
  }
  for (const Box& box : boxes_) {
    const platform::ScreenArea& a = box.area;
    // Testing the top and the bottom row over the full width covers all four corners.
    if (IsEmpty(a) || !ItemInside({a.top, a.left}, a.Width()) || !ItemInside({a.bottom, a.left}, a.Width())) {
      return kErrorItemOutsideWindow;
    }
  }
  for (const Text& text : texts_) {
    if (!ItemInside(text.at, static_cast<int>(text.text.size()))) return kErrorItemOutsideWindow;
  }
  for (const Field& field : fields_) {
    // The null test has to come before the calls through the pointer, here and in the width check
    // below.
    if (!field.type || !field.type->DefinitionUsable()) return kErrorBadFieldDefinition;
    const FieldDefinition& d = field.definition;
    if (!ItemInside(d.promptAt, static_cast<int>(d.prompt.size())) || !ItemInside(d.fieldAt, field.type->Width())) {
      return kErrorItemOutsideWindow;
    }
  }
  built_ = true;
  return 0;
}

// --- Drawing -------------------------------------------------------------------

bool EntryScreen::Shown() const { return window_->IsOpen(); }

void EntryScreen::Redraw() {
  if (!built_) return;
  if (!window_->IsOpen()) {
    if (!window_->Open()) return;
  } else {
    window_->DrawFrame();
    window_->Clear();
  }
  platform::TextScreen& screen = platform::Screen();
  for (const Box& box : boxes_) {
    // Both systems count from 1, hence the - 1: box row 12 in an interior that starts on screen
    // row 6 is screen row 17.
    const int top = interior_.top + box.area.top - 1;
    const int left = interior_.left + box.area.left - 1;
    const int bottom = interior_.top + box.area.bottom - 1;
    const int right = interior_.left + box.area.right - 1;
    const platform::FrameCharacters& f = box.frame;
    for (int column = left + 1; column < right; ++column) {
      screen.Put(top, column, f.top, box.attr);
      screen.Put(bottom, column, f.bottom, box.attr);
    }
    for (int row = top + 1; row < bottom; ++row) {
      screen.Put(row, left, f.left, box.attr);
      screen.Put(row, right, f.right, box.attr);
    }
    screen.Put(top, left, f.topLeft, box.attr);
    screen.Put(top, right, f.topRight, box.attr);
    screen.Put(bottom, left, f.bottomLeft, box.attr);
    screen.Put(bottom, right, f.bottomRight, box.attr);
  }
  // Drawn after the boxes, so a caption placed on a box's top line replaces the line there.
  // Prompts and then fields follow for the same reason: a prompt such as "ALL[ ]" has its field
  // written between the brackets.
  for (const Text& text : texts_) {
    screen.PutText(interior_.top + text.at.row - 1, interior_.left + text.at.column - 1, text.text, text.attr);
  }
  for (const Field& field : fields_) {
    const FieldDefinition& d = field.definition;
    screen.PutText(interior_.top + d.promptAt.row - 1, interior_.left + d.promptAt.column - 1, d.prompt,
                   colours_.prompt);
  }
  for (int field = 0; field < FieldCount(); ++field) DrawField(field);
  PlaceCursor();
}

void EntryScreen::Hide() {
  window_->Close();
  platform::Screen().cursorVisible = false;
}

// Writes the field's full width, from the editor while the field is edited and from its binding
// otherwise. A hidden window or a number out of range makes it do nothing, so callers need not
// test for either.
void EntryScreen::DrawField(int field) {
  if (field < 0 || field >= FieldCount() || !Shown()) return;
  const Field& f = fields_[static_cast<size_t>(field)];
  const int width = f.type->Width();
  std::string shown;
  uint8_t attr = colours_.field;
  if (editing_ && field == current_) {
    // A text longer than the field is shown from a scrolled start. substr throws when the start
    // lies beyond the text, so FirstShown must not exceed the content's length.
    const int first = editor_->FirstShown(width);
    shown = editor_->content().substr(static_cast<size_t>(first), static_cast<size_t>(width));
    attr = colours_.editing;
  } else {
    // Not being edited: the start of the bound value, however long it is.
    shown = f.type->Load().substr(0, static_cast<size_t>(width));
    if (f.definition.options.isProtected) attr = colours_.protectedField;
  }
  // Padding wipes what a longer earlier text left behind and gives the whole field its colour.
  shown.resize(static_cast<size_t>(width), ' ');
  platform::Screen().PutText(interior_.top + f.definition.fieldAt.row - 1,
                             interior_.left + f.definition.fieldAt.column - 1, shown, attr);
}

void EntryScreen::PlaceCursor() {
  platform::TextScreen& screen = platform::Screen();
  if (!editing_ || !Shown()) {
    screen.cursorVisible = false;
    return;
  }
  const Field& f = fields_[static_cast<size_t>(current_)];
  screen.cursorVisible = true;
  screen.cursorRow = interior_.top + f.definition.fieldAt.row - 1;
  // The scrolled-off part is subtracted from the cursor's place in the text. With the interior at
  // column 5, the field at 29, the cursor at 8 and nothing scrolled, the result is 5 + 29 - 1 + 8
  // = 41.
  screen.cursorColumn =
      interior_.left + f.definition.fieldAt.column - 1 + editor_->cursor() - editor_->FirstShown(f.type->Width());
}

// --- Processing ----------------------------------------------------------------

std::vector<FieldSpot> EntryScreen::Spots() const {
  std::vector<FieldSpot> spots;
  spots.reserve(fields_.size());
  for (const Field& field : fields_) {
    spots.push_back({field.definition.fieldAt.row, field.definition.fieldAt.column,
                     !field.definition.options.isProtected});
  }
  return spots;
}

void EntryScreen::SetNextField(int field) {
  if (field >= 0 && field < FieldCount()) nextField_ = field;
}

// Settles the starting field, begins editing it, then handles one key per round until Handle
// returns a command.
int EntryScreen::Process() {
  if (!built_) return kCmdQuit;
  if (!Shown()) Redraw();
  if (nextField_ >= 0) {
    // The request counts for one Process call; later calls start again from the current field.
    current_ = nextField_;
    nextField_ = -1;
  }
  const std::vector<FieldSpot> spots = Spots();
  const int start = current_ < 0 ? 0 : current_;
  if (start < FieldCount() && spots[static_cast<size_t>(start)].enterable) {
    current_ = start;
  } else {
    // Looks forward first, then back: when the last field is protected and is asked for, the
    // nearest enterable one before it is taken. Without any enterable field both searches give -1,
    // no editor is created, and the loop still waits for Esc or a program command.
    current_ = NextFieldAfter(spots, start);
    if (current_ < 0) current_ = FieldBefore(spots, start);
  }
  if (current_ >= 0) BeginEditing(current_, Arrival::kAtStart);

  for (;;) {
    if (!Shown()) Redraw();  // a hook hid the window
    // The cursor is placed and the screen presented before waiting, so the effect of the last key
    // is visible while the next is awaited.
    PlaceCursor();
    platform::Present();
    std::optional<int> end = Handle(commands_.NextCommand());
    if (end) {
      PlaceCursor();
      return *end;
    }
  }
}

void EntryScreen::BeginEditing(int field, Arrival arrival) {
  // The hook runs before the value is loaded, so a change it makes to the bound value is what the
  // editor starts with.
  if (preEdit_) preEdit_(field);
  const Field& f = fields_[static_cast<size_t>(field)];
  editor_.emplace(*f.type, f.type->Load());
  if (arrival == Arrival::kAtEnd) editor_->End();
  if (f.definition.options.numLock) {
    // The earlier state is kept for EndEditing, and the flag tells it that there is something to
    // restore.
    numLockBefore_ = SwitchNumLock(true);
    numLockSwitched_ = true;
  }
  editing_ = true;
  DrawField(field);
}

// Drops the typed text, so a caller that wants it kept must run StoreCurrent first. editing_ is
// cleared before DrawField, which then shows the bound value in the ordinary colour; current_ must
// still name the field being left.
void EntryScreen::EndEditing() {
  if (numLockSwitched_) {
    SwitchNumLock(numLockBefore_);
    numLockSwitched_ = false;
  }
  editing_ = false;
  editor_.reset();
  DrawField(current_);
  PlaceCursor();
}

// On failure the editor is left alone, so the typed text stays available for correction.
bool EntryScreen::StoreCurrent() {
  FieldCheck check = fields_[static_cast<size_t>(current_)].type->Store(editor_->content());
  if (check.Ok()) return true;
  if (error_) {
    error_(check.error, check.message);
  } else {
    ShowToolkitError(check.error, check.message);
  }
  return false;
}

void EntryScreen::MoveTo(int target, Arrival arrival) {
  // A move to the field already being edited, such as Ctrl-PgUp in the first one, ends here
  // without a check or any hook.
  if (target < 0 || target == current_) return;
  const int left = current_;
  if (!StoreCurrent()) return;
  // Editing ends before the post-edit hook, so a Redraw from the hook shows stored values
  // throughout. The next field begins after the hook and thus loads whatever the hook changed.
  EndEditing();
  if (postEdit_) postEdit_(left);
  current_ = target;
  BeginEditing(target, arrival);
}

void EntryScreen::Refuse() {
  if (fields_[static_cast<size_t>(current_)].definition.options.errorTone) platform::SoundErrorTone();
}

std::optional<int> EntryScreen::Handle(const KeyCommand& key) {
  int command = key.command;
  // A control character (Ctrl-A ...) is a character no field takes: typed,
  // so that it is refused with the tone. Keys without a character (F3,
  // Alt-X) are ignored.
  if (command == kCmdNone && key.Character() != 0) command = kCmdCharacter;
  if (command == kCmdQuit) {
    if (editing_) EndEditing();
    return kCmdQuit;
  }
  if (IsProgramCommand(command)) {
    if (editing_) {
      const int field = current_;
      if (!StoreCurrent()) return std::nullopt;
      EndEditing();
      if (postEdit_) postEdit_(field);
    }
    return command;
  }
  if (!editing_) return std::nullopt;  // no field can be entered: only Esc and program commands count
  if (command == kCmdHelp) {
    commands_.Help(fields_[static_cast<size_t>(current_)].definition.helpTopic);
    return std::nullopt;
  }

  // A completed MoveTo destroys this editor and builds another, so no branch may use the reference
  // after calling it.
  FieldEditor& editor = *editor_;
  const std::vector<FieldSpot> spots = Spots();
  switch (command) {
    case kCmdCharacter:
      switch (editor.Type(key.Character(), insert_)) {
        case FieldEditor::Typed::kRefused:
          Refuse();
          break;
        case FieldEditor::Typed::kTyped:
          DrawField(current_);
          break;
        case FieldEditor::Typed::kFilled:
          // Drawn before the move, because the move may not happen: with no next field or a failed
          // check the last character must still appear.
          DrawField(current_);
          if (!fields_[static_cast<size_t>(current_)].definition.options.noAdvance) {
            MoveTo(NextFieldAfter(spots, current_), Arrival::kAtStart);
          }
          break;
      }
      break;
    case kCmdEnter:
    case kCmdNextField:
      MoveTo(NextFieldAfter(spots, current_), Arrival::kAtStart);
      break;
    case kCmdPreviousField:
      MoveTo(FieldBefore(spots, current_), Arrival::kAtStart);
      break;
    case kCmdUp:
      MoveTo(FieldAbove(spots, current_), Arrival::kAtStart);
      break;
    case kCmdDown:
      MoveTo(FieldBelow(spots, current_), Arrival::kAtStart);
      break;
    case kCmdFirstField:
      MoveTo(FirstEnterableField(spots), Arrival::kAtStart);
      break;
    case kCmdLastField:
      MoveTo(LastEnterableField(spots), Arrival::kAtStart);
      break;
    case kCmdLeft:
      if (editor.Left()) {
        DrawField(current_);
      } else {
        MoveTo(FieldBefore(spots, current_), Arrival::kAtEnd);
      }
      break;
    case kCmdRight:
      if (editor.Right()) {
        DrawField(current_);
      } else {
        MoveTo(NextFieldAfter(spots, current_), Arrival::kAtStart);
      }
      break;
    case kCmdHome:
      editor.Home();
      DrawField(current_);
      break;
    case kCmdEnd:
      editor.End();
      DrawField(current_);
      break;
    case kCmdInsertToggle:
      // The mode belongs to the screen and not to the editor, so it carries over from field to
      // field.
      insert_ = !insert_;
      break;
    case kCmdBackspace:
    case kCmdDeleteCharacter: {
      const FieldEditor::Erased erased = command == kCmdBackspace ? editor.Backspace() : editor.Delete();
      if (erased == FieldEditor::Erased::kRefused) Refuse();
      DrawField(current_);
      break;
    }
    default:
      break;  // bound to nothing the screen does (PgUp, PgDn ...)
  }
  return std::nullopt;
}

}  // namespace kaliven::ui
