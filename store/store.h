// The keyed record store: public interface.
//
// A fileblock is a data file of fixed-length records (".DAT"), an index file
// of up to ten B-tree keys over them (".IX") and, for sharing between
// stations and for the save-mode undo journal, a dialog file (".DIA").
// Callers see the outcome of every call in the global pair StoreOk and
// StoreError (0 on success); StoreMessage turns a number into its text.
//
// The on-disk formats are stated at the top of the files that own them:
// data_file.cpp (data file), index_file.cpp (index file), dialog_file.cpp
// (dialog file and journal).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kaliven {

// Result of the last store operation.
extern bool StoreOk;
extern uint16_t StoreError;
// Station number of this process for networked fileblocks (1..250); set by
// the program before it opens a networked fileblock.
extern uint16_t NodeId;

struct Fileblock;  // an open fileblock; opaque to callers

struct KeyDescriptor {
  uint8_t length = 0;           // 1..30
  uint8_t allowDuplicates = 0;  // 0 unique, non-zero duplicates allowed
};

constexpr int kMaxKeyLength = 30;
constexpr int kMaxKeys = 10;

// Store start and end. networkType: 0 none, 2 DOS region locks.
// memoryToKeepFree >= 0x40000000 asks for exactly 8 page buffers.
int32_t StoreInit(uint8_t networkType, int32_t memoryToKeepFree, uint16_t reserved);
void StoreExit();
uint8_t StoreErrorClass();                 // 0..4 for StoreError
std::string StoreMessage(uint16_t error);  // "" for numbers without a text

// Fileblocks.
void CreateFileblock(std::string_view baseName, int32_t recordLength, uint16_t keyCount, const KeyDescriptor* keys);
void OpenFileblock(Fileblock*& fileblock, std::string_view baseName, bool readOnly, bool allReadOnly, bool saveMode,
                   bool network);
void CloseFileblock(Fileblock*& fileblock);
void FlushFileblock(Fileblock* fileblock);

// The record length and keys an open fileblock was found with, as its
// files say. Every record call moves that many bytes: a program checks them
// against its own record before it reads one into its buffer. False (10445)
// for a pointer that is no open fileblock.
struct FileblockLayout {
  int32_t recordLength = 0;
  uint16_t keyCount = 0;
  KeyDescriptor keys[kMaxKeys] = {};
};
bool FileblockLayoutOf(Fileblock* fileblock, FileblockLayout& layout);

// Records by number (1..). The first 4 bytes of every record belong to the
// store: 0 in a record in use, the free-list link in a deleted one.
void AddRecord(Fileblock* fileblock, int32_t& recordNumber, const void* source);
void GetRecord(Fileblock* fileblock, int32_t recordNumber, void* destination);
void ReadRecord(Fileblock* fileblock, int32_t recordNumber, void* destination, bool noReadLock);
void PutRecord(Fileblock* fileblock, int32_t recordNumber, const void* source, bool noLockCheck);
void DeleteRecord(Fileblock* fileblock, int32_t recordNumber);
int32_t UsedRecords(Fileblock* fileblock);
// Highest record number handed out (slots in use or free); with a temporary
// read lock like UsedRecords. Lets a caller walk every slot.
int32_t RecordSlots(Fileblock* fileblock);

// Keys (1..key count). Key strings are byte strings, cut to 30 characters.
void FindKey(Fileblock* fileblock, uint16_t keyNumber, int32_t& recordNumber, std::string_view key);
void NextKey(Fileblock* fileblock, uint16_t keyNumber, int32_t& recordNumber, std::string& key);
void AddKey(Fileblock* fileblock, uint16_t keyNumber, int32_t recordNumber, std::string_view key);
void DeleteKey(Fileblock* fileblock, uint16_t keyNumber, int32_t recordNumber, std::string_view key);

// Sharing between stations (networked fileblocks only; no-ops otherwise).
void LockFileblock(Fileblock* fileblock);
void UnlockFileblock(Fileblock* fileblock);
void ReadLockFileblock(Fileblock* fileblock);

// Reorganization: rebuilds a fileblock from its data file.
using BuildKeyFunction = void (*)(std::string& key, const void* record, uint16_t keyNumber);
using ReorganizeProgressFunction = void (*)(uint16_t keyNumber, int32_t count, int32_t keptOrAdded, const void* record,
                                            uint16_t recordLength);
extern ReorganizeProgressFunction ReorganizeProgress;  // nullptr after StoreInit
void ReorganizeFileblock(std::string_view baseName, int32_t recordLength, uint16_t keyCount, const KeyDescriptor* keys,
                         BuildKeyFunction buildKey);

}  // namespace kaliven
