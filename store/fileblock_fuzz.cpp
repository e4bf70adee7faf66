// Fuzz target: opening and walking a fileblock whose files hold arbitrary
// bytes (a disk fault, a half-copied backup, a file from somewhere else).
//
// The input is split into the three files of fileblock FUZZ in a folder of
// this process under /tmp:
//
//   offset size  meaning
//        0    1  flags: bit 0 network, bit 1 save mode, bit 2 read-only,
//                bit 3 no index file, bit 4 no dialog file, bit 5 also
//                change the fileblock (add, delete, put)
//        1    2  n: length of the data file (little-endian)
//        3    2  m: length of the index file
//        5    n  FUZZ.DAT
//      5+n    m  FUZZ.IX
//    5+n+m  ...  FUZZ.DIA (the rest)
//
// Each run starts the store (network type 2 when bit 0 is set), opens the
// fileblock, finds keys, steps with NextKey through every key, reads every
// record slot, optionally changes it, and closes it. Whatever the bytes, the
// store must answer with an error number, never crash or loop; and a
// fileblock that passes CheckFileblock before must pass it after.
//
// KALIVEN_FUZZ_WRITE_SEEDS=<folder> makes the target write its seed corpus
// (fileblocks built by the store itself) into that folder and exit.
#include <unistd.h>

#include <algorithm>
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

constexpr uint8_t kNetwork = 1;
constexpr uint8_t kSaveMode = 2;
constexpr uint8_t kReadOnly = 4;
constexpr uint8_t kNoIndex = 8;
constexpr uint8_t kNoDialog = 16;
constexpr uint8_t kChange = 32;

// Walks are bounded by what the files can hold, and by these in any case:
// a damaged tree may present the same page again and again.
constexpr int32_t kMaxRecordWalk = 256;
constexpr int kMaxKeySteps = 4000;
constexpr int32_t kMaxRecordLength = 1 << 16;

using fuzz::BaseName;
using fuzz::HostFile;
using fuzz::ReadHostFile;
using fuzz::WriteHostFile;

