/*
 * Keeps the folders read so far in one flat vector, where parent and children refer to each other
 * by index, and a second vector of such indexes for the lines to draw. Open creates the root entry
 * and must run before keys are handled. A key then moves the cursor or changes a folder's open
 * flag, after which Rebuild works out the lines again and puts the cursor on a given folder.
 * Entries are only ever appended, so an index stays good, while references into the vector do not
 * survive a read.
 */
#include "ui/directory_tree.h"

#include <algorithm>
#include <cctype>

#include "platform/directory.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "ui/path_header.h"

namespace kaliven::ui {

namespace {

constexpr int kRoot = 0;
constexpr int kIndentPerLevel = 2;
// Deep folders stop moving right when this much of a line is left for the
// sign and the name.
constexpr int kNameRoom = 8;

}  // namespace

DirectoryTree::DirectoryTree(DirectoryTreeOptions options)
    : ListComponent(options.interior, options.style, options.headers, 1, options.helpTopic),
      options_(std::move(options)) {
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  options_.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(options_.drive)));
}

// Collects names from the folder up to the root, then reverses them: D4 gives D4, C2, B7, A3 and
// so T:\A3\B7\C2\D4. The root adds no component.
std::string DirectoryTree::PathOf(int folder) const {
  platform::DosPath path;
  path.drive = options_.drive;
  for (int f = folder; f != kRoot; f = folders_[static_cast<size_t>(f)].parent) {
    path.components.push_back(folders_[static_cast<size_t>(f)].dosName);
  }
  std::reverse(path.components.begin(), path.components.end());
  return path.ToString();
}

bool DirectoryTree::ReadChildren(int folder) {
  const ReadState state = folders_[static_cast<size_t>(folder)].state;
  // Both outcomes are final: a folder that failed returns false here without a second read or
  // notice.
  if (state != ReadState::kNotRead) return state == ReadState::kRead;

  const std::string path = PathOf(folder);
  std::vector<platform::DirectoryEntry> entries;
  // Folders are listed whatever the pattern; no file name holds a colon,
  // so the files stay out of the listing.
  if (uint16_t error = platform::ListDirectory(path, entries, ":"); error != platform::dos::kOk) {
    folders_[static_cast<size_t>(folder)].state = ReadState::kUnreadable;
    const std::string text = FolderErrorText(path, error);
    if (holdNotices_) {
      heldNotices_.emplace_back(error, text);
    } else {
      ReportError(errorHook_, error, text);
    }
    return false;
  }
  // A subfolder's path: this one, a backslash (none after the root), its name.
  const std::size_t pathPrefix = path.size() + (folder == kRoot ? 0 : 1);
  const int depth = folders_[static_cast<size_t>(folder)].depth + 1;
  std::vector<int> children;
  for (platform::DirectoryEntry& entry : entries) {
    if ((entry.attributes & platform::kAttrDirectory) == 0 || entry.kernelFolder) continue;
    // "U:\" has 3 characters and needs no further backslash, so a 76-character name makes 79 and
    // stays, while one of 77 is dropped.
    if (pathPrefix + entry.dosName.size() > platform::kMaxDosPathLength) continue;
    Folder child;
    // Has to come before dosName is moved out of the entry.
    child.shownName = options_.upperCase ? entry.dosName : entry.hostName;
    child.dosName = std::move(entry.dosName);
    child.parent = folder;
    child.depth = depth;
    children.push_back(static_cast<int>(folders_.size()));
    folders_.push_back(std::move(child));
  }
  // Taken only after the loop, because push_back may reallocate folders_ and leave an earlier
  // reference dangling.
  Folder& read = folders_[static_cast<size_t>(folder)];
  read.children = std::move(children);
  read.state = ReadState::kRead;
  return true;
}

// Lists a folder and then its subfolders, depth first. A closed folder ends the descent, but open
// flags below it are kept, so reopening it brings back the same view.
void DirectoryTree::AddShown(int folder) {
  shown_.push_back(folder);
  const Folder& f = folders_[static_cast<size_t>(folder)];
  if (!f.open) return;
  for (int child : f.children) AddShown(child);
}

void DirectoryTree::Rebuild(int highlighted) {
  shown_.clear();
  AddShown(kRoot);
  cursor_.SetCount(ShownCount());
  const auto at = std::find(shown_.begin(), shown_.end(), highlighted);
  cursor_.MoveTo(at == shown_.end() ? 0 : static_cast<int>(at - shown_.begin()));
}

void DirectoryTree::OpenFolder(int folder) {
  if (ReadChildren(folder) && !folders_[static_cast<size_t>(folder)].children.empty()) {
    folders_[static_cast<size_t>(folder)].open = true;
  }
  // Needed even when nothing opened: the highlight is put back on the folder in either case.
  Rebuild(folder);
}

