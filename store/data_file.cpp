// The data file.
//
// Fixed-length records of length L (22..2147483647): record n occupies bytes
// n * L .. n * L + L - 1. Record 0 is the header; its first 21 bytes are
// below, the rest are zeros written at creation. Records are numbered from 1.
//
//   offset size  field
//        0    4  first free record (most recently deleted), -1 if none
//        4    4  number of free (deleted) records
//        8    4  record slots in use or free (highest record number handed out)
//       12    4  record length L
//       16    4  number of keys 0..10, a long; on reading only the low byte counts
//       20    1  update flag: 1 while a fileblock outside save mode has
//                unsaved changes, 0 when the files are consistent
//
// The first 4 bytes of every record belong to the store: 0 in a record in
// use; in a deleted record the free-list link (the previously first free
// record, or -1). Any non-zero value marks a deleted record.
//
// Invariants: the free list starting at the header's first free record
// visits free-count distinct records in 1..slot count and ends with -1;
// records are never moved except by reorganization; the file holds at least
// slot count + 1 records (it may hold more after an interrupted append).
//
// Checks on reading (a damaged or foreign file gives a store error, never a
// crash, an endless loop or a write to a nonsense place):
//   at open   key count above 10: 10060; record length below 22, slot count
//             negative or 2147483647, free count outside 0..slot count, free
//             head not -1 exactly when the free count is 0, free head
//             outside 1..slot count, update flag 1: 10010 (a rebuild mends
//             all of them: it reads the records alone)
//   refresh   the same counts in a header another station wrote: 10170
//   allocate  free head outside 1..slot count, or the link in the freed
//             record neither -1 nor in 1..slot count (a record in use has
//             marker 0, so a free list that loops back into used records
//             stops here instead of handing one out twice): 10170
// A file shorter than its slot count is not refused: reading a record beyond
// its end gives 10070, and the rebuild keeps every complete record.
#include "store/data_file.h"

#include "store/coding.h"

namespace kaliven::store {

void EncodeDataHeader(const DataHeader& header, uint8_t* destination) {
  EncodeLong(destination + 0, header.freeHead);
  EncodeLong(destination + 4, header.freeCount);
  EncodeLong(destination + 8, header.slotCount);
  EncodeLong(destination + 12, header.recordLength);
  EncodeLong(destination + 16, header.keyCount);
  destination[20] = header.updateFlag;
}

DataHeader DecodeDataHeader(const uint8_t* source) {
  DataHeader header;
  header.freeHead = DecodeLong(source + 0);
  header.freeCount = DecodeLong(source + 4);
  header.slotCount = DecodeLong(source + 8);
  header.recordLength = DecodeLong(source + 12);
  header.keyCount = source[16];
  header.updateFlag = source[20];
  return header;
}

}  // namespace kaliven::store
