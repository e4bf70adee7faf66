// Reorganization: the file names of one run.
//
// ReorganizeFileblock (store.h) takes a base name of up to three parts
// separated by ";": data part, index part, save part. The data part names
// the data file ("DAT") and the duplicate report ("MSG"), the index part the
// index file ("IX"), the save part the save file ("SAV") that holds the old
// data file while the run copies it. Without ";" one name serves all; a
// missing (or empty) save part takes the data part's name.
#pragma once

#include <string>
#include <string_view>

namespace kaliven {

struct ReorganizeNames {
  std::string dataFile;       // data part + "DAT"
  std::string indexFile;      // index part + "IX"
  std::string saveFile;       // save part (else data part) + "SAV"
  std::string reportFile;     // data part + "MSG"
  std::string fileblockName;  // "data part;index part", for CreateFileblock and OpenFileblock
  bool hasSavePart = false;   // the base name names a save part of its own
};

ReorganizeNames SplitReorganizeNames(std::string_view baseName);

}  // namespace kaliven
