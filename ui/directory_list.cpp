/*
 * Reads one DOS folder into entries_, draws it a line per entry and reacts to keys, moving between
 * folders without closing the window. Open splits the mask, reads the folder and falls back to the
 * drive's root; Enter goes down or up through the same ReadFolder, which replaces entries, marks,
 * cursor and folder together, and only after a successful read. marked_ runs parallel to entries_
 * and cursor_ indexes both, so these three have to change together. HandleKey ends processing by
 * returning a result and goes on with nullopt.
 */
#include "ui/directory_list.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "platform/drives.h"
#include "platform/error_tone.h"
#include "ui/path_header.h"

namespace kaliven::ui {

namespace {

constexpr std::string_view kParentName = "..";
constexpr std::string_view kFolderInfo = "<DIR>";
constexpr int kInfoWidth = 10;         // "<DIR>" or a size, right-aligned
constexpr int kShortestNameRoom = 13;  // a record name and a blank before the info column

bool IsFolder(const platform::DirectoryEntry& entry) { return (entry.attributes & platform::kAttrDirectory) != 0; }

// DOS search-attribute rules: an attribute an entry carries must be asked for.
bool Admitted(const platform::DirectoryEntry& entry, uint8_t selection) {
  // A kernel folder is refused whatever the selection. A hidden folder passes here with
  // kAttrDirectory but still needs kAttrHidden on the next line.
  if (IsFolder(entry) && ((selection & platform::kAttrDirectory) == 0 || entry.kernelFolder)) return false;
  if ((entry.attributes & platform::kAttrHidden) != 0 && (selection & platform::kAttrHidden) == 0) return false;
  if ((entry.attributes & platform::kAttrSystem) != 0 && (selection & platform::kAttrSystem) == 0) return false;
  return true;
}

std::string SizeText(uint64_t size, int width) {
  std::string text = std::to_string(size);
  // Text as long as the column counts as too long, which keeps a blank before the size. At width
  // 10, 999999999 stays as it is and 1000000000 becomes 976562K, rounded down.
  if (static_cast<int>(text.size()) >= width) text = std::to_string(size >> 10) + "K";
  if (static_cast<int>(text.size()) >= width) text = std::to_string(size >> 20) + "M";
  return text;
}

// The mask split into its folder and its wildcard.
std::pair<std::string, std::string> SplitMask(std::string_view mask) {
  const std::size_t cut = mask.find_last_of("\\/");
  if (cut != std::string_view::npos) return {std::string(mask.substr(0, cut + 1)), std::string(mask.substr(cut + 1))};
  if (mask.size() >= 2 && mask[1] == ':') return {std::string(mask.substr(0, 2)), std::string(mask.substr(2))};
  return {".", std::string(mask)};
}

// The drive a mask names, for one that does not parse ("C:\BAD NAME\*.*").
char DriveOfMask(std::string_view folderText, char currentDrive) {
  // isalpha and toupper are undefined for negative values other than EOF, hence the casts.
  if (folderText.size() >= 2 && folderText[1] == ':' && std::isalpha(static_cast<unsigned char>(folderText[0]))) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(folderText[0])));
  }
  return currentDrive;
}

}  // namespace

// The base class is initialised first, so it reads options before they are moved into options_.
DirectoryList::DirectoryList(DirectoryListOptions options)
    : ListComponent(options.interior, options.style, options.headers, 1, options.helpTopic),
      options_(std::move(options)) {}

