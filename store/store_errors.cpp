// The store's result pair, its message table and its retry classes.
#include <string>

#include "store/store.h"
#include "store/store_errors.h"

namespace kaliven {

// The pair starts as success, and the StoreCall object that frames a public call sets it back to
// success on entry. A caller must therefore read the outcome of one call before making the next,
// or the error is gone.
bool StoreOk = true;
// StoreCall::Fail with error 0 clears StoreOk but leaves this number as it was, so StoreOk is the
// one to test for failure and this one tells the reason.
uint16_t StoreError = 0;

namespace {

// One text for all numbers from first to last, both included; a single number has the two equal.
// The ranges in the table do not overlap, so their order does not affect the lookup, and a new
// entry must keep it that way.
struct MessageRange {
  uint16_t first;
  uint16_t last;
  const char* text;
};

// The texts are the system's own, typing errors included.
constexpr MessageRange kMessages[] = {
    {9900, 9900, "Invalid path name"},
    {9901, 9901, "Too many open files"},
    {9902, 9902, "Current directory is full"},
    {9903, 9903, "File not found"},
    {9904, 9904, "Invalid handle"},
    {9905, 9905, "Read request exceeds 64K bytes"},
    {9906, 9906, "Write request exceeds 64K bytes"},
    {9908, 9908, "Invalid access code"},
    {10000, 10000, "Page buffer is smaller than MaxHeight"},
    {10001, 10009, "Serious I/O error occurred while in save mode"},
    {10010, 10010, "File defect, that can be corrected by rebuild"},
    {10020, 10020, "Record length less than 22 or more than 2147483647 bytes"},
    {10030, 10030, "Insufficient memory"},
    {10040, 10040, "Insufficient memory"},
    {10050, 10050, "Invalid number of keys specified"},
    {10055, 10055, "Key too long"},
    {10060, 10060, "Too many keys, or file read error"},
    {10070, 10070, "File read error"},
    {10075, 10075, "File write error"},
    {10080, 10080, "Fileblock not open"},
    {10090, 10090, "Insufficient memory to allocate Fileblock"},
    {10100, 10100, "Insufficient memory to allocate Fileblock"},
    {10110, 10110, "Drive not ready"},
    {10120, 10120, "PageSize incompatible with Fileblock"},
    {10121, 10121, "MaxKeyLen too small"},
    {10125, 10125, "Key too long"},
    {10130, 10130, "Record 0 must not be accessed"},
    {10135, 10135, "Record 0 must not be accessed"},
    {10140, 10140, "Access not possible, undefined error"},
    {10150, 10150, "Too less handles for flush in net"},
    {10160, 10160, "Fileblock not correctly closed"},
    {10164, 10164, "Invalid key number"},
    {10170, 10170, "Consistency of fileblock endangered"},
    {10180, 10180, "Attempt to repair Fileblock failed"},
    {10190, 10190, "Extend handle function requires DOS 3.3 or later"},
    {10191, 10191, "Insufficient memory for new file handle table"},
    {10192, 10192, "Unable to initialize new file handle table"},
    {10200, 10200, "No matching key found"},
    {10205, 10205, "Data record is currently locked"},
    {10210, 10210, "No key found and no larger keys available"},
    {10220, 10220, "Key to delete was not found"},
    {10230, 10230, "Cannot add duplicate key"},
    {10240, 10240, "No larger key found"},
    {10245, 10245, "No smaller key found"},
    {10250, 10250, "No larger key found"},
    {10255, 10255, "Sequential access not allowed"},
    {10260, 10260, "No smaller key found"},
    {10265, 10265, "Sequential access not allowed"},
    {10270, 10270, "No matching key and record number found"},
    {10280, 10280, "Index empty"},
    {10285, 10285, "Index empty"},
    {10306, 10306, "Too many fileblock accesses"},
    {10310, 10310, "Network initialization error"},
    {10315, 10315, "Network exit error"},
    {10322, 10323, "Close of fileblock not possible because of a not removeable lock"},
    {10330, 10330, "Fileblock lock attempt failed"},
    {10332, 10332, "Fileblock readlock attempt failed"},
    {10335, 10335, "Record lock attempt failed"},
    {10337, 10337, "Record lock attempt failed because of insufficiant memory"},
    {10340, 10342, "Fileblock unlock attempt failed"},
    {10345, 10345, "Record unlock attempt failed"},
    {10355, 10355, "A lock prevents the operation"},
    {10356, 10356, "Insufficient memory to allocate Fileblock"},
    {10397, 10397, "A lock prevents the operation"},
    {10398, 10398, "Fileblock must be locked"},
    {10399, 10399, "A lock prevents the operation"},
    {10410, 10410, "Data file not found"},
    {10411, 10411, "Insufficient heap space for work buffers"},
    {10412, 10412, "Record section length exceeds 64K"},
    {10415, 10415, "Too much records"},
    {10420, 10420, "Relative position or scale invalid"},
    {10425, 10425, "Relative position or scale invalid"},
    {10430, 10430, "No repair in read only mode"},
    {10435, 10435, "Tree page greater than 16k"},
    {10440, 10440, "No creating of dialog file in read only mode"},
    {10445, 10445, "Invalid fileblock"},
    {10446, 10446, "Recursive call of the record store"},
    {10447, 10447, "Attempt to destroy an updated buffer"},
    {10450, 10450, "Initialization already done"},
    {10455, 10455, "Initialization not yet done"},
    {10460, 10460, "Reorganization aborted"},
};

}  // namespace

// Walks the table from the top and returns the text of the first range that holds the number.
// 10005 lies within 10001 to 10009 and gets the save mode text; 10343 lies just past 10340 to
// 10342 and gets the empty string, as does 0.
std::string StoreMessage(uint16_t error) {
  for (const MessageRange& range : kMessages) {
    if (error >= range.first && error <= range.last) return range.text;
  }
  return "";
}

// Sorts the current StoreError into a class that tells a caller how to react: 0 no error, 1 mostly
// something not found, 2 worth another try, 3 an I/O error in save mode, 4 everything else. It
// takes no argument and does not reset the pair, so it must be called before the next store call
// does.
uint8_t StoreErrorClass() {
  const uint16_t e = StoreError;
  if (e == 0) return 0;
  // The whole block 10200 to 10299 counts, not just missing keys: a duplicate key (10230) is class
  // 1 too, so a loop that repeats on class 2 stops at it.
  if (e == 9903 || (e >= 10200 && e <= 10299) || e == 10410) return 1;
  // These are mainly locks held elsewhere and a drive that is not ready, which may pass with time.
  // Adding a number here makes Retried in the sequence tests repeat it up to 200 times. 10140 is
  // not listed, but on a networked or read-only fileblock StoreCall turns it into 10397, which is.
  switch (e) {
    case 9900:
    case 10110:
    case 10306:
    case 10330:
    case 10332:
    case 10335:
    case 10355:
    case 10397:
    case 10399:
      return 2;
    default:
      break;
  }
  // The range matches the one that shares the save mode text, so 10009 is class 3 and 10010
  // already class 4.
  if (e >= 10001 && e <= 10009) return 3;
  return 4;
}

}  // namespace kaliven