int32_t Long(const std::string& bytes, size_t at) {
  if (bytes.size() < at + 4) return 0;
  return static_cast<int32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                              static_cast<uint8_t>(bytes[at + 2]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
}

void StartStore(bool network) {
  NodeId = 7;
  StoreInit(network ? 2 : 0, network ? 0x40000000 : 40000, 0);
  if (!StoreOk && StoreError == 10450) {  // left initialised by a run whose close failed
    StoreExit();
    StoreInit(network ? 2 : 0, network ? 0x40000000 : 40000, 0);
  }
}

// Steps through one key from the start, at most kMaxKeySteps entries.
void WalkKey(Fileblock* fb, uint16_t key) {
  int32_t record = 0;
  std::string text;
  FindKey(fb, key, record, "");
  for (int step = 0; step < kMaxKeySteps; ++step) {
    NextKey(fb, key, record, text);
    if (!StoreOk) break;
    int32_t found = 0;
    if (step % 16 == 0) FindKey(fb, key, found, text);
  }
}

// Changes a caller may make: a record added with an entry in every key,
// the first entry of every key deleted and added again, the record
// rewritten, then its entries and the record deleted.
void Changes(Fileblock* fb, int32_t recordLength, uint16_t keys) {
  std::vector<uint8_t> record(static_cast<size_t>(recordLength), 0);
  LockFileblock(fb);
  int32_t added = 0;
  AddRecord(fb, added, record.data());
  if (StoreOk) {
    for (uint16_t key = 1; key <= keys; ++key) AddKey(fb, key, added, "Z");
    for (uint16_t key = 1; key <= keys; ++key) {
      int32_t first = 0;
      std::string text;
      NextKey(fb, key, first, text);  // from an invalid position: the first entry
      if (!StoreOk) continue;
      DeleteKey(fb, key, first, text);
      if (StoreOk) AddKey(fb, key, first, text);
    }
    PutRecord(fb, added, record.data(), true);
    for (uint16_t key = 1; key <= keys; ++key) DeleteKey(fb, key, added, "Z");
    DeleteRecord(fb, added);
  }
  UnlockFileblock(fb);
}

void RunOnce(uint8_t flags, const std::string& data) {
  const bool network = (flags & kNetwork) != 0;
  StartStore(network);
  Fileblock* fb = nullptr;
  OpenFileblock(fb, BaseName(), (flags & kReadOnly) != 0, false, (flags & kSaveMode) != 0, network);
  if (StoreOk) {
    const int32_t recordLength = Long(data, 12);
    const uint16_t keys = static_cast<uint16_t>(static_cast<uint8_t>(data.size() > 16 ? data[16] : 0));
    for (uint16_t key = 0; key <= keys + 1; ++key) WalkKey(fb, key);
    if (recordLength >= 22 && recordLength <= kMaxRecordLength) {
      std::vector<uint8_t> record(static_cast<size_t>(recordLength));
      const int32_t inFile = static_cast<int32_t>(data.size() / static_cast<size_t>(recordLength));
      const int32_t slots = std::min(std::max(RecordSlots(fb), 0), std::min(inFile + 2, kMaxRecordWalk));
      UsedRecords(fb);
      for (int32_t n = 0; n <= slots; ++n) {
        GetRecord(fb, n, record.data());
        ReadRecord(fb, n, record.data(), false);
      }
      if ((flags & kChange) != 0) Changes(fb, recordLength, keys);
    }
    FlushFileblock(fb);
    CloseFileblock(fb);
    if (fb != nullptr) CloseFileblock(fb);
  }
  StoreExit();
}

// ---------------------------------------------------------------------------
// Seeds: fileblocks the store builds itself, in the input layout above.

std::vector<uint8_t> PackInput(uint8_t flags) {
  const std::string dat = ReadHostFile(HostFile("DAT"));
  const std::string ix = ReadHostFile(HostFile("IX"));
  const std::string dia = ReadHostFile(HostFile("DIA"));
  std::vector<uint8_t> input{flags, static_cast<uint8_t>(dat.size()), static_cast<uint8_t>(dat.size() >> 8),
                             static_cast<uint8_t>(ix.size()), static_cast<uint8_t>(ix.size() >> 8)};
  input.insert(input.end(), dat.begin(), dat.end());
  input.insert(input.end(), ix.begin(), ix.end());
  input.insert(input.end(), dia.begin(), dia.end());
  return input;
}

void BuildSeed(int records, int deleted, bool saveMode) {
  std::filesystem::remove(HostFile("DIA"));
  const KeyDescriptor keys[] = {{3, 0}, {9, 1}};
  CreateFileblock(BaseName(), 40, 2, keys);
  Fileblock* fb = nullptr;
  OpenFileblock(fb, BaseName(), false, false, saveMode, false);
  for (int i = 1; i <= records; ++i) {
    std::vector<uint8_t> record(40, 0);
    const std::string number = std::to_string(i);
    std::copy(number.begin(), number.end(), record.begin() + 4);
    int32_t n = 0;
    AddRecord(fb, n, record.data());
    AddKey(fb, 1, n, number);
    AddKey(fb, 2, n, "NAME" + std::to_string(i % 7));
  }
  for (int i = 1; i <= deleted; ++i) {
    const int32_t n = i * 3;
    DeleteKey(fb, 1, n, std::to_string(n));
    DeleteKey(fb, 2, n, "NAME" + std::to_string(n % 7));
    DeleteRecord(fb, n);
  }
  CloseFileblock(fb);
}

void WriteSeeds(const std::string& target) {
  std::filesystem::create_directories(target);
  StoreInit(0, 40000, 0);
  const struct {
    const char* name;
    int records;
    int deleted;
    bool saveMode;
    uint8_t flags;
  } seeds[] = {
      {"empty", 0, 0, false, 0},
      {"five_one_deleted", 5, 1, false, kChange},
      {"seventy_two_levels", 70, 0, true, kSaveMode},
      {"seventy_deleted_network", 70, 10, true, kNetwork | kSaveMode | kChange},
      {"twenty_read_only", 20, 2, false, kReadOnly},
  };
  for (const auto& seed : seeds) {
    BuildSeed(seed.records, seed.deleted, seed.saveMode);
    const std::vector<uint8_t> input = PackInput(seed.flags);
    WriteHostFile(target + "/" + seed.name, input.data(), input.size());
  }
  StoreExit();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::MakeFolder("fileblock");
  // Lock retries wait on a clock that only counts: the timeouts still end
  // every wait, and a run never sleeps.
  platform::SetClock(new platform::FakeClock());
  if (const char* target = std::getenv("KALIVEN_FUZZ_WRITE_SEEDS")) {
    WriteSeeds(target);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  std::vector<uint8_t> bytes(input, input + size);
  if (bytes.size() < 5) bytes.resize(5, 0);
  const uint8_t flags = bytes[0];
  const size_t rest = bytes.size() - 5;
  const size_t dataSize = std::min<size_t>(bytes[1] | bytes[2] << 8, rest);
  const size_t indexSize = std::min<size_t>(bytes[3] | bytes[4] << 8, rest - dataSize);
  const uint8_t* data = bytes.data() + 5;
  const uint8_t* index = data + dataSize;
  const uint8_t* dialog = index + indexSize;
  const size_t dialogSize = rest - dataSize - indexSize;

  WriteHostFile(HostFile("DAT"), data, dataSize);
  std::filesystem::remove(HostFile("IX"));
  std::filesystem::remove(HostFile("DIA"));
  if ((flags & kNoIndex) == 0) WriteHostFile(HostFile("IX"), index, indexSize);
  if ((flags & kNoDialog) == 0) WriteHostFile(HostFile("DIA"), dialog, dialogSize);
  // A fileblock that passes the check (and holds no journal to replay)
  // must pass it still after being read and changed.
  const bool goodBefore = (dialogSize <= 1 || (flags & kNoDialog) != 0) && CheckFileblock(BaseName()).empty();
  RunOnce(flags, std::string(reinterpret_cast<const char*>(data), dataSize));
  if (goodBefore) {
    const std::vector<std::string> faults = CheckFileblock(BaseName());
    if (!faults.empty()) {
      std::fprintf(stderr, "fileblock_fuzz: a good fileblock was damaged: %s\n", faults.front().c_str());
      std::abort();
    }
  }
  return 0;
}
