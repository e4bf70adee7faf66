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
extern std::string StartDirectory;  // DOS form with trailing backslash, at most 79 characters
extern uint16_t NodeNumber;
extern SiteSettings Settings;

void DetermineNodeNumber();
// Captures the current directory in DOS form into StartDirectory. A
// directory whose DOS form does not fit 79 characters ends the program with
// a message that says so.
void CaptureStartDirectory();
void ReadSiteConfig(std::string_view startDirectory);
void ParseConfigLine(std::string_view line);

// Integer conversion of the configuration and the environment: blanks around,
// an optional sign, decimal digits or "$" and hexadecimal digits.
std::optional<int32_t> ConvertInteger(std::string_view text);

}  // namespace kaliven
