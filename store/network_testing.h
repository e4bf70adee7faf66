// Test helpers for shared fileblocks: a store started with DOS region locks
// on a fake clock, stations opened under their own NodeId (several in one
// process conflict like separate processes: region locks belong to the
// handle), and what a caller sees of a fileblock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "store/store_testing.h"

namespace kaliven::test {

class NetworkStoreTest : public StoreTest {
 public:
  static constexpr int32_t kLength = 48;

 protected:
  // The rotation database's shape: a unique key and a key with duplicates,
  // so a slot is one byte and the dialog file 254 bytes.
  static constexpr KeyDescriptor kKeys[2] = {{6, 0}, {8, 1}};

  NetworkStoreTest() { startStore_ = false; }
  void SetUp() override;
  void TearDown() override;

  // Opens base name `name` as station `node` (network true).
  Fileblock* OpenAs(uint16_t node, bool saveMode, const std::string& name = "NET");
  void CreateNet(const std::string& name = "NET");
  std::string Dialog(const std::string& name = "NET") { return ReadFile(Host(name + ".DIA")); }

  platform::FakeClock clock_;
};

// Repeats a lock call while another station holds the lock (error class 2),
// as the programs do (up to 2000 times).
void LockRetrying(Fileblock* fb);
void UnlockRetrying(Fileblock* fb);

// Records and keys as a caller sees them, independent of record numbers:
// the texts of the records in use, then for each key its entries as
// key=text of the record (each list sorted, in ContentsText's form).
std::string VisibleContents(Fileblock* fb, int32_t recordLength, uint16_t keyCount);
std::string ContentsText(std::vector<std::vector<std::string>> lists);

}  // namespace kaliven::test
