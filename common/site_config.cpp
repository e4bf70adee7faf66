// Start directory, node number and the site settings of KALIVEN.CFG.
//
// KALIVEN.CFG lives in the start directory. Lines end at CR, CR LF or LF;
// the file ends at its end or at a Ctrl-Z; only the first 79 characters of a
// line count. Words are separated by blanks (20h) only, so a tab belongs to
// its word. Keywords and modes are compared upper-cased (ASCII letters only)
// with characters up to 20h removed from both ends:
//
//   PASSES n            further copy passes; 10 when n is missing or invalid
//   LOG OFF             no closing marker line (the purge setting stays)
//   LOG ON              markers, no purge
//   LOG PURGE n         markers, and the log is cut to n lines after each run
//                       (2000, with two notices, when n is missing or invalid)
//   LOG <anything else> markers only; the settings stay
//
// Every LOG line whose mode is not OFF writes the separator and start lines
// to the node's log. Other keywords (DRIVE, read by the platform, among
// them) are ignored.
#include "common/site_config.h"

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/activity_log.h"
#include "common/file_checks.h"
#include "common/notice.h"
#include "common/process_random.h"
#include "common/text_file_reader.h"
#include "platform/drives.h"
#include "platform/files.h"

namespace kaliven {

namespace {

constexpr std::size_t kConfigLineLength = 79;
// Every file of the system in the start directory must fit a DOS path of
// 79 characters. The longest names are of 11 characters (KALIVEN.DAT,
// KALIVEN.SAV, MORVLOG.001, MORVTEMP001; the temporary file has 8), so the
// start directory, with its backslash, holds at most 79 - 11 = 68.
constexpr std::size_t kMaxStartDirectory = 68;
constexpr int32_t kDefaultPasses = 10;
constexpr int32_t kDefaultPurgeLineCount = 2000;
constexpr int kRandomNodes = 5;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimBlanksAndControls(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

// Keywords and modes: trimmed, ASCII letters upper-cased, other bytes kept.
std::string KeywordForm(std::string_view word) {
  std::string result(TrimBlanksAndControls(word));
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::vector<std::string_view> SplitAtBlanks(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A node number from an environment variable: a number 0..65535.
std::optional<uint16_t> NodeFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::optional<int32_t> number = ConvertInteger(value);
  if (!number || *number < 0 || *number > 65535) return std::nullopt;
  return static_cast<uint16_t>(*number);
}

void WriteStartMarkers() {
  WriteLog(std::string(57, '-'));
  WriteLog("# STARTING KALIVEN! : " + LogDate() + " " + LogTime());
}

}  // namespace

// ---- Integer conversion ---------------------------------------------------

std::optional<int32_t> ConvertInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// ---- Node number and start directory ---------------------------------------

void DetermineNodeNumber() {
  SeedProcessRandom();
  if (auto node = NodeFromEnvironment("MORVNODE")) {
    NodeNumber = *node;
  } else if (auto bbsNode = NodeFromEnvironment("WCNODEID")) {
    NodeNumber = *bbsNode;
  } else {
    NodeNumber = static_cast<uint16_t>(ProcessRandom(kRandomNodes) + 1);
  }
}

namespace {

// The current directory in the form StartDirectory keeps: trimmed, with its
// trailing backslash; "" when it has no DOS form.
std::string StartDirectoryForm() {
  std::string directory(TrimBlanksAndControls(platform::CurrentDosDirectory()));
  if (!directory.empty() && directory.back() != '\\' && directory.back() != ':') directory += '\\';
  return directory;
}

}  // namespace

const char* StartDirectoryProblem() {
  std::string directory = StartDirectoryForm();
  if (directory.empty()) return "The start directory has no DOS name: add a DRIVE line.";
  if (directory.size() > kMaxStartDirectory) return "Start directory longer than 68 characters: add a DRIVE line.";
  return nullptr;
}

void CaptureStartDirectory() {
  if (const char* problem = StartDirectoryProblem()) ShowFatalNotice(" INITIALIZATION ERROR ", problem);
  StartDirectory = StartDirectoryForm();
}

// ---- Configuration file -----------------------------------------------------

void ReadSiteConfig(std::string_view startDirectory) {
  Settings = SiteSettings{};
  const std::string name = std::string(startDirectory) + "KALIVEN.CFG";
  // Only a regular file is a configuration: a device or a pipe of that name
  // would be read for ever or never answer.
  if (!RegularFileThere(name)) {
    ShowFatalNotice(" INITIALIZATION ERROR ", "KALIVEN.CFG was not found.");
  }
  // A file that is there but cannot be read leaves the defaults (and what was
  // read before the failure) in force: the engine still rotates, and the
  // sysop finds the reason on the screen and in the log.
  TextFileReader reader;
  bool readable = reader.Open(name) == platform::dos::kOk;
  std::string line;
  while (readable) {
    readable = reader.ReadLine(line, kConfigLineLength);
    if (!readable) break;
    ParseConfigLine(line);
    if (reader.AtEnd()) break;
  }
  if (!readable) {
    WriteLog("!  KALIVEN.CFG could not be read.");
    ShowNotice(" INITIALIZATION ERROR ", "KALIVEN.CFG could not be read.", true);
  }
}

void ParseConfigLine(std::string_view line) {
  std::vector<std::string_view> words = SplitAtBlanks(line);
  if (words.empty()) return;
  const std::string keyword = KeywordForm(words[0]);
  if (keyword == "PASSES") {
    std::optional<int32_t> passes = words.size() > 1 ? ConvertInteger(words[1]) : std::nullopt;
    Settings.Passes = passes.value_or(kDefaultPasses);
  } else if (keyword == "LOG") {
    const std::string mode = words.size() > 1 ? KeywordForm(words[1]) : std::string();
    if (mode == "OFF") {
      Settings.LogEnabled = false;
      return;
    }
    WriteStartMarkers();
    if (mode == "ON") {
      Settings.LogEnabled = true;
      Settings.PurgeEnabled = false;
    } else if (mode == "PURGE") {
      Settings.LogEnabled = true;
      Settings.PurgeEnabled = true;
      std::optional<int32_t> count =
          words.size() > 2 ? ConvertInteger(TrimBlanksAndControls(words[2])) : std::nullopt;
      if (!count) {
        ShowNotice(" PURGE LINE COUNT ERROR ", "An Invalid Number Was Used For PURGE OPTION.", true);
        ShowNotice(" PURGE LINE COUNTER SET ", "Setting PURGE LINE COUNTER To Default Of 2000.", true);
      }
      Settings.PurgeLineCount = count.value_or(kDefaultPurgeLineCount);
    }
  }
}

}  // namespace kaliven
