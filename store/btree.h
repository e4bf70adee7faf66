// The B-tree of one key: search, stepping, insertion with sibling rotation
// before splitting, deletion with borrowing and merging (the public key
// operations in keys.cpp frame these with entry checks and the journal).
#pragma once

#include <cstdint>

#include "store/fileblock.h"
#include "store/page.h"

namespace kaliven::store {

// Searches (key, record) from the root and leaves the search path of the
// key set (position valid). found tells whether an entry matched exactly.
uint16_t SearchTree(Fileblock* fb, uint16_t keyNumber, const KeyString& key, int32_t record, bool& found,
                    int32_t& foundRecord);
// Steps to the entry after the key's position (re-established from
// key/record when not valid). 10250 at the end, 10255 when sequential
// access is not allowed.
uint16_t StepNext(Fileblock* fb, uint16_t keyNumber, KeyString& key, int32_t& record);
// Inserts (key, record); 10230 when it is there already.
uint16_t InsertIntoTree(Fileblock* fb, uint16_t keyNumber, const KeyString& key, int32_t record);
// Removes (key, record) (for a unique key: the entry with that string);
// 10220 when there is none.
uint16_t RemoveFromTree(Fileblock* fb, uint16_t keyNumber, const KeyString& key, int32_t record);

}  // namespace kaliven::store
