// The locked sequences the programs run, driven through the store calls in
// their order, on a fileblock of the rotation database's shape (key 1 the
// set number, 3 characters, unique; key 2 the destination, 9 characters,
// duplicates allowed), and the model of what a caller must then see.
//
//   add     LockFileblock, AddRecord, AddKey 1, AddKey 2, UnlockFileblock
//   update  FindKey 1, GetRecord, LockFileblock, DeleteKey 1, DeleteKey 2,
//           PutRecord, AddKey 1, AddKey 2, UnlockFileblock
//   delete  FindKey 1, GetRecord, LockFileblock, DeleteKey 1, DeleteKey 2,
//           DeleteRecord, UnlockFileblock
//   marker  LockFileblock, GetRecord, PutRecord, UnlockFileblock (the
//           engine's sequential marker)
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "store/store.h"

namespace kaliven::test {

constexpr int32_t kSetLength = 64;
constexpr KeyDescriptor kSetKeys[2] = {{3, 0}, {9, 1}};

struct StoredSet {
  int version = 0;
  std::string dest;  // key 2
  int marker = 0;
};
using SetModel = std::map<int, StoredSet>;  // by set number (key 1)

enum class SequenceKind { Add, Update, Delete, Marker };
struct Sequence {
  SequenceKind kind = SequenceKind::Add;
  int number = 0;
  StoredSet after;  // Add, Update, Marker: the set as it is afterwards
};

// A sequence that fits the model: an add of a free number (at most 100
// sets), or an update, delete or marker write of a stored set.
Sequence RandomSequence(std::mt19937& random, const SetModel& model);
SetModel Applied(SetModel model, const Sequence& sequence);
// Runs the sequence on fb (network and save mode); retries lock conflicts.
// 0 when every call succeeded, else the number of the call that failed.
int RunSequence(Fileblock* fb, const Sequence& sequence);
// Creates base name with the model's sets (added as the editor adds them).
void BuildSets(const std::string& baseName, const SetModel& model);
SetModel InitialSets(int count);
// What a caller sees, in VisibleContents' form, and what the model says.
std::string SeenSets(Fileblock* fb);
std::string ExpectedSets(const SetModel& model);
const char* KindName(SequenceKind kind);

}  // namespace kaliven::test