void DirectoryTree::CloseFolder(int folder) {
  folders_[static_cast<size_t>(folder)].open = false;
  Rebuild(folder);
}

int DirectoryTree::Highlighted() const {
  return cursor_.current() < 0 ? kRoot : shown_[static_cast<size_t>(cursor_.current())];
}

std::string DirectoryTree::HighlightedPath() const {
  if (folders_.empty()) return platform::DosPath{options_.drive, {}}.ToString();
  return PathOf(Highlighted());
}

int DirectoryTree::Open() {
  if (window_.IsShown()) return 0;
  if (folders_.empty()) {
    holdNotices_ = true;
    Folder root;
    root.shownName = std::string(1, options_.drive) + ":\\";
    folders_.push_back(std::move(root));
    OpenFolder(kRoot);
    // Open every folder on the way to the one asked for.
    int highlighted = kRoot;
    const platform::DosPath rootPath{options_.drive, {}};
    std::optional<platform::DosPath> wanted =
        options_.highlight.empty() ? std::nullopt : platform::ParseDosPath(options_.highlight, rootPath);
    if (wanted && wanted->drive == options_.drive) {
      for (std::size_t i = 0; i < wanted->components.size(); ++i) {
        const std::string name = platform::DosUpper(wanted->components[i]);
        // Bound afresh on each pass, since ReadChildren below may reallocate folders_; the child's
        // index is copied out before that call.
        const std::vector<int>& children = folders_[static_cast<size_t>(highlighted)].children;
        auto child = std::find_if(children.begin(), children.end(),
                                  [&](int c) { return folders_[static_cast<size_t>(c)].dosName == name; });
        if (child == children.end()) break;
        highlighted = *child;
        // The last component is highlighted but not read: for T:\A3\B7\C2\D4 the folders A3, B7
        // and C2 are opened and D4 stays closed.
        if (i + 1 < wanted->components.size() && ReadChildren(highlighted)) {
          folders_[static_cast<size_t>(highlighted)].open = true;
        }
      }
    }
    Rebuild(highlighted);
    cursor_.CentreOn(cursor_.current());
    holdNotices_ = false;
  }
  // On failure the tree and the held notices are kept, so a later call skips the reading and gives
  // the notices then.
  if (int error = window_.Open(); error != 0) return error;
  Draw();
  for (const auto& [error, text] : heldNotices_) ReportError(errorHook_, error, text);
  heldNotices_.clear();
  return 0;
}

std::string DirectoryTree::Line(int folder) const {
  const Folder& f = folders_[static_cast<size_t>(folder)];
  char sign = ' ';
  if (f.state == ReadState::kNotRead) {
    sign = '+';
  } else if (f.state == ReadState::kRead && !f.children.empty()) {
    sign = f.open ? '-' : '+';
  }
  // With 25 columns the limit is 17: depth 8 indents by 16, depth 9 and deeper by 17. The inner
  // max keeps a window narrower than 8 from giving a negative indent, which the cast would turn
  // into a huge length.
  const int indent = std::min(f.depth * kIndentPerLevel, std::max(options_.interior.Width() - kNameRoom, 0));
  return std::string(static_cast<size_t>(indent), ' ') + sign + f.shownName;
}

void DirectoryTree::Draw() const {
  DrawLines(options_.colours, [this](int index) { return Line(shown_[static_cast<size_t>(index)]); });
}

std::optional<ListResult> DirectoryTree::HandleKey(const KeyCommand& key) {
  int command = key.command;
  // Mapped before the switch, so that "+" and "-" do not reach the letter search.
  if (command == kCmdCharacter && key.Character() == '+') command = kCmdRight;
  if (command == kCmdCharacter && key.Character() == '-') command = kCmdLeft;
  const int folder = Highlighted();
  const bool open = folders_[static_cast<size_t>(folder)].open;
  const int parent = folders_[static_cast<size_t>(folder)].parent;
  switch (command) {
    case kCmdEnter:
      return ListResult{ListEnd::kDone, kCmdEnter};
    case kCmdRight:
      if (open) {
        cursor_.MoveTo(cursor_.current() + 1);  // its first subfolder
      } else {
        OpenFolder(folder);
      }
      break;
    case kCmdLeft:
      if (open) {
        CloseFolder(folder);
      } else if (parent >= 0) {
        Rebuild(parent);
      }
      break;
    case kCmdCharacter:
      MoveToLetter(key.Character(), [this](int index) {
        return std::string_view(folders_[static_cast<size_t>(shown_[static_cast<size_t>(index)])].shownName);
      });
      break;
    default:
      cursor_.Move(command);
      break;
  }
  return std::nullopt;
}

}  // namespace kaliven::ui