uint16_t DirectoryList::ReadFolder(const platform::DosPath& folder) {
  std::vector<platform::DirectoryEntry> listed;
  const std::string folderText = folder.ToString();
  // The folder is read into a local first: an error returns here with the list still as it was.
  if (uint16_t error = platform::ListDirectory(folderText, listed, pattern_); error != platform::dos::kOk) return error;

  // A subfolder's path is this folder, a backslash (none after a root) and
  // its name; it must fit a record's 79 characters.
  const std::size_t pathPrefix = folderText.size() + (folder.IsRoot() ? 0 : 1);
  std::vector<platform::DirectoryEntry> folders;
  std::vector<platform::DirectoryEntry> files;
  for (platform::DirectoryEntry& entry : listed) {
    if (!Admitted(entry, options_.selection)) continue;
    if (IsFolder(entry)) {
      // D:\ALPHA gives a prefix of 9, so a name of 70 characters just fits the 79 and one of 71 is
      // dropped without a notice.
      if (pathPrefix + entry.dosName.size() <= platform::kMaxDosPathLength) folders.push_back(std::move(entry));
    } else {
      files.push_back(std::move(entry));
    }
  }
  entries_.clear();
  if (!folder.IsRoot() && (options_.selection & platform::kAttrDirectory) != 0) {
    platform::DirectoryEntry parent;
    parent.dosName = parent.hostName = std::string(kParentName);
    parent.attributes = platform::kAttrDirectory;
    entries_.push_back(std::move(parent));
  }
  // Each group keeps the order ListDirectory delivered; nothing is sorted here.
  std::move(folders.begin(), folders.end(), std::back_inserter(entries_));
  std::move(files.begin(), files.end(), std::back_inserter(entries_));
  marked_.assign(entries_.size(), false);
  folder_ = folder;
  // Enter compares the last component with entry names when it goes up, so the two must agree in
  // case.
  for (std::string& component : folder_.components) component = platform::DosUpper(component);
  cursor_.SetCount(EntryCount());
  cursor_.MoveTo(0);
  return platform::dos::kOk;
}

void DirectoryList::Report(const Failure& failure) {
  ReportError(errorHook_, failure.error, FolderErrorText(failure.folder, failure.error));
}

void DirectoryList::ShowFolderHeader() {
  const int length = options_.headerPathLength > 0 ? options_.headerPathLength : options_.interior.Width() - 2;
  // Starts from the caller's headers each time, so the previous folder's header is replaced and
  // does not pile up.
  std::vector<platform::WindowHeader> headers = options_.headers;
  headers.push_back({" " + ShortenPath(CurrentDirectory(), length) + " ", platform::HeaderPlace::kTopCentre});
  window_.SetHeaders(std::move(headers));
}

int DirectoryList::Open() {
  if (window_.IsShown()) return 0;
  const platform::DosPath current = platform::CurrentDosPath().value_or(platform::DosPath{});
  auto [folderText, pattern] = SplitMask(options_.mask);
  // Set before ReadFolder runs, which filters by it here and in each folder entered later.
  pattern_ = pattern.empty() ? "*.*" : pattern;

  // The notices wait until the list is on the screen, so that they stand
  // over it.
  std::vector<Failure> failures;
  std::optional<platform::DosPath> folder = platform::ParseDosPath(folderText, current);
  const uint16_t error = folder ? ReadFolder(*folder) : platform::dos::kPathNotFound;
  if (error != platform::dos::kOk) {
    failures.push_back({platform::DosUpper(folder ? folder->ToString() : folderText), error});
    platform::DosPath root;
    root.drive = folder ? folder->drive : DriveOfMask(folderText, current.drive);
    // If the mask's folder was itself the root, its error is reused: a second read would only lead
    // to a second notice.
    const bool wasRoot = folder && folder->IsRoot();
    const uint16_t rootError = wasRoot ? error : ReadFolder(root);
    if (rootError != platform::dos::kOk) {
      if (!wasRoot) failures.push_back({root.ToString(), rootError});
      // Set by hand to the state of an empty list, since the failed ReadFolder changed nothing.
      folder_ = root;
      entries_.clear();
      marked_.clear();
      cursor_.SetCount(0);
    }
  }

  ShowFolderHeader();
  // Returning here drops the collected failures, so no notice appears without a window.
  if (int windowError = window_.Open(); windowError != 0) return windowError;
  Draw();
  for (const Failure& failure : failures) Report(failure);
  return 0;
}

