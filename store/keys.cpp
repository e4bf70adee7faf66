// The public key operations: FindKey, NextKey, AddKey, DeleteKey.
#include "store/btree.h"
#include "store/journal.h"
#include "store/page_stack.h"
#include "store/sections.h"
#include "store/store.h"
#include "store/store_errors.h"
#include "store/store_state.h"

namespace kaliven {

using namespace store;

namespace {

// kNoError counts too, because FindKey also gets here when the search ran without error but
// matched nothing. Errors outside the range, such as 10170, reach the caller unchanged.
bool IsKeyLookupError(uint16_t error) { return error == kNoError || (error >= 10200 && error <= 10299); }

}  // namespace

void FindKey(Fileblock* fb, uint16_t keyNumber, int32_t& recordNumber, std::string_view key) {
  StoreCall call;
  if (!call.Enter(fb, Entry{.keyNumber = keyNumber, .readLock = true})) return;
  const KeyString search = MakeKeyString(key);
  bool found = false;
  int32_t foundRecord = 0;
  uint16_t error = SearchTree(fb, keyNumber, search, 0, found, foundRecord);
  // The search used record number 0, and entries start at 1, so on a key with duplicates it stops
  // just before the first equal string. With ABB/5, ABC/3 and ABC/7 present, ABC steps to ABC/3
  // and gives 3; AB steps to ABB, which differs, and finds nothing.
  if (error == kNoError && !found && fb->sections[keyNumber].AllowsDuplicates()) {
    // The smallest record number of equal strings follows the search position.
    KeyString next = search;
    int32_t nextRecord = 0;
    error = StepNext(fb, keyNumber, next, nextRecord);
    if (error == kNoError && next == search) {
      found = true;
      foundRecord = nextRecord;
    }
  }
  if (error == kNoError && found) {
    recordNumber = foundRecord;
    return;
  }
  call.Fail(IsKeyLookupError(error) ? kNoMatchingKey : error);
}

void NextKey(Fileblock* fb, uint16_t keyNumber, int32_t& recordNumber, std::string& key) {
  StoreCall call;
  if (!call.Enter(fb, Entry{.keyNumber = keyNumber, .readLock = true})) return;
  // Stepping works on copies, so on an error the caller's key and record number stay as they were.
  KeyString current = MakeKeyString(key);
  int32_t record = recordNumber;
  const uint16_t error = StepNext(fb, keyNumber, current, record);
  if (error != kNoError) return call.Fail(error);
  key = KeyText(current);
  recordNumber = record;
}

void AddKey(Fileblock* fb, uint16_t keyNumber, int32_t recordNumber, std::string_view key) {
  StoreCall call;
  if (!call.Enter(fb, Entry{.changes = true, .keyNumber = keyNumber})) return;
  const KeyString entry = MakeKeyString(key);
  // Refused before MarkUpdated and BeginOperation, so an overlong key starts no sequence.
  if (entry[0] > fb->sections[keyNumber].keyLength) return call.Fail(kKeyTooLong);
  uint16_t error = MarkUpdated(fb);
  if (error != kNoError) return call.Fail(error);
  error = BeginOperation(fb);
  if (error != kNoError) return call.Fail(error);
  // An insertion can move entries between pages, so a remembered position must not outlive it.
  fb->sections[keyNumber].positionValid = false;
  error = InsertIntoTree(fb, keyNumber, entry, recordNumber);
  // Once BeginOperation has succeeded, a failed insertion must come through here too: EndOperation
  // ends the sequence and decides the final error.
  error = EndOperation(fb, error, kSaveModeAddKey);
  if (error != kNoError) call.Fail(error);
}

void DeleteKey(Fileblock* fb, uint16_t keyNumber, int32_t recordNumber, std::string_view key) {
  StoreCall call;
  if (!call.Enter(fb, Entry{.changes = true, .keyNumber = keyNumber})) return;
  uint16_t error = MarkUpdated(fb);
  if (error != kNoError) return call.Fail(error);
  error = BeginOperation(fb);
  if (error != kNoError) return call.Fail(error);
  fb->sections[keyNumber].positionValid = false;
  error = RemoveFromTree(fb, keyNumber, MakeKeyString(key), recordNumber);
  error = EndOperation(fb, error, kSaveModeDeleteKey);
  if (error != kNoError) call.Fail(error);
}

}  // namespace kaliven
