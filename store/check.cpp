/*
 * Reads a fileblock's files directly and gathers whatever breaks their structure as text lines in
 * one Checker. The data header comes first, because its key count and slot count steer everything
 * after it; then come the data free list and the index headers, whose page sizes add up to the
 * layout of the index file. For each key a TreeWalk visits the tree and CheckFreeList then follows
 * the free pages. Both count in the same per-page vector, so a page met twice or not at all shows
 * up.
 */
#include "store/check.h"

#include <functional>
#include <set>
#include <vector>

#include "store/coding.h"
#include "store/data_file.h"
#include "store/file_layer.h"
#include "store/file_names.h"
#include "store/index_file.h"
#include "store/page.h"
#include "store/store_errors.h"

namespace kaliven {

using namespace store;

namespace {

struct Checker {
  std::vector<std::string> faults;
  void Fault(std::string text) { faults.push_back(std::move(text)); }
};

// The offset is where this key's page starts inside an index record: the sum of the page sizes of
// the keys before it. CheckFileblock works out keyLength from the page size.
struct KeyInfo {
  int number = 0;
  HeaderImage header;
  int keyLength = 0;
  int32_t offset = 0;
};

// State of one key's tree walk. CheckFileblock fills the first six members by position, so their
// order matters, and the referenced objects must outlive the walk.
struct TreeWalk {
  Checker& checker;
  StoreFile& index;
  const KeyInfo& key;
  int32_t recordSize;
  int32_t dataSlots;
  std::vector<int> seen;  // per page: times met in the tree
  int leafDepth = -1;
  int64_t entries = 0;
  // The last entry met is carried across pages, so order is checked between a page and its
  // children as well as within a page.
  bool havePrevious = false;
  PageEntry previous;

  std::string Name() const { return "key " + std::to_string(key.number) + ": "; }

  // An index record holds one page of each key side by side, so pages of one key lie recordSize
  // apart. With two keys of 500 and 700 byte pages, page 3 of the second key is at 3 * 1200 + 500
  // = 4100.
  bool Load(int32_t pageNumber, Page& page) {
    std::vector<uint8_t> bytes(static_cast<size_t>(key.header.slotSize));
    const uint64_t offset = static_cast<uint64_t>(pageNumber) * static_cast<uint64_t>(recordSize) +
                            static_cast<uint64_t>(key.offset);
    if (ReadStoreFile(index, offset, bytes.data(), static_cast<uint32_t>(bytes.size())) != kNoError) {
      checker.Fault(Name() + "page " + std::to_string(pageNumber) + " cannot be read");
      return false;
    }
    if (!UnpackPage(bytes.data(), key.keyLength, page)) {
      checker.Fault(Name() + "page " + std::to_string(pageNumber) + " is damaged");
      return false;
    }
    return true;
  }