std::string DirectoryList::HighlightedName() const {
  if (cursor_.current() < 0) return {};
  return entries_[static_cast<size_t>(cursor_.current())].dosName;
}

bool DirectoryList::HighlightedIsFolder() const {
  return cursor_.current() >= 0 && IsFolder(entries_[static_cast<size_t>(cursor_.current())]);
}

std::vector<std::string> DirectoryList::MarkedNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (marked_[i]) names.push_back(entries_[i].dosName);
  }
  return names;
}

int DirectoryList::MarkCount() const { return static_cast<int>(std::count(marked_.begin(), marked_.end(), true)); }

void DirectoryList::Enter() {
  // Needs a highlighted folder, which HandleKey checks. entry refers into entries_, which
  // ReadFolder replaces, so what is needed later is copied into target and cameFrom.
  const platform::DirectoryEntry& entry = entries_[static_cast<size_t>(cursor_.current())];
  platform::DosPath target = folder_;
  std::string cameFrom;
  if (entry.dosName == kParentName) {
    if (target.components.empty()) return;
    cameFrom = target.components.back();
    target.components.pop_back();
  } else {
    target.components.push_back(entry.dosName);
  }
  if (uint16_t error = ReadFolder(target); error != platform::dos::kOk) {
    Report({platform::DosUpper(target.ToString()), error});
    return;
  }
  // ReadFolder left the highlight on the first entry; it stays there if the folder just left is no
  // longer listed.
  if (!cameFrom.empty()) {
    for (int i = 0; i < EntryCount(); ++i) {
      if (entries_[static_cast<size_t>(i)].dosName == cameFrom) cursor_.CentreOn(i);
    }
  }
  ShowFolderHeader();
}

std::string DirectoryList::EntryLine(int index) const {
  const platform::DirectoryEntry& entry = entries_[static_cast<size_t>(index)];
  const int width = options_.interior.Width();
  const int prefixWidth = static_cast<int>(options_.markPrefix.size());
  // With an interior of 31 and a prefix of 2, the remaining 29 is at least 13 + 10, so info gets
  // 10 and the name 19. With an interior of 24 the remaining 22 is too little: the info column
  // goes and the name takes all 22.
  const int infoWidth = width - prefixWidth >= kShortestNameRoom + kInfoWidth ? kInfoWidth : 0;
  const int nameWidth = std::max(width - prefixWidth - infoWidth, 0);

  std::string line =
      marked_[static_cast<size_t>(index)] ? options_.markPrefix : std::string(options_.markPrefix.size(), ' ');
  std::string name = entry.dosName.substr(0, static_cast<size_t>(nameWidth));
  name.resize(static_cast<size_t>(nameWidth), ' ');
  line += name;
  if (infoWidth > 0) {
    const std::string info = IsFolder(entry) ? std::string(kFolderInfo) : SizeText(entry.size, infoWidth);
    line += std::string(static_cast<size_t>(infoWidth) - info.size(), ' ') + info;
  }
  return line;
}

void DirectoryList::Draw() const {
  DrawLines(options_.colours, [this](int index) { return EntryLine(index); });
}

std::optional<ListResult> DirectoryList::HandleKey(const KeyCommand& key) {
  switch (key.command) {
    case kCmdEnter:
      // On an empty list Enter does nothing, while Space below sounds the tone.
      if (cursor_.current() < 0) break;
      if (!HighlightedIsFolder()) return ListResult{ListEnd::kDone, kCmdEnter};
      Enter();
      break;
    case kCmdMark:
      if (cursor_.current() >= 0 && !HighlightedIsFolder()) {
        const auto index = static_cast<size_t>(cursor_.current());
        marked_[index] = !marked_[index];
      } else {
        platform::SoundErrorTone();
      }
      break;
    case kCmdCharacter:
      MoveToLetter(key.Character(),
                   [this](int index) { return std::string_view(entries_[static_cast<size_t>(index)].dosName); });
      break;
    default:
      cursor_.Move(key.command);
      break;
  }
  return std::nullopt;
}

}  // namespace kaliven::ui
