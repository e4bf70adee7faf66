#include "store/network_testing.h"

namespace kaliven::test {

void NetworkStoreTest::SetUp() {
  platform::SetClock(&clock_);
  StoreInit(2, 0x40000000, 0);
  ASSERT_STORE_OK();
}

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

void LockRetrying(Fileblock* fb) {
  do {
    LockFileblock(fb);
  } while (!StoreOk && StoreErrorClass() == 2);
}

void UnlockRetrying(Fileblock* fb) {
  do {
    UnlockFileblock(fb);
  } while (!StoreOk && StoreErrorClass() == 2);
}

std::string VisibleContents(Fileblock* fb, int32_t recordLength, uint16_t keyCount) {
  auto textOf = [&](int32_t n) {
    std::string record(static_cast<size_t>(recordLength), '\0');
    GetRecord(fb, n, record.data());
    if (!StoreOk) return std::string("?");
    const std::string text = record.substr(4);
    return text.substr(0, text.find('\0'));
  };
  std::string contents;
  const int32_t slots = RecordSlots(fb);
  std::string record(static_cast<size_t>(recordLength), '\0');
  for (int32_t n = 1; n <= slots; ++n) {
    GetRecord(fb, n, record.data());
    if (StoreOk && record.compare(0, 4, std::string(4, '\0')) == 0) contents += textOf(n) + ";";
  }
  for (uint16_t k = 1; k <= keyCount; ++k) {
    contents += "|";
    int32_t n = 0;
    std::string key;
    FindKey(fb, k, n, "");
    for (NextKey(fb, k, n, key); StoreOk; NextKey(fb, k, n, key)) contents += key + "=" + textOf(n) + ",";
  }
  return contents;
}

}  // namespace kaliven::test
