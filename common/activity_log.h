// The per-node activity log MORVLOG.nnn in the start directory.
#pragma once

#include <string>
#include <string_view>

namespace kaliven {

// Appends text (its first 80 characters) as one CR LF line to this node's
// log; opens and closes the file for every line. Failures lose the line.
// Headless, lines that begin with "!" or "@" (errors, refusals, database
// errors) also go to standard error.
void WriteLog(std::string_view text);
// Cuts the log down to Settings.PurgeLineCount lines (engine, end of run).
void PurgeLog();

std::string LogFileName();       // StartDirectory + "MORVLOG." + three digits
std::string LogFileBaseName();   // "MORVLOG." + three digits: the name messages tell the sysop to read
std::string PurgeWorkFileName(); // StartDirectory + "MORVTEMP" + three digits

// Date "mm/dd/yy" and time "hh:mm:ss te" of the current clock.
std::string LogDate();
std::string LogTime();

}  // namespace kaliven
