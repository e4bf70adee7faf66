// The help file (KALIVEN.HLP): numbered topics in plain text that a sysop
// reads and edits with any editor. docs/help-file.md describes it for
// sysops; this is the format as the reader takes it.
//
//   ; Lines beginning with ";" are comments.
//   #HELP SCROLL
//   #TOPIC 1 Destination Screen Name
//   text of topic 1, as many lines as it needs; blank lines are kept
//   #TOPIC 2 Set Number
//   ...
//
// - Lines end with CR LF, LF or a lone CR; a Ctrl-Z (1Ah) ends the file.
//   Text is code page 437. Tabs become blanks up to the next column 1 + a
//   multiple of 8; blanks at the end of a line are dropped.
// - A line whose first character is ";" is a comment, wherever it stands.
// - The header is the first line that is neither a comment nor blank:
//   "#HELP" and the variant, SCROLL (each topic one text that scrolls) or
//   PAGED (a topic's text divided into pages by "#PAGE" lines). Words after
//   the variant are ignored.
// - "#TOPIC n title" starts topic n: n is 1 to 999 (one to three digits),
//   each number once, in any order; the title is the rest of the line
//   (blanks around it dropped; it may be empty). The topic's text is every
//   line up to the next "#TOPIC"; blank lines inside it are kept, blank lines
//   at the end of a topic or page are dropped.
// - "#PAGE" (anything after it on the line is ignored) ends a page of a
//   PAGED file; empty pages are dropped. In a SCROLL file #PAGE lines are
//   dropped, so one file serves both variants by its header alone.
// - Directives are the first word of a line, at its first character, in
//   any case ("#topic" works). Other lines, "#" lines included, are text.
// - Blank lines between the header and the first topic are ignored; any
//   other line there is an error.
// Invariants of a loaded HelpFile: topics sorted by number, numbers unique
// and 1..999, every topic has at least one page (possibly empty), no page
// ends with a blank line, no line holds a tab, CR, LF or Ctrl-Z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kaliven::ui {

enum class HelpVariant : uint8_t { kScroll, kPaged };

struct HelpTopic {
  int number = 0;
  std::string title;
  // The text: one page in a SCROLL file, the pages of a PAGED file.
  std::vector<std::vector<std::string>> pages;
};

struct HelpFile {
  HelpVariant variant = HelpVariant::kScroll;
  std::vector<HelpTopic> topics;  // in the order of their numbers

  // The topic of that number, or nullptr.
  const HelpTopic* Find(int number) const;
};

constexpr int kMaxHelpTopic = 999;
// Larger help files are refused, so that no file can take the editor's memory.
constexpr size_t kMaxHelpFileSize = 1024 * 1024;

// Reads a help file from its bytes; fileName is only for the messages.
// Returns 0, or kErrorBadHelpFile (toolkit_errors.h) with a message naming
// the file and the line, such as "KALIVEN.HLP line 7: #TOPIC needs a number
// 1 to 999". After an error, file is empty and its variant is SCROLL.
int ParseHelpFile(std::string_view bytes, std::string_view fileName, HelpFile& file, std::string& message);

// Reads the help file at dosPath (a DOS path; a bare name is looked for in
// the current directory) through platform::Files(). Returns 0, or
// kErrorFileNotFound (no such file or folder), kErrorAccessDenied (it
// cannot be opened or read), kErrorBadHelpFile (its contents, or larger
// than kMaxHelpFileSize), with message saying so.
int LoadHelpFile(std::string_view dosPath, HelpFile& file, std::string& message);

}  // namespace kaliven::ui
