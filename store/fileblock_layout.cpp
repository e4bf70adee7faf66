// The layout an open fileblock was found with: what a program checks against
// its own record and keys before it reads a record into its buffer.
#include "store/fileblock.h"
#include "store/store.h"
#include "store/store_errors.h"
#include "store/store_state.h"

namespace kaliven {

bool FileblockLayoutOf(Fileblock* fileblock, FileblockLayout& layout) {
  store::StoreCall call;
  layout = FileblockLayout{};
  if (!call.CheckInitialised()) return false;
  if (!store::IsOpenFileblock(fileblock)) {
    call.Fail(store::kInvalidFileblock);
    return false;
  }
  layout.recordLength = fileblock->recordLength();
  layout.keyCount = fileblock->keyCount;
  for (int key = 1; key <= fileblock->keyCount && key <= kMaxKeys; ++key) {
    layout.keys[key - 1].length = fileblock->sections[key].keyLength;
    layout.keys[key - 1].allowDuplicates = fileblock->sections[key].allowDuplicates;
  }
  return true;
}

}  // namespace kaliven
