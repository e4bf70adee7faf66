// Reads a text file line by line, the way the configuration file and the
// activity log are read.
//
// A line ends at CR (an LF right after it belongs to the line end) or at a
// lone LF, so files edited on Linux read the same as files written with
// CR LF. The file ends at its physical end or at a Ctrl-Z (1Ah). Lines are
// returned cut to a given length; the rest of a long line is skipped.
// All access goes through platform::Files().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kaliven {

class TextFileReader {
 public:
  TextFileReader() = default;
  ~TextFileReader();
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // Opens dosPath for reading (deny-none); the DOS error, 0 on success.
  uint16_t Open(std::string_view dosPath);
  void Close();

  // True at the physical end of the file or before a Ctrl-Z (and after a
  // read error).
  bool AtEnd();
  // Reads the next line into line, keeping its first keep characters. At the
  // end of the file the line is empty. False after a read error.
  bool ReadLine(std::string& line, std::size_t keep);
  bool Failed() const { return failed_; }

 private:
  bool Fill();  // false at the end of the file or on an error

  platform::Handle handle_ = platform::kNoHandle;
  char buffer_[4096];
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool failed_ = false;
};

}  // namespace kaliven
