// The pack run of prundex: rebuilds the rotation database in the current
// directory (KALIVEN.DAT and KALIVEN.IX) from its data file, dropping
// deleted record slots and building both keys afresh.
//
// Screen: banner on rows 1-3, progress on row 5, the result from row 6 on
// ("DONE", or " ERROR  : " + number and the store's message on the next
// line). Headless (standard output not a terminal) the result lines are
// printed as plain text. A current directory without a DOS form of at most
// 68 characters is refused before the store is touched (exit code 10), and
// so is a rebuild that could not finish (pack_preflight.h: a third line
// names the file or the figures).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kaliven {

constexpr int kPackExitOk = 0;
constexpr int kPackExitFailed = 10;

// The key builder handed to the reorganization: key 1 is SetKey, key 2
// NameKey, exactly as the rotation database builds them; any other key
// number leaves key unchanged. Every call paints the progress row.
void PackKeyBuilder(std::string& key, const void* record, uint16_t keyNumber);

// The program's whole run on the fileblock KALIVEN; returns the exit code.
int PackRun();
// The same on another fileblock (tests run it in temporary folders).
int PackRunOn(std::string_view baseName);

}  // namespace kaliven
