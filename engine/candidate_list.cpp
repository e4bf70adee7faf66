/*
 * Keeps the run's single candidate list in a file-local large array and lets callers work with
 * whole entries by index. Entries are stored encoded, so the put and get functions convert on the
 * way. Without a list, writes are dropped and reads give an empty entry.
 */
#include "engine/candidate_list.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "common/activity_log.h"
#include "common/notice.h"
#include "platform/large_array.h"
#include "platform/screen.h"

namespace kaliven {

namespace {

std::unique_ptr<platform::LargeArray> list;

}  // namespace

uint16_t TryCreateCandidateList(uint16_t n, std::string_view fileName) {
  DisposeCandidateList();
  platform::LargeArrayParams params;
  // Row 0 is spare, so entry n has index n. Widened before adding: 65535 entries need 65536 rows,
  // which 16 bits cannot hold.
  params.rows = uint32_t{n} + 1;
  params.columns = 1;
  params.elementSize = kCopyCandidateSize;
  params.backingFile = std::string(fileName);
  uint16_t error = platform::kLargeArrayOk;
  list = platform::LargeArray::Create(params, error);
  // A missing list must not be reported with the success code, so that case gets
  // kLargeArrayNoStorage.
  if (!list) return error == platform::kLargeArrayOk ? platform::kLargeArrayNoStorage : error;
  CandidateBytes empty{};
  if (!list->Fill(empty.data())) {
    // Fetched before the reset, which destroys the object that holds it.
    error = list->TakeLastError();
    list.reset();
    return error;
  }
  list->SetOptions(platform::kLargeArrayFlushAfterWrite | platform::kLargeArrayDeleteOnDispose);
  return platform::kLargeArrayOk;
}

void CreateCandidateList(uint16_t n, std::string_view fileName) {
  uint16_t error = TryCreateCandidateList(n, fileName);
  if (error == platform::kLargeArrayOk) return;
  platform::ClearConsole();
  ShowNotice(" ERROR ", "Unable to read MORVTEMP.DAT into memory.", true);
  ShowNotice(" ERROR ", "Initialization Error Number : " + std::to_string(error), true);
  WriteLog("!  ERROR Initializing BTREE! Error #" + std::to_string(error));
  std::exit(65);
}

void PutCandidateBytes(int32_t index, const CandidateBytes& bytes) {
  // The sign is tested before the cast, which would turn -1 into 4294967295.
  if (list && index >= 0) list->Set(static_cast<uint32_t>(index), 0, bytes.data());
}

void PutCandidate(int32_t index, const CopyCandidate& entry) { PutCandidateBytes(index, EncodeCandidate(entry)); }

CopyCandidate GetCandidate(int32_t index) {
  CandidateBytes bytes{};
  if (!list || index < 0 || !list->Get(static_cast<uint32_t>(index), 0, bytes.data())) return CopyCandidate{};
  return DecodeCandidate(bytes);
}

bool CandidateListExists() { return list != nullptr; }

void DisposeCandidateList() {
  if (!list) return;
  list->Dispose();
  list.reset();
}

}  // namespace kaliven
