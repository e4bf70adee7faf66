// The candidate list: the engine's working table between its two phases.
//
// Phase 1 puts one CopyCandidate per destination to write; phase 2 walks
// entries 1..CandidateCount, copying and emptying them. The list is a large
// array of N + 1 elements of 179 bytes (row 0 unused) kept in memory, or on
// the node's own temporary file when memory is short, and lives for one run.
// Indexes are not checked beyond the array's own bounds: callers keep to 1..N.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/copy_candidate.h"

namespace kaliven {

// Creates the run's list of n + 1 empty entries on the backing file fileName
// (flush after every write, delete the file when disposed of). Returns the
// large array's error code, 0 on success.
uint16_t TryCreateCandidateList(uint16_t n, std::string_view fileName);
// TryCreateCandidateList, and on failure: clears the screen, shows " ERROR "
// "Unable to read MORVTEMP.DAT into memory." and " ERROR "
// "Initialization Error Number : " + code, logs
// "!  ERROR Initializing BTREE! Error #" + code and ends the program with 65.
void CreateCandidateList(uint16_t n, std::string_view fileName);

// Copies entry index in or out. A failing transfer of the disk-file kind
// yields an empty entry (skipped by the copy passes).
void PutCandidate(int32_t index, const CopyCandidate& entry);
void PutCandidateBytes(int32_t index, const CandidateBytes& bytes);
CopyCandidate GetCandidate(int32_t index);

bool CandidateListExists();
// Frees the list and deletes its backing file if it held the elements.
void DisposeCandidateList();

}  // namespace kaliven
