// A consistency check of a fileblock's files, for tests and tools.
//
// Opens the data and index files read-only by themselves (not through an
// open fileblock) and verifies the invariants stated at the top of
// data_file.cpp and index_file.cpp. The store need not be initialised.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kaliven {

// One line per fault found; empty when the fileblock is consistent.
std::vector<std::string> CheckFileblock(std::string_view baseName);

}  // namespace kaliven
