/*
 * Fixture and helpers for tests in which several stations share one fileblock. A test creates a
 * net, opens it through OpenAs under different NodeId values, and changes it between LockRetrying
 * and UnlockRetrying. VisibleContents then reduces a fileblock to one string, which can be
 * compared with what ContentsText makes of expected lists.
 */
#include "store/network_testing.h"

#include <algorithm>

namespace kaliven::test {

void NetworkStoreTest::SetUp() {
  platform::SetClock(&clock_);
  StoreInit(2, 0x40000000, 0);
  ASSERT_STORE_OK();
}

// The store shuts down first, while the fake clock is still installed.
void NetworkStoreTest::TearDown() {
  StoreExit();
  platform::SetClock(nullptr);
}

void NetworkStoreTest::CreateNet(const std::string& name) {
  CreateFileblock(Dos(name), kLength, 2, kKeys);
  ASSERT_STORE_OK();
}

Fileblock* NetworkStoreTest::OpenAs(uint16_t node, bool saveMode, const std::string& name) {
  NodeId = node;
  Fileblock* fb = nullptr;
  OpenFileblock(fb, Dos(name), false, false, saveMode, true);
  EXPECT_STORE_OK();
  return fb;
}

// A station that never gets the lock ends the test instead of hanging it.
constexpr int kMaxAttempts = 2000;

void LockRetrying(Fileblock* fb) {
  int attempts = 0;
  // Only error class 2 is retried. After 2000 failed calls the loop ends with StoreOk still false,
  // so the caller must check it.
  do {
    LockFileblock(fb);
  } while (!StoreOk && StoreErrorClass() == 2 && ++attempts < kMaxAttempts);
}

void UnlockRetrying(Fileblock* fb) {
  int attempts = 0;
  do {
    UnlockFileblock(fb);
  } while (!StoreOk && StoreErrorClass() == 2 && ++attempts < kMaxAttempts);
}

std::string VisibleContents(Fileblock* fb, int32_t recordLength, uint16_t keyCount) {
  auto textOf = [&](int32_t n) {
    std::string record(static_cast<size_t>(recordLength), '\0');
    GetRecord(fb, n, record.data());
    // A key entry whose record can't be read stays in the list as key=?.
    if (!StoreOk) return std::string("?");
    const std::string text = record.substr(4);
    return text.substr(0, text.find('\0'));
  };
  std::vector<std::vector<std::string>> lists(1);
  const int32_t slots = RecordSlots(fb);
  std::string record(static_cast<size_t>(recordLength), '\0');
  for (int32_t n = 1; n <= slots; ++n) {
    GetRecord(fb, n, record.data());
    // A nonzero value in the first four bytes marks a slot that is skipped.
    if (StoreOk && record.compare(0, 4, std::string(4, '\0')) == 0) lists[0].push_back(textOf(n));
  }
  for (uint16_t k = 1; k <= keyCount; ++k) {
    lists.emplace_back();
    int32_t n = 0;
    std::string key;
    // Past the end NextKey starts again at the first entry. (FindKey of a
    // missing string leaves a key with duplicates after the next entry.)
    do {
      NextKey(fb, k, n, key);
    } while (StoreOk);
    for (NextKey(fb, k, n, key); StoreOk; NextKey(fb, k, n, key)) lists.back().push_back(key + "=" + textOf(n));
  }
  return ContentsText(lists);
}

std::string ContentsText(std::vector<std::vector<std::string>> lists) {
  std::string text;
  for (auto& list : lists) {
    // Sorting removes the order of record numbers: {b, a} and an empty list give "a,b,||".
    std::sort(list.begin(), list.end());
    for (const std::string& item : list) text += item + ",";
    text += "|";
  }
  return text;
}

}  // namespace kaliven::test