  // Walks in key order: the left child, then each entry followed by the child to its right. A
  // fault inside a page is noted and the walk goes on; a page that cannot be used ends only its
  // own branch.
  void Visit(int32_t pageNumber, int depth, bool isRoot) {
    // This must come before the page number is used as an index into seen.
    if (pageNumber < 1 || pageNumber > key.header.slotCount) {
      checker.Fault(Name() + "child page " + std::to_string(pageNumber) + " out of range");
      return;
    }
    // Counting before loading keeps an unreadable page from being reported again as neither in the
    // tree nor free. Returning on the second visit also ends a loop of child links.
    if (++seen[static_cast<size_t>(pageNumber)] > 1) {
      checker.Fault(Name() + "page " + std::to_string(pageNumber) + " is reached twice");
      return;
    }
    if (depth > kMaxHeight) {
      checker.Fault(Name() + "tree deeper than 8 levels");
      return;
    }
    Page page;
    if (!Load(pageNumber, page)) return;
    const std::string where = Name() + "page " + std::to_string(pageNumber) + ": ";
    // The root may go down to a single entry; other pages must stay at least half full.
    if (page.count < (isRoot ? 1 : kHalfPage) || page.count > kPageEntries) {
      checker.Fault(where + std::to_string(page.count) + " entries");
    }
    const bool leaf = page.leftChild == 0;
    if (leaf) {
      // The first leaf reached sets the depth that all later leaves must have.
      if (leafDepth == -1) leafDepth = depth;
      if (leafDepth != depth) checker.Fault(where + "leaf at depth " + std::to_string(depth));
    }
    // Entries are numbered from 1; round 0 only descends into the left child.
    for (int i = 0; i <= page.count; ++i) {
      if (i > 0) {
        const PageEntry& entry = page.entries[i];
        if ((entry.child == 0) != leaf) checker.Fault(where + "mixed leaf and inner entries");
        if (entry.record < 1 || entry.record > dataSlots) {
          checker.Fault(where + "entry " + std::to_string(i) + " names record " + std::to_string(entry.record));
        }
        // Equality is a fault too, so two entries that compare the same are reported.
        if (havePrevious && CompareKey(previous.key, previous.record, entry, key.header.allowDuplicates != 0) >= 0) {
          checker.Fault(where + "entry " + std::to_string(i) + " out of order");
        }
        previous = entry;
        havePrevious = true;
        ++entries;
      }
      const int32_t child = page.ChildAt(i);
      if (!leaf && child != 0) {
        Visit(child, depth + 1, false);
      } else if (!leaf) {
        checker.Fault(where + "inner entry without child");
      }
      if (i > 0 && leaf && page.entries[i].child != 0) checker.Fault(where + "leaf entry with child");
    }
  }
};

// Follows a free list of slots whose first 4 bytes hold the link.
void CheckFreeList(Checker& checker, const std::string& name, StoreFile& file, int32_t head, int32_t count,
                   int32_t slots, const std::function<uint64_t(int32_t)>& offsetOf, std::vector<int>* seen) {
  // Besides stopping a cyclic list, the set gives the number of distinct slots for the comparison
  // with the stored count.
  std::set<int32_t> visited;
  int32_t current = head;
  // The list ends with -1. A link of 0 is out of range, since slots start at 1.
  while (current != -1) {
    if (current < 1 || current > slots) {
      checker.Fault(name + "free list link " + std::to_string(current) + " out of range");
      return;
    }
    if (!visited.insert(current).second) {
      checker.Fault(name + "free list has a cycle at " + std::to_string(current));
      return;
    }
    // The tree walk has already counted its pages here, so a page on both sides reaches 2. A page
    // that is only free becomes 1, which the final sweep in CheckFileblock relies on.
    if (seen != nullptr && ++(*seen)[static_cast<size_t>(current)] > 1) {
      checker.Fault(name + "free page " + std::to_string(current) + " is also in the tree");
    }
    uint8_t bytes[4];
    if (ReadStoreFile(file, offsetOf(current), bytes, 4) != kNoError) {
      checker.Fault(name + "free slot " + std::to_string(current) + " cannot be read");
      return;
    }
    current = DecodeLong(bytes);
  }
  // Reached only when the list ended properly. Links 4, 2, -1 give two visited slots, so a stored
  // count of 3 is a fault.
  if (static_cast<int32_t>(visited.size()) != count) {
    checker.Fault(name + "free count " + std::to_string(count) + " but " + std::to_string(visited.size()) +
                  " on the free list");
  }
}

}  // namespace

std::vector<std::string> CheckFileblock(std::string_view baseName) {
  Checker checker;
  const BaseNameParts parts = SplitBaseName(baseName);
  StoreFile data;
  if (OpenStoreFile(data, FileNameWithExtension(parts.data, "DAT"), true, true) != kNoError) {
    checker.Fault("data file cannot be opened");
    return checker.faults;
  }
  uint8_t headerBytes[kDataHeaderSize];
  uint64_t dataSize = 0;
  if (ReadStoreFile(data, 0, headerBytes, kDataHeaderSize) != kNoError || StoreFileSize(data, dataSize) != kNoError) {
    checker.Fault("data header cannot be read");
    CloseStoreFile(data);
    return checker.faults;
  }
  const DataHeader header = DecodeDataHeader(headerBytes);
  const int32_t length = header.recordLength;
  if (length < kMinRecordLength) checker.Fault("record length " + std::to_string(length));
  if (header.keyCount > 10) checker.Fault("key count " + std::to_string(header.keyCount));
  if (header.updateFlag != 0) checker.Fault("update flag " + std::to_string(header.updateFlag));
  if (header.slotCount < 0 || header.freeCount < 0 || header.freeCount > header.slotCount) {
    checker.Fault("slot count " + std::to_string(header.slotCount) + ", free count " + std::to_string(header.freeCount));
  }
  // The steps below use these header values for offsets and vector sizes, so any fault up to here
  // ends the check.
  if (!checker.faults.empty()) {
    CloseStoreFile(data);
    return checker.faults;
  }
  // The extra slot is slot 0, which holds the header. With 5 slots of 40 bytes the file needs at
  // least 6 * 40 = 240 bytes.
  if (dataSize < (static_cast<uint64_t>(header.slotCount) + 1) * static_cast<uint64_t>(length)) {
    checker.Fault("data file shorter than its " + std::to_string(header.slotCount) + " records");
  }
  CheckFreeList(checker, "data: ", data, header.freeHead, header.freeCount, header.slotCount,
                [length](int32_t slot) { return static_cast<uint64_t>(slot) * static_cast<uint64_t>(length); },
                nullptr);
  CloseStoreFile(data);
  if (header.keyCount == 0) return checker.faults;

  StoreFile index;
  if (OpenStoreFile(index, FileNameWithExtension(parts.index, "IX"), true, true) != kNoError) {
    checker.Fault("index file cannot be opened");
    return checker.faults;
  }
  std::vector<KeyInfo> keys;
  int32_t recordSize = 0;
  // The headers lie one after another in record 0, so recordSize serves as the offset of the next
  // header while it grows, and is the full record size only after the loop.
  for (int k = 1; k <= header.keyCount; ++k) {
    uint8_t bytes[kKeyHeaderSize];
    KeyInfo info;
    info.number = k;
    info.offset = recordSize;
    if (ReadStoreFile(index, static_cast<uint64_t>(recordSize), bytes, kKeyHeaderSize) != kNoError) {
      checker.Fault("key " + std::to_string(k) + ": header cannot be read");
      CloseStoreFile(index);
      return checker.faults;
    }
    info.header = DecodeHeaderImage(bytes);
    const int32_t pageSize = info.header.slotSize;
    // A page is 6 bytes plus kPageEntries entries of key length + 9 bytes. The size must divide
    // evenly and give a key length from 1 to kMaxKeyLen; otherwise the offsets of all following
    // keys would be wrong, so the whole check stops.
    if (pageSize < 6 || (pageSize - 6) % kPageEntries != 0 || (pageSize - 6) / kPageEntries - 9 < 1 ||
        (pageSize - 6) / kPageEntries - 9 > kMaxKeyLen) {
      checker.Fault("key " + std::to_string(k) + ": page size " + std::to_string(pageSize));
      CloseStoreFile(index);
      return checker.faults;
    }
    info.keyLength = (pageSize - 6) / kPageEntries - 9;
    recordSize += pageSize;
    keys.push_back(info);
  }
  uint64_t indexSize = 0;
  StoreFileSize(index, indexSize);
  for (const KeyInfo& key : keys) {
    const std::string name = "key " + std::to_string(key.number) + ": ";
    const int32_t slots = key.header.slotCount;
    // From here on a bad key is skipped and the remaining keys are still checked.
    if (slots < 0 || key.header.freeCount < 0 || key.header.freeCount > slots) {
      checker.Fault(name + "slot count " + std::to_string(slots));
      continue;
    }
    if (indexSize < (static_cast<uint64_t>(slots) + 1) * static_cast<uint64_t>(recordSize)) {
      checker.Fault(name + "index file shorter than its pages");
      continue;
    }
    // One element more than there are pages lets seen be indexed by page number directly.
    TreeWalk walk{checker, index, key, recordSize, header.slotCount, std::vector<int>(static_cast<size_t>(slots) + 1)};
    // A root of 0 is an empty tree, for which the header must state 0 entries.
    if (key.header.rootPage != 0) walk.Visit(key.header.rootPage, 1, true);
    if (walk.entries != key.header.entryCount) {
      checker.Fault(name + "entry count " + std::to_string(key.header.entryCount) + " but " +
                    std::to_string(walk.entries) + " in the tree");
    }
    CheckFreeList(
        checker, name, index, key.header.freeHead, key.header.freeCount, slots,
        [&](int32_t slot) {
          return static_cast<uint64_t>(slot) * static_cast<uint64_t>(recordSize) + static_cast<uint64_t>(key.offset);
        },
        &walk.seen);
    // Needs both the walk and the free list to have run: a page still at 0 was reached by neither.
    for (int32_t page = 1; page <= slots; ++page) {
      if (walk.seen[static_cast<size_t>(page)] == 0) {
        checker.Fault(name + "page " + std::to_string(page) + " is neither in the tree nor free");
      }
    }
  }
  CloseStoreFile(index);
  return checker.faults;
}

}  // namespace kaliven
