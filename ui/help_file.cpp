/*
 * Reads a help file in one pass over its bytes. LoadHelpFile fetches the bytes through the
 * platform's file system and hands them to ParseHelpFile, whose parser splits them into lines,
 * cleans each one and acts on its first word. The parser writes straight into the caller's
 * HelpFile and stops at the first error, so ParseHelpFile empties it again when parsing fails. A
 * topic is tidied when the next one starts or the bytes run out, and the topics are sorted last.
 */
#include "ui/help_file.h"

#include <algorithm>
#include <map>

#include "platform/files.h"
#include "ui/toolkit_errors.h"

namespace kaliven::ui {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Tabs expanded, blanks at the end dropped.
std::string CleanLine(std::string_view raw) {
  std::string line;
  for (char c : raw) {
    if (c == '\t') {
      // The blank goes in before the test, so a tab at a multiple of 8 still moves on: after 8
      // characters it fills to 16, after 13 it adds three.
      do {
        line.push_back(' ');
      } while (line.size() % 8 != 0);
    } else {
      line.push_back(c);
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Empty when the line starts with a blank, which is why an indented directive counts as text.
std::string_view FirstWord(std::string_view line) {
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(0, end);
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Blank lines at the end of each page dropped, empty pages dropped, one
// page at least.
void FinishTopic(HelpTopic& topic) {
  for (auto& page : topic.pages) {
    while (!page.empty() && page.back().empty()) page.pop_back();  // lines hold no trailing blanks
  }
  // Runs after the trimming above, since a page of nothing but blank lines becomes empty there.
  std::erase_if(topic.pages, [](const std::vector<std::string>& page) { return page.empty(); });
  if (topic.pages.empty()) topic.pages.emplace_back();
}

class HelpFileParser {
 public:
  HelpFileParser(std::string_view fileName, HelpFile& file, std::string& message)
      : fileName_(fileName), file_(file), message_(message) {}

  int Parse(std::string_view bytes) {
    // Cut before splitting, so that nothing behind the Ctrl-Z is parsed or can raise an error.
    const size_t end = bytes.find('\x1A');
    if (end != std::string_view::npos) bytes = bytes.substr(0, end);
    int lineNumber = 0;
    size_t at = 0;
    while (at < bytes.size()) {
      size_t lineEnd = at;
      while (lineEnd < bytes.size() && bytes[lineEnd] != '\n' && bytes[lineEnd] != '\r') ++lineEnd;
      ++lineNumber;
      if (!Line(lineNumber, CleanLine(bytes.substr(at, lineEnd - at)))) return kErrorBadHelpFile;
      at = lineEnd;
      // CR LF counts as one line end but CR CR as two, which keeps the line numbers in messages
      // right for each style.
      if (at < bytes.size() && bytes[at] == '\r') {
        ++at;
        if (at < bytes.size() && bytes[at] == '\n') ++at;
      } else if (at < bytes.size()) {
        ++at;  // LF
      }
    }
    if (!headerSeen_) {
      Fail(0, "no #HELP header");
      return kErrorBadHelpFile;
    }
    // No further #TOPIC finishes the last topic. This must come before the sort, after which
    // topic_ may index a different one.
    if (topic_ >= 0) FinishTopic(Topic());
    std::sort(file_.topics.begin(), file_.topics.end(),
              [](const HelpTopic& a, const HelpTopic& b) { return a.number < b.number; });
    return 0;
  }

 private:
  // False after an error (message_ says which).
  bool Line(int number, const std::string& line) {
    // Tested ahead of the directives, so a comment before the header or inside a topic adds
    // nothing, not even a blank line.
    if (!line.empty() && line.front() == ';') return true;
    const std::string keyword = UpperCase(FirstWord(line));
    const std::string_view rest = Trimmed(std::string_view(line).substr(FirstWord(line).size()));
    if (!headerSeen_) {
      if (line.empty()) return true;
      if (keyword != "#HELP") return Fail(number, "no #HELP header");
      const std::string variant = UpperCase(FirstWord(rest));
      if (variant == "SCROLL") {
        file_.variant = HelpVariant::kScroll;
      } else if (variant == "PAGED") {
        file_.variant = HelpVariant::kPaged;
      } else {
        return Fail(number, "#HELP needs SCROLL or PAGED");
      }
      headerSeen_ = true;
      return true;
    }
    if (keyword == "#HELP") return Fail(number, "second #HELP line");
    if (keyword == "#TOPIC") return StartTopic(number, rest);
    if (keyword == "#PAGE") {
      if (topic_ < 0) return Fail(number, "#PAGE before the first #TOPIC");
      if (file_.variant == HelpVariant::kPaged) Topic().pages.emplace_back();
      return true;
    }
    if (topic_ < 0) return line.empty() || Fail(number, "text before the first #TOPIC");
    Topic().pages.back().push_back(line);
    return true;
  }

  bool StartTopic(int lineNumber, std::string_view rest) {
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    int number = 0;
    // Stops after three digits so that a long number cannot overflow; the digits > 3 test below
    // refuses it, and 0012 too.
    for (size_t i = 0; i < digits && i < 3; ++i) number = number * 10 + (rest[i] - '0');
    // Comparing with the size first keeps rest[digits] in range; 12a fails here.
    const bool separated = digits == rest.size() || IsBlank(rest[digits]);
    if (digits == 0 || digits > 3 || !separated || number < 1 || number > kMaxHelpTopic) {
      return Fail(lineNumber, "#TOPIC needs a number 1 to 999");
    }
    if (auto seen = topicLines_.find(number); seen != topicLines_.end()) {
      return Fail(lineNumber,
                  "topic " + std::to_string(number) + " is already on line " + std::to_string(seen->second));
    }
    topicLines_[number] = lineNumber;
    // Has to run before topic_ changes, because Topic() still means the previous topic here.
    if (topic_ >= 0) FinishTopic(Topic());
    HelpTopic& topic = file_.topics.emplace_back();
    topic.number = number;
    topic.title = std::string(Trimmed(rest.substr(digits)));
    // Line appends to pages.back(), so a topic needs a page before its first text.
    topic.pages.emplace_back();
    topic_ = static_cast<int>(file_.topics.size()) - 1;
    return true;
  }

  HelpTopic& Topic() { return file_.topics[static_cast<size_t>(topic_)]; }

  // Words the message; always false.
  bool Fail(int lineNumber, const std::string& what) {
    message_ = std::string(fileName_);
    if (lineNumber > 0) message_ += " line " + std::to_string(lineNumber);
    message_ += ": " + what;
    return false;
  }

  std::string_view fileName_;
  HelpFile& file_;
  std::string& message_;
  bool headerSeen_ = false;
  // An index rather than a pointer, because the topics move when the vector grows; -1 until the
  // first #TOPIC.
  int topic_ = -1;                 // index of the topic being read
  std::map<int, int> topicLines_;  // topic number -> line it starts on
};

}  // namespace

const HelpTopic* HelpFile::Find(int number) const {
  for (const HelpTopic& topic : topics) {
    if (topic.number == number) return &topic;
  }
  return nullptr;
}

int ParseHelpFile(std::string_view bytes, std::string_view fileName, HelpFile& file, std::string& message) {
  file = HelpFile{};
  message.clear();
  HelpFileParser parser(fileName, file, message);
  const int error = parser.Parse(bytes);
  // Topics read before the bad line are already in file.
  if (error != 0) file = HelpFile{};
  return error;
}

int LoadHelpFile(std::string_view dosPath, HelpFile& file, std::string& message) {
  namespace dos = platform::dos;
  // The returns below that don't reach ParseHelpFile must leave an empty file too.
  file = HelpFile{};
  platform::FileSystem& files = platform::Files();
  platform::Handle handle = platform::kNoHandle;
  const uint16_t opened = files.Open(dosPath, platform::Access::Read, platform::Sharing::DenyNone, handle);
  if (opened == dos::kFileNotFound || opened == dos::kPathNotFound) {
    message = std::string(dosPath) + " not found";
    return kErrorFileNotFound;
  }
  if (opened != dos::kOk) {
    message = std::string(dosPath) + " cannot be read";
    return kErrorAccessDenied;
  }
  std::string bytes;
  bool readable = true;
  char buffer[8192];
  for (;;) {
    uint32_t got = 0;
    if (files.Read(handle, buffer, sizeof buffer, got) != dos::kOk) {
      readable = false;
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
    // Stops at most one buffer past the limit, so a huge file is not read whole; a file of exactly
    // 1 MB passes the size test.
    if (bytes.size() > kMaxHelpFileSize) break;
  }
  files.Close(handle);
  if (!readable) {
    message = std::string(dosPath) + " cannot be read";
    return kErrorAccessDenied;
  }
  if (bytes.size() > kMaxHelpFileSize) {
    message = std::string(dosPath) + " is larger than 1 MB";
    return kErrorBadHelpFile;
  }
  return ParseHelpFile(bytes, dosPath, file, message);
}

}  // namespace kaliven::ui
