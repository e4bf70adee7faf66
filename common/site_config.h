// Start directory, node number and site settings (KALIVEN.CFG).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaliven {

struct SiteSettings {
  bool LogEnabled = false;
  bool PurgeEnabled = false;
  int32_t PurgeLineCount = 0;
  int32_t Passes = 10;
};

// Set once at start-up, then only read.
extern std::string StartDirectory;  // DOS form with trailing backslash, at most 68 characters
extern uint16_t NodeNumber;
extern SiteSettings Settings;

// Seeds the process's random generator (once), then sets NodeNumber from
// MORVNODE, else WCNODEID, else at random 1..5. A value that does not convert
// (ConvertInteger) or lies outside 0..65535 is passed over for the next
// source; node 0 and nodes above 250 are left to the database's range check.
void DetermineNodeNumber();
// Why the current directory cannot be the start directory: it has no DOS
// form, or its DOS form with the backslash is longer than 68 characters, so
// that a file name of 11 characters in it (KALIVEN.DAT) would not fit a DOS
// path of 79.
// The message the programs stop with (it names the limit and the DRIVE line
// that avoids it), or nullptr when it can.
const char* StartDirectoryProblem();
// Captures the current directory in DOS form into StartDirectory, with a
// trailing backslash; ends the program with a fatal notice (exit code 10)
// carrying StartDirectoryProblem when there is one.
void CaptureStartDirectory();
// Resets Settings and applies every line of startDirectory + "KALIVEN.CFG".
// A missing file ends the program with the fatal notice "KALIVEN.CFG was not
// found." (exit code 10). A file that is there but cannot be read is logged
// and shown as " INITIALIZATION ERROR " "KALIVEN.CFG could not be read.", and
// the program goes on with the defaults (and the lines read before the
// failure).
void ReadSiteConfig(std::string_view startDirectory);
// Applies one line: PASSES, LOG ON / OFF / PURGE n; see site_config.cpp.
void ParseConfigLine(std::string_view line);

// Integer conversion of the configuration and the environment: blanks around,
// an optional sign, decimal digits or "$" and hexadecimal digits.
std::optional<int32_t> ConvertInteger(std::string_view text);

}  // namespace kaliven
