/*
 * Draws random add, update, delete and marker sequences that fit an in-memory model, runs them
 * through the store's calls, and renders both the store and the model as text. RandomSequence
 * reads the model, RunSequence carries the change out on an open fileblock, and Applied makes the
 * same change to the model, so that SeenSets and ExpectedSets can be compared. Results of store
 * calls travel in the global StoreOk, which the next store call overwrites, so RunSequence tests
 * it after each one.
 */
#include "store/sequences_testing.h"

#include <cstdio>
#include <vector>

#include "store/network_testing.h"
#include "store/store_testing.h"

namespace kaliven::test {

namespace {

std::string Key1(int number) { return std::to_string(number); }

// Set 5 at version 2 with destination DEST07 and marker 1 becomes S5.2.DEST07.1. RunSequence cuts
// the destination back out by counting dots, so a destination must hold none, and a change of
// format must be made there too.
std::string RecordText(int number, const StoredSet& set) {
  char text[48];
  std::snprintf(text, sizeof text, "S%d.%d.%s.%d", number, set.version, set.dest.c_str(), set.marker);
  return text;
}

// Gives only DEST00 to DEST11, so key 2 soon holds duplicates; the six characters fit its length
// of 9.
std::string RandomDest(std::mt19937& random) {
  char text[16];
  std::snprintf(text, sizeof text, "DEST%02u", static_cast<unsigned>(random() % 12));
  return text;
}

// Repeats only while the error class is 2, at most 200 times; a missing key (10200, class 1) ends
// the loop at once. The last attempt's result stays in StoreOk and StoreError.
bool Retried(const std::function<void()>& call) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    call();
    if (StoreOk || StoreErrorClass() != 2) break;
  }
  return StoreOk;
}

}  // namespace

const char* KindName(SequenceKind kind) {
  switch (kind) {
    case SequenceKind::Add: return "add";
    case SequenceKind::Update: return "update";
    case SequenceKind::Delete: return "delete";
    case SequenceKind::Marker: return "marker";
  }
  return "";
}

Sequence RandomSequence(std::mt19937& random, const SetModel& model) {
  Sequence sequence;
  const uint32_t what = random() % 10;
  // An empty model leaves nothing to change, so it gets an add whatever was drawn. At 100 sets a
  // draw of 0 to 3 falls through to the update branch instead.
  if (model.empty() || (what < 4 && model.size() < 100)) {
    int number = 1;
    while (model.count(number) != 0) ++number;
    // Mostly the lowest free number (as the editor hands them out), now and
    // then another free one.
    if (random() % 3 == 0) {
      // If all ten draws hit taken numbers, the lowest free one stands. The limit of 100 keeps
      // Key1 within its 3 characters.
      for (int tries = 0; tries < 10; ++tries) {
        const int other = 1 + static_cast<int>(random() % 100);
        if (model.count(other) == 0) {
          number = other;
          break;
        }
      }
    }
    sequence.kind = SequenceKind::Add;
    sequence.number = number;
    sequence.after.dest = RandomDest(random);
    return sequence;
  }
  auto it = model.begin();
  // The offset is at most size - 1, so it stops on a stored set.
  std::advance(it, static_cast<long>(random() % model.size()));
  sequence.number = it->first;
  sequence.after = it->second;
  if (what < 7) {
    sequence.kind = SequenceKind::Update;
    ++sequence.after.version;
    if (random() % 2 == 0) sequence.after.dest = RandomDest(random);
  } else if (what < 9) {
    sequence.kind = SequenceKind::Delete;
  } else {
    sequence.kind = SequenceKind::Marker;
    ++sequence.after.marker;
  }
  return sequence;
}

// The model is taken by value, so the caller's own copy still shows the state before the sequence.
SetModel Applied(SetModel model, const Sequence& sequence) {
  if (sequence.kind == SequenceKind::Delete) {
    model.erase(sequence.number);
  } else {
    model[sequence.number] = sequence.after;
  }
  return model;
}

