// The page stack: the pool of index page buffers shared by all open
// fileblocks and keys, replaced in least-recently-used order.
//
// Buffers are made lazily, as pages are first needed, up to the limit that
// StoreInit fixed; a store that asks for "as many as fit" therefore costs
// memory only for the pages it really uses. A changed page is written when
// its buffer is reused, at write-back and at the end of a save-mode
// operation.
//
// Pointers to nodes stay valid until the buffer is reused: fetching up to
// kMaxHeight (8) other pages never reuses the most recently used one, and
// the key operations hold at most three pages at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "store/page.h"

namespace kaliven {
struct Fileblock;
}

namespace kaliven::store {

struct PageNode {
  PageNode* newer = nullptr;
  PageNode* older = nullptr;
  Fileblock* owner = nullptr;  // nullptr: free
  uint16_t keyNumber = 0;
  int32_t pageNumber = 0;
  bool changed = false;    // must be written
  Page page;
};

class PageStack {
 public:
  PageStack() = default;
  PageStack(const PageStack&) = delete;
  PageStack& operator=(const PageStack&) = delete;

  // Drops every buffer and sets the number of buffers allowed.
  void Reset(size_t limit);
  size_t limit() const { return limit_; }
  size_t allocated() const { return nodes_.size(); }

  // The node holding page pageNumber of key keyNumber, read from the index
  // file when not cached; made the most recently used.
  uint16_t Fetch(Fileblock* owner, uint16_t keyNumber, int32_t pageNumber, PageNode*& node);
  // A node for a page just allocated (nothing is read; the page is empty).
  uint16_t TakeForNewPage(Fileblock* owner, uint16_t keyNumber, int32_t pageNumber, PageNode*& node);
  // Packs and writes the node's page (into the pending runs while a
  // save-mode sequence runs).
  uint16_t Write(PageNode* node);
  // Writes every changed page of owner; with release the nodes become free.
  uint16_t WriteBack(Fileblock* owner, bool release);
  // Forgets pages without writing them.
  void Release(PageNode* node);
  void ReleaseAll(Fileblock* owner);
  void ReleaseKey(Fileblock* owner, uint16_t keyNumber);
  bool HasChangedPages(const Fileblock* owner) const;

 private:
  struct PageId {
    const Fileblock* owner;
    uint16_t keyNumber;
    int32_t pageNumber;
    bool operator==(const PageId&) const = default;
  };
  struct PageIdHash {
    size_t operator()(const PageId& id) const;
  };

  void Unlink(PageNode* node);
  void MakeNewest(PageNode* node);
  void MakeOldest(PageNode* node);
  void Forget(PageNode* node);
  uint16_t FreeNode(PageNode*& node);  // a free or the least recently used node, written first if changed

  size_t limit_ = 0;
  std::vector<std::unique_ptr<PageNode>> nodes_;
  PageNode* newest_ = nullptr;
  PageNode* oldest_ = nullptr;
  std::unordered_map<PageId, PageNode*, PageIdHash> index_;
};

PageStack& ThePageStack();

}  // namespace kaliven::store
