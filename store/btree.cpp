/*
 * Keeps the keys of one section, each with its record number, in order in a B-tree of fixed-size
 * pages. Insertion and deletion go down recursively from the root, change a leaf or swap in a
 * predecessor, and restore the page fill on the way back up. A search records its way down in the
 * section header, and StepNext continues from that path, so both kinds of change clear it first.
 * Page access goes through the shared page stack, and results are error codes that callers must
 * check before going on.
 */
#include "store/btree.h"

#include <vector>

#include "store/journal.h"
#include "store/page_stack.h"
#include "store/sections.h"
#include "store/store_errors.h"

namespace kaliven::store {

// ---------------------------------------------------------------------------
// Page access: modifications work on copies and store them back, so that no
// buffer pointer is held across a fetch of another page.

namespace {

// Gives the caller a copy that stays valid while other pages are fetched. On an error, page is
// left as it was.
uint16_t LoadPage(Fileblock* fb, uint16_t k, int32_t pageNumber, Page& page) {
  PageNode* node = nullptr;
  const uint16_t error = ThePageStack().Fetch(fb, k, pageNumber, node);
  if (error != kNoError) return error;
  page = node->page;
  return kNoError;
}

// The page is fetched again by number, because its buffer may have been given to another page
// since it was loaded. Journalling must come before the assignment, while the buffer still holds
// the old contents.
uint16_t StorePage(Fileblock* fb, uint16_t k, int32_t pageNumber, const Page& page) {
  PageNode* node = nullptr;
  uint16_t error = ThePageStack().Fetch(fb, k, pageNumber, node);
  if (error != kNoError) return error;
  error = JournalPage(fb, node);  // the image before the first change
  if (error != kNoError) return error;
  node->page = page;
  node->changed = true;
  return kNoError;
}

// Reserves a page number and a buffer but no contents: both callers fill a Page of their own and
// pass it to StorePage under this number.
uint16_t NewPage(Fileblock* fb, uint16_t k, int32_t& pageNumber) {
  uint16_t error = AllocateSlot(fb, k, pageNumber);
  if (error != kNoError) return error;
  NotePageAllocated(fb, k, pageNumber);
  PageNode* node = nullptr;
  error = ThePageStack().TakeForNewPage(fb, k, pageNumber, node);
  if (error != kNoError) return error;
  node->changed = true;
  return kNoError;
}

// Frees a page into the key's free list, dropping its buffer unwritten.
uint16_t DropPage(Fileblock* fb, uint16_t k, int32_t pageNumber) {
  PageNode* node = nullptr;
  uint16_t error = ThePageStack().Fetch(fb, k, pageNumber, node);
  if (error != kNoError) return error;
  // The old image has to be taken before Release gives the buffer up.
  error = JournalPage(fb, node);
  if (error != kNoError) return error;
  ThePageStack().Release(node);
  return FreeSlot(fb, k, pageNumber);
}

// Entries count from 1, and position may be count + 1 to append. The caller makes sure that the
// page is not full. Moving from the end down keeps an entry from being overwritten before it is
// copied.
void InsertEntry(Page& page, int position, const PageEntry& entry) {
  for (int i = page.count; i >= position; --i) page.entries[i + 1] = page.entries[i];
  page.entries[position] = entry;
  ++page.count;
}

// The entry's child pointer goes with it, so this suits leaf entries, whose child is 0, and
// separators whose right page has been merged away.
void RemoveEntry(Page& page, int position) {
  for (int i = position; i < page.count; ++i) page.entries[i] = page.entries[i + 1];
  --page.count;
}

// Two neighbouring pages and their separator as one run of entries in key
// order: each item's child is the subtree after it.
struct Run {
  // The subtree before the first item; it has no entry to hang on.
  int32_t leftmost = 0;
  std::vector<PageEntry> items;
};

// In the parent, the separator's child is the right page itself. Inside the run it must be the
// subtree directly after the separator's key, which is the right page's leftChild. The room
// reserved includes one more item for the entry that PlacePending adds.
Run Combine(const Page& left, const PageEntry& separator, const Page& right) {
  Run run;
  run.leftmost = left.leftChild;
  run.items.reserve(static_cast<size_t>(left.count + right.count + 2));
  for (int i = 1; i <= left.count; ++i) run.items.push_back(left.entries[i]);
  PageEntry middle = separator;
  middle.child = right.leftChild;
  run.items.push_back(middle);
  for (int i = 1; i <= right.count; ++i) run.items.push_back(right.entries[i]);
  return run;
}

// Deals a run out: leftCount items to the left page, the next one becomes
// the separator (returned, child = rightNumber), the rest to the right page.
PageEntry Distribute(const Run& run, size_t leftCount, Page& left, Page& right, int32_t rightNumber) {
  // The run holds copies, so left and right may be the very pages it was built from. leftCount
  // must be less than the number of items, as one is needed for the separator.
  left.leftChild = run.leftmost;
  left.count = static_cast<uint16_t>(leftCount);
  for (size_t i = 0; i < leftCount; ++i) left.entries[i + 1] = run.items[i];
  PageEntry separator = run.items[leftCount];
  // Reverses what Combine did: the subtree after the separator becomes the right page's first, and
  // the separator then points to the right page.
  right.leftChild = separator.child;
  right.count = static_cast<uint16_t>(run.items.size() - leftCount - 1);
  for (size_t i = leftCount + 1; i < run.items.size(); ++i) right.entries[i - leftCount] = run.items[i];
  separator.child = rightNumber;
  return separator;
}

// The sibling used to rotate with or to repair from: the right one unless
// the page is the parent's last child.
struct Sibling {
  bool isRight = false;
  int separatorIndex = 0;  // parent entry between the two pages
  int32_t number = 0;
};

// Position 0 is the parent's leftChild and position i the child of entry i. In a parent with 3
// entries, position 1 gives separator 2 and the child of entry 2; position 3 gives separator 3 and
// the child at position 2. The parent must have at least one entry, which both callers check.
Sibling ChooseSibling(const Page& parent, int position) {
  Sibling sibling;
  if (position < parent.count) {
    sibling.isRight = true;
    sibling.separatorIndex = position + 1;
    sibling.number = parent.entries[position + 1].child;
  } else {
    sibling.isRight = false;
    sibling.separatorIndex = position;
    sibling.number = parent.ChildAt(position - 1);
  }
  return sibling;
}

// ---------------------------------------------------------------------------
// Insertion

struct Insertion {
  Fileblock* fb;
  uint16_t k;
  KeyString key;
  int32_t record;
  bool duplicates;
  bool pending = false;  // entry must still go into the page above
  // Meaningful while pending is set: first the new key with child 0, after a split the median
  // whose child is the new right page.
  PageEntry entry;
};

// Puts the pending entry into page after entry hi: directly, by rotating
// with a sibling that has room, or by splitting (the median is then pending
// for the parent).
uint16_t PlacePending(Insertion& ins, int32_t pageNumber, int32_t parentNumber, int position, int hi) {
  // A parentNumber of 0 marks the root, which has no sibling and therefore splits as soon as it is
  // full. Position says which child of the parent this page is, and hi = 0 puts the entry before
  // all others.
  Page page;
  uint16_t error = LoadPage(ins.fb, ins.k, pageNumber, page);
  if (error != kNoError) return error;
  if (page.count < kPageEntries) {
    InsertEntry(page, hi + 1, ins.entry);
    ins.pending = false;
    return StorePage(ins.fb, ins.k, pageNumber, page);
  }
  if (parentNumber != 0) {
    Page parent;
    error = LoadPage(ins.fb, ins.k, parentNumber, parent);
    if (error != kNoError) return error;
    if (parent.count < 1) return kConsistencyEndangered;  // no separator to rotate through
    const Sibling sibling = ChooseSibling(parent, position);
    Page other;
    error = LoadPage(ins.fb, ins.k, sibling.number, other);
    if (error != kNoError) return error;
    if (other.count < kPageEntries) {
      // The names follow key order, whichever of the two pages is full, so the rest of the
      // rotation need not tell the cases apart.
      Page& left = sibling.isRight ? page : other;
      Page& right = sibling.isRight ? other : page;
      Run run = Combine(left, parent.entries[sibling.separatorIndex], right);
      // Items before the new one: hi on a left page; for a right page also the whole left page and
      // the separator. With 40 entries on the left and hi = 3 that is index 44.
      const size_t at = sibling.isRight ? static_cast<size_t>(hi) : static_cast<size_t>(other.count + 1 + hi);
      run.items.insert(run.items.begin() + static_cast<std::ptrdiff_t>(at), ins.entry);
      // Example: a full page of 62, a sibling of 40, the separator and the new entry make 104
      // items. Total is 103, so the full page ends with 52 and the sibling with 51. Even a sibling
      // of 61 gives 62 and 62, which still fits.
      const size_t total = run.items.size() - 1;  // T: items besides the new separator
      const size_t overflowed = (total + 1) / 2;  // the full page gets the larger half
      const size_t leftCount = sibling.isRight ? overflowed : total - overflowed;
      const int32_t leftNumber = sibling.isRight ? pageNumber : sibling.number;
      const int32_t rightNumber = sibling.isRight ? sibling.number : pageNumber;
      parent.entries[sibling.separatorIndex] = Distribute(run, leftCount, left, right, rightNumber);
      ins.pending = false;
      error = StorePage(ins.fb, ins.k, leftNumber, left);
      if (error == kNoError) error = StorePage(ins.fb, ins.k, rightNumber, right);
      if (error == kNoError) error = StorePage(ins.fb, ins.k, parentNumber, parent);
      return error;
    }
  }
  // Split: 31 entries stay, the 32nd goes up, 31 move to a new page.
  Run run;
  run.leftmost = page.leftChild;
  for (int i = 1; i <= page.count; ++i) run.items.push_back(page.entries[i]);
  run.items.insert(run.items.begin() + hi, ins.entry);
  int32_t newNumber = 0;
  // Allocated before any page is stored, so when no page can be had the tree still has its old
  // contents.
  error = NewPage(ins.fb, ins.k, newNumber);
  if (error != kNoError) return error;
  Page right;
  // The left half keeps the old page number, so the parent's pointer to it stays right; the median
  // carries the number of the new page and goes in directly after that pointer.
  ins.entry = Distribute(run, kHalfPage, page, right, newNumber);
  ins.pending = true;
  error = StorePage(ins.fb, ins.k, pageNumber, page);
  if (error == kNoError) error = StorePage(ins.fb, ins.k, newNumber, right);
  return error;
}

uint16_t InsertAt(Insertion& ins, int32_t pageNumber, int32_t parentNumber, int position, int depth) {
  // The root counts as depth 1. The limit also ends the recursion when damaged child pointers form
  // a loop.
  if (depth > kMaxHeight) return kConsistencyEndangered;
  PageNode* node = nullptr;
  uint16_t error = ThePageStack().Fetch(ins.fb, ins.k, pageNumber, node);
  if (error != kNoError) return error;
  // The whole way down is searched before anything is stored, so a duplicate is reported with the
  // tree unchanged.
  const PageSearch search = SearchPage(node->page, ins.key, ins.record, ins.duplicates);
  if (search.found) return kDuplicateKey;
  // Read now, because the recursion fetches other pages and node may not be used after that.
  const int32_t child = node->page.ChildAt(search.hi);
  if (child != 0) {
    error = InsertAt(ins, child, pageNumber, search.hi, depth + 1);
    // With nothing pending this page needs no work. That also matters for correctness: a rotation
    // below may have stored a new separator here, and search was made before it.
    if (error != kNoError || !ins.pending) return error;
  } else {
    ins.entry.record = ins.record;
    // Child 0 marks an entry without a subtree. New keys enter at a leaf, and just splits bring
    // entries with children into the pages above.
    ins.entry.child = 0;
    ins.entry.key = ins.key;
    ins.pending = true;
  }
  return PlacePending(ins, pageNumber, parentNumber, position, search.hi);
}

// ---------------------------------------------------------------------------
// Deletion

struct Removal {
  Fileblock* fb;
  uint16_t k;
  KeyString key;
  int32_t record;
  bool duplicates;
};

// Repairs the child at position of the parent when it holds 30 or fewer
// entries: borrows through the separator from a sibling with 32 or more,
// else merges the two pages (the parent loses the separator).
uint16_t RepairChild(Removal& rem, int32_t parentNumber, int position) {
  // Works from the stored pages, so the caller must have stored its own changes to the parent
  // first. The parent may become too small through a merge; the call one level up repairs that,
  // and RemoveFromTree deals with the root.
  Page parent;
  uint16_t error = LoadPage(rem.fb, rem.k, parentNumber, parent);
  if (error != kNoError) return error;
  const int32_t childNumber = parent.ChildAt(position);
  Page child;
  error = LoadPage(rem.fb, rem.k, childNumber, child);
  if (error != kNoError) return error;
  if (child.count > kUnderflowLimit) return kNoError;
  if (parent.count < 1) return kConsistencyEndangered;  // no separator to borrow or merge through
  const Sibling sibling = ChooseSibling(parent, position);
  Page other;
  error = LoadPage(rem.fb, rem.k, sibling.number, other);
  if (error != kNoError) return error;
  Page& left = sibling.isRight ? child : other;
  Page& right = sibling.isRight ? other : child;
  const int32_t leftNumber = sibling.isRight ? childNumber : sibling.number;
  const int32_t rightNumber = sibling.isRight ? sibling.number : childNumber;
  const Run run = Combine(left, parent.entries[sibling.separatorIndex], right);
  if (other.count >= kHalfPage + 1) {
    // Evens the two pages out, so that the next deletions need no repair at once. A child of 30
    // and a sibling of 40 move 5 entries and both end with 35; a sibling of 32 moves one, giving
    // 31 and 31.
    const int moved = (other.count - kUnderflowLimit) / 2;
    const size_t leftCount = static_cast<size_t>(sibling.isRight ? child.count + moved : other.count - moved);
    parent.entries[sibling.separatorIndex] = Distribute(run, leftCount, left, right, rightNumber);
    error = StorePage(rem.fb, rem.k, leftNumber, left);
    if (error == kNoError) error = StorePage(rem.fb, rem.k, rightNumber, right);
    if (error == kNoError) error = StorePage(rem.fb, rem.k, parentNumber, parent);
    return error;
  }
  // The sibling has at most 31 entries here and the child at most 30, so with the separator they
  // make at most 62, exactly a full page.
  if (run.items.size() > static_cast<size_t>(kPageEntries)) return kConsistencyEndangered;
  left.leftChild = run.leftmost;
  left.count = static_cast<uint16_t>(run.items.size());
  for (size_t i = 0; i < run.items.size(); ++i) left.entries[i + 1] = run.items[i];
  // The separator holds the parent's pointer to the right page, so removing it also detaches that
  // page. The left page keeps its number and needs no change in the parent.
  RemoveEntry(parent, sibling.separatorIndex);
  error = StorePage(rem.fb, rem.k, leftNumber, left);
  if (error == kNoError) error = StorePage(rem.fb, rem.k, parentNumber, parent);
  // Freed last, when the stored parent no longer points to it.
  if (error == kNoError) error = DropPage(rem.fb, rem.k, rightNumber);
  return error;
}

// Removes the last entry of the subtree at pageNumber into last.
uint16_t RemoveLast(Removal& rem, int32_t pageNumber, PageEntry& last, int depth) {
  if (depth > kMaxHeight) return kConsistencyEndangered;
  Page page;
  uint16_t error = LoadPage(rem.fb, rem.k, pageNumber, page);
  if (error != kNoError) return error;
  if (page.count == 0) return kConsistencyEndangered;
  // The last entry's child is the rightmost subtree; 0 means that this page is a leaf and its last
  // entry is the largest.
  const int32_t child = page.entries[page.count].child;
  if (child == 0) {
    last = page.entries[page.count];
    --page.count;
    return StorePage(rem.fb, rem.k, pageNumber, page);
  }
  error = RemoveLast(rem, child, last, depth + 1);
  if (error != kNoError) return error;
  // The recursion repaired the levels below the child but not the child itself. This page was not
  // changed meanwhile, so its count is still the position of the last child.
  return RepairChild(rem, pageNumber, page.count);
}

uint16_t RemoveAt(Removal& rem, int32_t pageNumber, int depth) {
  if (depth > kMaxHeight) return kConsistencyEndangered;
  Page page;
  uint16_t error = LoadPage(rem.fb, rem.k, pageNumber, page);
  if (error != kNoError) return error;
  const PageSearch search = SearchPage(page, rem.key, rem.record, rem.duplicates);
  if (search.found) {
    const int m = search.mid;
    // On a leaf the children are 0, and the entry can simply be taken out. In an inner page it
    // separates two subtrees and needs a replacement.
    const int32_t leftSubtree = page.ChildAt(m - 1);
    if (leftSubtree == 0) {
      RemoveEntry(page, m);
      return StorePage(rem.fb, rem.k, pageNumber, page);
    }
    // The predecessor (last entry of the left subtree) takes entry m's place.
    PageEntry predecessor;
    error = RemoveLast(rem, leftSubtree, predecessor, depth + 1);
    if (error != kNoError) return error;
    error = LoadPage(rem.fb, rem.k, pageNumber, page);
    if (error != kNoError) return error;
    // Just key and record are replaced; the child stays, because the subtree after entry m is the
    // same as before.
    page.entries[m].record = predecessor.record;
    page.entries[m].key = predecessor.key;
    // Must be stored before the repair, which loads this page itself and may move the predecessor
    // down as the separator.
    error = StorePage(rem.fb, rem.k, pageNumber, page);
    if (error != kNoError) return error;
    // RemoveLast took an entry from somewhere below position m - 1 and left the top page of that
    // subtree for this call to check.
    return RepairChild(rem, pageNumber, m - 1);
  }
  const int32_t child = page.ChildAt(search.hi);
  if (child == 0) return kKeyToDeleteNotFound;
  error = RemoveAt(rem, child, depth + 1);
  if (error != kNoError) return error;
  return RepairChild(rem, pageNumber, search.hi);
}

// Page numbers and indexes in the path may be wrong once entries move. With the position invalid,
// StepNext searches for its key again.
void ClearPath(SectionHeader& header) {
  header.positionValid = false;
  header.depth = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Search and stepping

uint16_t SearchTree(Fileblock* fb, uint16_t keyNumber, const KeyString& key, int32_t record, bool& found,
                    int32_t& foundRecord) {
  SectionHeader& header = fb->sections[keyNumber];
  ClearPath(header);
  found = false;
  int32_t pageNumber = header.rootPage;
  while (pageNumber != 0) {
    if (header.depth >= kMaxHeight) return kConsistencyEndangered;
    PageNode* node = nullptr;
    const uint16_t error = ThePageStack().Fetch(fb, keyNumber, pageNumber, node);
    if (error != kNoError) return error;
    const PageSearch search = SearchPage(node->page, key, record, header.AllowsDuplicates());
    // Each level records the page and the entry after which the search went down, so the next
    // larger entry on that page is at index + 1.
    SearchLevel& level = header.path[header.depth++];
    level.page = pageNumber;
    if (search.found) {
      level.index = static_cast<uint8_t>(search.mid);
      foundRecord = node->page.entries[search.mid].record;
      found = true;
      break;
    }
    level.index = static_cast<uint8_t>(search.hi);
    pageNumber = node->page.ChildAt(search.hi);
  }
  // An index of 0 means that no entry on that page is smaller than the key. Dropping such levels
  // from the bottom leaves the path on the largest smaller entry, which is where StepNext expects
  // to stand. If all levels go, depth 0 means before the first entry of the tree.
  if (!found) {
    while (header.depth > 0 && header.path[header.depth - 1].index == 0) --header.depth;
  }
  header.positionValid = true;
  return kNoError;
}

// Moves to the entry after the current position and returns it in key and record, which stay
// unchanged on an error or at the end. Without a valid position they are the starting point: the
// step goes to the first entry larger than them, whether or not they exist.
uint16_t StepNext(Fileblock* fb, uint16_t keyNumber, KeyString& key, int32_t& record) {
  SectionHeader& header = fb->sections[keyNumber];
  if (!header.positionValid) {
    if (!header.sequentialAllowed) return kSequentialNotAllowed;
    bool found = false;
    int32_t foundRecord = 0;
    const uint16_t error = SearchTree(fb, keyNumber, key, record, found, foundRecord);
    if (error != kNoError) return error;
  }
  // Stays false while the path is being changed, so a failed fetch cannot leave a half-built path
  // in use; the next step searches anew.
  header.positionValid = false;
  // Descend to the leftmost leaf right of the current entry.
  int32_t pageNumber = header.rootPage;
  if (header.depth > 0) {
    const SearchLevel& deepest = header.path[header.depth - 1];
    PageNode* node = nullptr;
    const uint16_t error = ThePageStack().Fetch(fb, keyNumber, deepest.page, node);
    if (error != kNoError) return error;
    // On a leaf this is 0, so the descent is skipped and the loop below just moves one entry on.
    pageNumber = node->page.ChildAt(deepest.index);
  }
  while (pageNumber != 0) {
    if (header.depth >= kMaxHeight) return kConsistencyEndangered;
    PageNode* node = nullptr;
    const uint16_t error = ThePageStack().Fetch(fb, keyNumber, pageNumber, node);
    if (error != kNoError) return error;
    // Index 0 stands before the page's first entry; the climb below raises it to 1 on the leaf.
    header.path[header.depth++] = SearchLevel{pageNumber, 0};
    pageNumber = node->page.leftChild;
  }
  // Climb while the deepest level is at its page's last entry.
  while (header.depth > 0) {
    SearchLevel& deepest = header.path[header.depth - 1];
    PageNode* node = nullptr;
    const uint16_t error = ThePageStack().Fetch(fb, keyNumber, deepest.page, node);
    if (error != kNoError) return error;
    // After a finished page is dropped, the level above still has the index of the child it came
    // from, so raising it lands on the separator directly after that subtree.
    if (deepest.index < node->page.count) {
      ++deepest.index;
      const PageEntry& entry = node->page.entries[deepest.index];
      key = entry.key;
      record = entry.record;
      header.positionValid = true;
      return kNoError;
    }
    if (header.depth < 2) break;
    --header.depth;
  }
  // Depth 0 with a valid position means before the first entry, so a further step after the end
  // starts again with the smallest key.
  header.depth = 0;
  header.positionValid = true;
  return kNoLargerKey;
}

// ---------------------------------------------------------------------------
// Insertion and deletion from the root

uint16_t InsertIntoTree(Fileblock* fb, uint16_t keyNumber, const KeyString& key, int32_t record) {
  SectionHeader& header = fb->sections[keyNumber];
  ClearPath(header);
  Insertion ins{fb, keyNumber, key, record, header.AllowsDuplicates()};
  if (header.rootPage != 0) {
    const uint16_t error = InsertAt(ins, header.rootPage, 0, 0, 1);
    if (error != kNoError) return error;
  } else {
    // An empty tree is treated like a root that has split: one entry waits for a new root page.
    ins.entry = PageEntry{record, 0, key};
    ins.pending = true;
  }
  if (ins.pending) {
    int32_t rootNumber = 0;
    uint16_t error = NewPage(fb, keyNumber, rootNumber);
    if (error != kNoError) return error;
    Page root;
    // The old root becomes the left subtree and the entry's child the right one. The tree thus
    // grows at the top, which keeps its leaves at equal depth. For the first key both are 0, and
    // the new root is a leaf.
    root.leftChild = header.rootPage;
    root.count = 1;
    root.entries[1] = ins.entry;
    error = StorePage(fb, keyNumber, rootNumber, root);
    if (error != kNoError) return error;
    // Switched after the page has been stored, so the header does not point to a root without
    // contents.
    header.rootPage = rootNumber;
  }
  ++header.entryCount;
  header.headerChanged = true;
  return kNoError;
}

uint16_t RemoveFromTree(Fileblock* fb, uint16_t keyNumber, const KeyString& key, int32_t record) {
  SectionHeader& header = fb->sections[keyNumber];
  ClearPath(header);
  if (header.rootPage == 0) return kKeyToDeleteNotFound;
  Removal rem{fb, keyNumber, key, record, header.AllowsDuplicates()};
  uint16_t error = RemoveAt(rem, header.rootPage, 1);
  if (error != kNoError) return error;
  Page root;
  error = LoadPage(fb, keyNumber, header.rootPage, root);
  if (error != kNoError) return error;
  // The root may hold fewer entries than other pages and goes just when it is empty. After a merge
  // of its last two children, leftChild is the merged page and the tree loses a level; after the
  // last key of all, leftChild is 0 and the tree is empty.
  if (root.count == 0) {
    const int32_t oldRoot = header.rootPage;
    header.rootPage = root.leftChild;
    header.headerChanged = true;
    error = DropPage(fb, keyNumber, oldRoot);
    if (error != kNoError) return error;
  }
  --header.entryCount;
  header.headerChanged = true;
  return kNoError;
}

}  // namespace kaliven::store
