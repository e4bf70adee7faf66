// Fuzz target: the configuration file KALIVEN.CFG with arbitrary contents.
//
// The input is the file. ReadSiteConfig reads it from a start directory of
// this process under /tmp (its LOG lines write to MORVLOG.007 there, which
// is removed after each run); ParseConfigLine also gets every piece of the
// input between line ends on its own, and the whole input as one line.
// Whatever the bytes: no crash, no hang, and the log holds whole lines of
// at most 80 characters.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/site_config.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/screen.h"

namespace {

using namespace kaliven;

std::string folder;
platform::FakeClock* fakeClock = nullptr;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "site_config_fuzz: %s\n", what);
  std::abort();
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CheckLog() {
  const std::string log = ReadHostFile(folder + "/MORVLOG.007");
  size_t start = 0;
  while (start < log.size()) {
    const size_t end = log.find("\r\n", start);
    Check(end != std::string::npos, "a log line without its line end");
    Check(end - start <= 80, "a log line longer than 80 characters");
    start = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = "/tmp/kaliven-fuzz-config-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string dos = platform::DosPathOfHost(folder).value_or("");
  if (dos.empty()) std::abort();
  std::atexit([] { std::filesystem::remove_all(folder); });
  StartDirectory = dos + "\\";
  NodeNumber = 7;
  fakeClock = new platform::FakeClock({1999, 12, 31, 23, 59, 58, 0});
  platform::SetClock(fakeClock);
  platform::SetHeadlessForTesting(true);
  platform::SetPlainOutputForTesting([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(folder + "/KALIVEN.CFG", std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  ReadSiteConfig(StartDirectory);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    ParseConfigLine(text.substr(start, end - start));
    start = end + 1;
  }
  ParseConfigLine(text);
  CheckLog();
  std::filesystem::remove(folder + "/MORVLOG.007");
  return 0;
}
