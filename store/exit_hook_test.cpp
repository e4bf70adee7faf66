// A program that ends with fileblocks still open (the engine never closes
// its database) leaves them complete: the store's exit hook writes back
// and closes them, in every mode, after key operations whose pages were
// still only in the page stack.
#include <cstdlib>

#include "platform/child_process_testing.h"
#include "store/check.h"
#include "store/network_testing.h"

namespace kaliven::test {
namespace {

using platform::testing::ChildProcess;

class ExitHookTest : public NetworkStoreTest {};

TEST_F(ExitHookTest, OpenFileblocksAreWrittenBackAtProgramEnd) {
  const struct {
    const char* name;
    uint8_t networkType;
    bool saveMode;
    bool network;
  } modes[] = {
      {"single-user", 0, false, false},
      {"single-user, save mode", 0, true, false},
      {"network", 2, false, true},
      {"network and save mode", 2, true, true},
  };
  StoreExit();  // each child starts its own store
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.name);
    const std::string base = Dos(std::string("EXIT") + std::to_string(mode.networkType) + (mode.saveMode ? "S" : "P"));
    ChildProcess child([&](ChildProcess::Channel&) -> int {
      StoreInit(mode.networkType, 0x40000000, 0);
      NodeId = 3;
      CreateFileblock(base, kLength, 2, kKeys);
      Fileblock* fb = nullptr;
      OpenFileblock(fb, base, false, false, mode.saveMode, mode.network);
      if (!StoreOk) return 1;
      LockFileblock(fb);
      // Enough keys for pages beyond the 8 buffers, and the last ones still
      // changed in the page stack.
      for (int i = 0; i < 400; ++i) {
        int32_t n = 0;
        const auto record = MakeRecord(kLength, "R" + std::to_string(i));
        AddRecord(fb, n, record.data());
        AddKey(fb, 1, n, "K" + std::to_string(i));
        AddKey(fb, 2, n, "D" + std::to_string(i % 7));
        if (!StoreOk) return 2;
      }
      std::exit(0);  // still open (and locked where there is a lock)
    });
    ASSERT_EQ(child.Wait(), 0);
    const auto faults = CheckFileblock(base);
    EXPECT_TRUE(faults.empty()) << faults.front();
    StoreInit(0, 40000, 0);
    Fileblock* fb = nullptr;
    OpenFileblock(fb, base, false, false, false, false);
    ASSERT_STORE_OK();
    EXPECT_EQ(UsedRecords(fb), 400);
    int32_t n = 0;
    FindKey(fb, 1, n, "K399");
    EXPECT_STORE_OK();
    FindKey(fb, 2, n, "D6");
    EXPECT_STORE_OK();
    CloseFileblock(fb);
    StoreExit();
  }
  StoreInit(2, 0x40000000, 0);  // for TearDown
}

}  // namespace
}  // namespace kaliven::test
