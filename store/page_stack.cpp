/*
 * Keeps a limited pool of index page buffers that all open fileblocks share. A hash index finds a
 * page by owner, key number and page number, while a linked list orders the buffers from newest to
 * oldest use. Fetch and TakeForNewPage get a buffer through FreeNode, which reuses the oldest one
 * and writes its page first if it was changed. Changes otherwise reach the file through WriteBack;
 * the release methods drop them.
 */
#include "store/page_stack.h"

#include <functional>
#include <vector>

#include "store/fileblock.h"
#include "store/index_file.h"
#include "store/journal.h"
#include "store/store_errors.h"

namespace kaliven::store {

namespace {

uint64_t PageOffset(const Fileblock& owner, uint16_t keyNumber, int32_t pageNumber) {
  // Both factors are widened before multiplying, so the product isn't limited to 32 bits.
  return static_cast<uint64_t>(pageNumber) * static_cast<uint64_t>(owner.indexRecordSize) +
         static_cast<uint64_t>(owner.sections[keyNumber].sectionOffset);
}

}  // namespace

// Never destroyed: the store's exit hook closes fileblocks (and writes
// their pages) after the destructors of function-local statics have run.
PageStack& ThePageStack() {
  static PageStack* stack = new PageStack();
  return *stack;
}

size_t PageStack::PageIdHash::operator()(const PageId& id) const {
  const size_t a = std::hash<const void*>()(id.owner);
  const size_t b = (static_cast<size_t>(id.keyNumber) << 32) ^ static_cast<uint32_t>(id.pageNumber);
  return a ^ (b * 0x9E3779B97F4A7C15ULL);
}

// Drops every buffer without writing, so changed pages must have been written back before.
void PageStack::Reset(size_t limit) {
  index_.clear();
  nodes_.clear();
  newest_ = oldest_ = nullptr;
  limit_ = limit;
}

// The node must be in the list: a missing neighbour is taken to mean that it is the newest or
// oldest, and that end is moved.
void PageStack::Unlink(PageNode* node) {
  if (node->newer != nullptr) {
    node->newer->older = node->older;
  } else {
    newest_ = node->older;
  }
  if (node->older != nullptr) {
    node->older->newer = node->newer;
  } else {
    oldest_ = node->newer;
  }
  node->newer = node->older = nullptr;
}

void PageStack::MakeNewest(PageNode* node) {
  if (newest_ == node) return;
  Unlink(node);
  node->older = newest_;
  if (newest_ != nullptr) newest_->newer = node;
  newest_ = node;
  if (oldest_ == nullptr) oldest_ = node;
}

void PageStack::MakeOldest(PageNode* node) {
  if (oldest_ == node) return;
  Unlink(node);
  node->newer = oldest_;
  if (oldest_ != nullptr) oldest_->older = node;
  oldest_ = node;
  if (newest_ == nullptr) newest_ = node;
}

// Discards the page even if it was changed. The index entry goes first because its key is built
// from the owner, and the buffer moves to the old end, where FreeNode looks for unused ones.
void PageStack::Forget(PageNode* node) {
  if (node->owner != nullptr) index_.erase(PageId{node->owner, node->keyNumber, node->pageNumber});
  node->owner = nullptr;
  node->changed = false;
  MakeOldest(node);
}

// May take over the buffer of any page that has become the oldest, so a node pointer kept across
// later fetches can come to hold another page.
uint16_t PageStack::FreeNode(PageNode*& node) {
  // The pool grows only when the oldest buffer is in use; unused buffers gather at that end, so
  // checking one is enough.
  if (nodes_.size() < limit_ && (oldest_ == nullptr || oldest_->owner != nullptr)) {
    nodes_.push_back(std::make_unique<PageNode>());
    node = nodes_.back().get();
    // Link it in as the oldest; the caller makes it the newest.
    node->newer = oldest_;
    if (oldest_ != nullptr) oldest_->older = node;
    oldest_ = node;
    if (newest_ == nullptr) newest_ = node;
    return kNoError;
  }
  node = oldest_;
  if (node->changed) {
    const uint16_t error = Write(node);
    // The node keeps its owner and its changed mark, so the unwritten page isn't lost.
    if (error != kNoError) return error;
  }
  if (node->owner != nullptr) index_.erase(PageId{node->owner, node->keyNumber, node->pageNumber});
  node->owner = nullptr;
  return kNoError;
}

uint16_t PageStack::Fetch(Fileblock* owner, uint16_t keyNumber, int32_t pageNumber, PageNode*& node) {
  const auto found = index_.find(PageId{owner, keyNumber, pageNumber});
  if (found != index_.end()) {
    node = found->second;
    MakeNewest(node);
    return kNoError;
  }
  // Page numbers start at 1; a number outside the section is reported as damage before any buffer
  // is given up.
  if (pageNumber < 1 || pageNumber > owner->sections[keyNumber].slotCount) return kConsistencyEndangered;
  uint16_t error = FreeNode(node);
  if (error != kNoError) return error;
  const SectionHeader& key = owner->sections[keyNumber];
  uint8_t buffer[PageSizeForKeyLength(kMaxKeyLen)];
  error = ReadStoreFile(owner->indexFile, PageOffset(*owner, keyNumber, pageNumber), buffer,
                        static_cast<uint32_t>(key.slotSize));
  if (error == kNoError && !UnpackPage(buffer, key.keyLength, node->page)) error = kConsistencyEndangered;
  if (error != kNoError) {
    // The buffer has no owner or index entry yet, so it simply goes back to the old end for reuse.
    // The caller must not use node after an error.
    MakeOldest(node);
    return error;
  }
  node->owner = owner;
  node->keyNumber = keyNumber;
  node->pageNumber = pageNumber;
  node->changed = false;
  index_[PageId{owner, keyNumber, pageNumber}] = node;
  MakeNewest(node);
  return kNoError;
}

// Prepares an empty page without reading the file or checking the number against slotCount.
uint16_t PageStack::TakeForNewPage(Fileblock* owner, uint16_t keyNumber, int32_t pageNumber, PageNode*& node) {
  const auto found = index_.find(PageId{owner, keyNumber, pageNumber});
  if (found != index_.end()) Forget(found->second);  // a stale buffer of a freed page
  const uint16_t error = FreeNode(node);
  if (error != kNoError) return error;
  node->owner = owner;
  node->keyNumber = keyNumber;
  node->pageNumber = pageNumber;
  // The caller has to mark the page as changed once it is filled, or it will never be written.
  node->changed = false;
  node->page.count = 0;
  node->page.leftChild = 0;
  index_[PageId{owner, keyNumber, pageNumber}] = node;
  MakeNewest(node);
  return kNoError;
}

uint16_t PageStack::Write(PageNode* node) {
  Fileblock* owner = node->owner;
  const SectionHeader& key = owner->sections[node->keyNumber];
  uint8_t buffer[PageSizeForKeyLength(kMaxKeyLen)];
  PackPage(node->page, key.keyLength, buffer);
  // Only the part of the slot that the current entries occupy is written, though Fetch reads the
  // whole slot.
  const uint16_t error = WriteStoreFile(owner->indexFile, PageOffset(*owner, node->keyNumber, node->pageNumber),
                                        buffer, PackedPageSize(node->page.count, key.keyLength));
  if (error != kNoError) return error;
  node->changed = false;
  return kNoError;
}

uint16_t PageStack::WriteBack(Fileblock* owner, bool release) {
  uint16_t firstError = kNoError;
  // The nodes are collected first because Forget relinks them, which would send a walk along the
  // list back to its old end.
  std::vector<PageNode*> owned;
  for (PageNode* node = oldest_; node != nullptr; node = node->newer) {
    if (node->owner == owner) owned.push_back(node);
  }
  for (PageNode* node : owned) {
    if (node->changed) {
      const uint16_t error = Write(node);
      // A failure doesn't stop the remaining writes; the first error is the one returned.
      if (error != kNoError && firstError == kNoError) firstError = error;
    }
  }
  // After any failure all pages stay in memory, so the call can be repeated.
  if (release && firstError == kNoError) {
    for (PageNode* node : owned) Forget(node);
  }
  return firstError;
}

void PageStack::Release(PageNode* node) { Forget(node); }

// Unlike WriteBack with release, this drops changed pages unwritten.
void PageStack::ReleaseAll(Fileblock* owner) {
  std::vector<PageNode*> owned;
  for (PageNode* node = oldest_; node != nullptr; node = node->newer) {
    if (node->owner == owner) owned.push_back(node);
  }
  for (PageNode* node : owned) Forget(node);
}

// Drops the pages of one key, also unwritten, and leaves the owner's other keys buffered.
void PageStack::ReleaseKey(Fileblock* owner, uint16_t keyNumber) {
  std::vector<PageNode*> owned;
  for (PageNode* node = oldest_; node != nullptr; node = node->newer) {
    if (node->owner == owner && node->keyNumber == keyNumber) owned.push_back(node);
  }
  for (PageNode* node : owned) Forget(node);
}

bool PageStack::HasChangedPages(const Fileblock* owner) const {
  for (const auto& node : nodes_) {
    if (node->owner == owner && node->changed) return true;
  }
  return false;
}

}  // namespace kaliven::store
