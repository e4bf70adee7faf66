// Fuzz target: reorganization of an arbitrary data file.
//
//   offset size  meaning
//        0    1  bits 0-1: record length (22, 40, 64 or 1525); bit 2: the
//                bytes are a save file left by a stopped run (FUZZ.SAV)
//                instead of the data file; bit 3: a damaged index file is
//                left beside them
//        1  ...  the file
//
// The rebuild uses two keys, as the rotation database: key 1 of length 3
// without duplicates (1..5 bytes from byte 4 of the record, so that some do
// not fit), key 2 of length 9 with duplicates (bytes 7..15). Whatever the bytes, the run ends with an error
// number or with a fileblock that passes CheckFileblock and holds every
// complete record whose deletion marker is 0, less the records it
// reported (duplicates, keys that do not fit). A second run over its result must succeed and keep them all.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/drives.h"
#include "store/check.h"
#include "store/fuzz_folder.h"
#include "store/store.h"

namespace {

using namespace kaliven;

using fuzz::BaseName;
using fuzz::HostFile;
using fuzz::ReadHostFile;
using fuzz::WriteHostFile;

// Key 1 takes 1..5 bytes (byte 16 of the record says how many): a key
// longer than its 3 characters is what a foreign record gives.
void BuildKey(std::string& key, const void* record, uint16_t keyNumber) {
  const char* bytes = static_cast<const char*>(record);
  if (keyNumber == 1) key.assign(bytes + 4, 1 + static_cast<uint8_t>(bytes[16]) % 5);
  if (keyNumber == 2) key.assign(bytes + 7, 9);
}

const KeyDescriptor kKeys[] = {{3, 0}, {9, 1}};

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "reorganize_fuzz: %s\n", what);
  std::abort();
}

// Records the built-in selection keeps: complete ones with marker 0.
int32_t KeptRecords(const std::string& file, int32_t length) {
  int32_t kept = 0;
  for (size_t at = static_cast<size_t>(length); at + static_cast<size_t>(length) <= file.size();
       at += static_cast<size_t>(length)) {
    if (file.compare(at, 4, std::string(4, '\0')) == 0) ++kept;
  }
  return kept;
}

// Groups in the duplicate report: "Key " + the key + CR LF + "with Number
// 1 duplicate!" CR LF "Dump follows" CR LF + the record + CR LF. Only key 1
// can refuse a record; its built keys are 1..5 bytes long, and the record
// bytes may hold anything, line ends included.
int32_t ReportedRecords(int32_t length) {
  const std::string report = ReadHostFile(HostFile("MSG"));
  const std::string middle = "\r\nwith Number 1 duplicate!\r\nDump follows\r\n";
  int32_t groups = 0;
  size_t at = 0;
  while (at < report.size()) {
    Check(report.compare(at, 4, "Key ") == 0, "a report group that does not start with its key");
    const size_t end = report.find(middle, at + 4);
    Check(end != std::string::npos && end - at - 4 >= 1 && end - at - 4 <= 5, "a report group without its lines");
    at = end + middle.size() + static_cast<size_t>(length);
    Check(report.compare(at, 2, "\r\n") == 0, "a report group cut short");
    at += 2;
    ++groups;
  }
  return groups;
}

int32_t UsedAfter() {
  Fileblock* fb = nullptr;
  OpenFileblock(fb, BaseName(), true, false, false, false);
  if (!StoreOk) return -1;
  const int32_t used = UsedRecords(fb);
  CloseFileblock(fb);
  return used;
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeFolder("reorganize");
  // Lock retries wait on a clock that only counts: the timeouts still end
  // every wait, and a run never sleeps.
  platform::SetClock(new platform::FakeClock());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1) return 0;
  static const int32_t kLengths[] = {22, 40, 64, 1525};
  const int32_t length = kLengths[input[0] & 3];
  const bool asSaveFile = (input[0] & 4) != 0;
  for (const char* extension : {"DAT", "IX", "DIA", "SAV", "MSG"}) std::filesystem::remove(HostFile(extension));
  WriteHostFile(HostFile(asSaveFile ? "SAV" : "DAT"), input + 1, size - 1);
  if ((input[0] & 8) != 0) WriteHostFile(HostFile("IX"), input + 1, std::min<size_t>(size - 1, 64));
  const std::string file(reinterpret_cast<const char*>(input + 1), size - 1);

  StoreInit(0, 40000, 0);
  ReorganizeFileblock(BaseName(), length, 2, kKeys, BuildKey);
  if (StoreOk) {
    Check(CheckFileblock(BaseName()).empty(), "a successful rebuild left a damaged fileblock");
    Check(!std::filesystem::exists(HostFile("SAV")), "a successful rebuild left the save file");
    Check(UsedAfter() == KeptRecords(file, length) - ReportedRecords(length), "records lost or invented");
    const int32_t used = UsedAfter();
    std::filesystem::remove(HostFile("MSG"));
    ReorganizeFileblock(BaseName(), length, 2, kKeys, BuildKey);
    Check(StoreOk, "a second rebuild of a good fileblock failed");
    Check(ReportedRecords(length) == 0 && UsedAfter() == used, "a second rebuild changed the records");
    Check(CheckFileblock(BaseName()).empty(), "a second rebuild left a damaged fileblock");
  } else {
    Check(StoreError != 0, "a failure without an error number");
  }
  StoreExit();
  return 0;
}