int RunSequence(Fileblock* fb, const Sequence& sequence) {
  const std::vector<uint8_t> record = MakeRecord(kSetLength, RecordText(sequence.number, sequence.after));
  int32_t n = 0;
  std::vector<uint8_t> stored(kSetLength);
  std::string oldKey2;
  if (sequence.kind == SequenceKind::Update || sequence.kind == SequenceKind::Delete) {
    if (!Retried([&] { FindKey(fb, 1, n, Key1(sequence.number)); })) return 1;
    if (!Retried([&] { GetRecord(fb, n, stored.data()); })) return 2;
    // The stored record names its destination: S<n>.<version>.<dest>.<marker>.
    const std::string text(reinterpret_cast<const char*>(stored.data()) + 4);
    const size_t first = text.find('.');
    const size_t second = text.find('.', first + 1);
    // DeleteKey needs the destination as stored, which an update may have replaced in
    // sequence.after. In S5.2.DEST07.1 the dots at 2, 4 and 11 give substr(5, 6), DEST07.
    oldKey2 = text.substr(second + 1, text.find('.', second + 1) - second - 1);
  }
  LockRetrying(fb);
  if (!StoreOk) return 3;
  switch (sequence.kind) {
    case SequenceKind::Add:
      AddRecord(fb, n, record.data());
      if (!StoreOk) return 4;
      AddKey(fb, 1, n, Key1(sequence.number));
      if (!StoreOk) return 5;
      AddKey(fb, 2, n, sequence.after.dest);
      if (!StoreOk) return 6;
      break;
    case SequenceKind::Update:
      // Key 1 is unique, so its old entry must go before the same number can be added again. The
      // record keeps its number n throughout.
      DeleteKey(fb, 1, n, Key1(sequence.number));
      if (!StoreOk) return 7;
      DeleteKey(fb, 2, n, oldKey2);
      if (!StoreOk) return 8;
      PutRecord(fb, n, record.data(), true);
      if (!StoreOk) return 9;
      AddKey(fb, 1, n, Key1(sequence.number));
      if (!StoreOk) return 10;
      AddKey(fb, 2, n, sequence.after.dest);
      if (!StoreOk) return 11;
      break;
    case SequenceKind::Delete:
      DeleteKey(fb, 1, n, Key1(sequence.number));
      if (!StoreOk) return 12;
      DeleteKey(fb, 2, n, oldKey2);
      if (!StoreOk) return 13;
      DeleteRecord(fb, n);
      if (!StoreOk) return 14;
      break;
    case SequenceKind::Marker:
      FindKey(fb, 1, n, Key1(sequence.number));
      if (!StoreOk) return 15;
      GetRecord(fb, n, stored.data());
      if (!StoreOk) return 16;
      // A marker write changes neither the set number nor the destination, so both keys stay as
      // they are.
      PutRecord(fb, n, record.data(), true);
      if (!StoreOk) return 17;
      break;
  }
  UnlockRetrying(fb);
  return StoreOk ? 0 : 18;
}

SetModel InitialSets(int count) {
  SetModel model;
  for (int number = 1; number <= count; ++number) {
    char dest[16];
    // Set 12 gets DEST00 and set 13 shares DEST01 with set 1, so duplicates exist from 13 sets on.
    std::snprintf(dest, sizeof dest, "DEST%02d", number % 12);
    model[number] = StoredSet{0, dest, 0};
  }
  return model;
}

void BuildSets(const std::string& baseName, const SetModel& model) {
  CreateFileblock(baseName, kSetLength, 2, kSetKeys);
  NodeId = 1;
  Fileblock* fb = nullptr;
  OpenFileblock(fb, baseName, false, false, true, true);
  for (const auto& [number, set] : model) {
    Sequence add{SequenceKind::Add, number, set};
    RunSequence(fb, add);
  }
  CloseFileblock(fb);
}

std::string SeenSets(Fileblock* fb) { return VisibleContents(fb, kSetLength, 2); }

std::string ExpectedSets(const SetModel& model) {
  // List 0 takes the bare records, lists 1 and 2 one entry per key, such as 5=S5.2.DEST07.1 and
  // DEST07=S5.2.DEST07.1.
  std::vector<std::vector<std::string>> lists(3);
  for (const auto& [number, set] : model) {
    const std::string text = RecordText(number, set);
    lists[0].push_back(text);
    lists[1].push_back(Key1(number) + "=" + text);
    lists[2].push_back(set.dest + "=" + text);
  }
  return ContentsText(lists);
}

}  // namespace kaliven::test
