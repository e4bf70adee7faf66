// The keyed record store side by side with SQLite and LMDB, on the same
// data in the same run.
//
// Records of 1525 bytes with a unique 3-byte key (key 1) and a 9-byte key
// shared by about ten records (key 2), at 10^3, 10^4 and 10^5 records.
// Operations, each in every engine:
//   Lookup         key 1 to the record, then the record itself
//   Scan           every entry of key 2 in key order (per entry)
//   Insert         the record and both keys, each insert on its own
//   InsertBatched  the same, many inserts in one transaction (one lock)
//   Delete         both keys and the record
// Engines (the name is the second part of each benchmark's name), each
// paired with the SQLite and LMDB settings of the same durability:
//   store_8buf        StoreInit(0, 0x40000000, 0): exactly 8 page buffers,
//                     single-user, nothing flushed
//   store_many        StoreInit(0, 0, 0): as many buffers as the store takes
//                       both against sqlite_off_excl and lmdb_nosync
//   store_save_8buf   8 buffers, single-user save mode: every call a
//                     sequence of its own, on the disk when it returns
//   store_save_many   many buffers, save mode
//                       both against sqlite_full_excl and lmdb_sync
//   store_net_8buf    StoreInit(2, 0x40000000, 0), NodeId 1, network open:
//                     read locks around reads (one around a whole Scan),
//                     the exclusive lock around every change, nothing
//                     flushed; against sqlite_off and lmdb_nosync
//   store_netsave_8buf  network and save mode, what the engine and the
//                     editor run with: each change one locked sequence, on
//                     the disk when UnlockFileblock returns; against
//                     sqlite_full, sqlite_wal_full and lmdb_sync
//   sqlite_off_excl   rollback journal, synchronous OFF, exclusive locking
//   sqlite_full_excl  rollback journal, synchronous FULL, exclusive locking
//   sqlite_off        rollback journal, synchronous OFF
//   sqlite_full       rollback journal, synchronous FULL
//   sqlite_wal_full   WAL journal, synchronous FULL
//   lmdb_nosync       MDB_NOSYNC (written through, not flushed)
//   lmdb_sync         durable commits
// Every SQLite change is one transaction (one statement), every LMDB change
// one write transaction. At the end a summary prints store time / other
// time for each pair, with flushes and file system calls per operation
// (counted for all engines alike, system_call_counts.h), and marks the
// goals.
//
// Extra flag: --kaliven_sizes=1000,10000 limits the record counts.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#if KALIVEN_HAVE_LMDB
#include <lmdb.h>
#endif

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/counting_files.h"
#include "bench/system_call_counts.h"
#include "store/store.h"

namespace kaliven::bench {
namespace {

// ---------------------------------------------------------------------------
// The engine interface the benchmarks drive.
// ---------------------------------------------------------------------------

// File-level calls made by an engine during timed work, where it can count
// them itself (the store through the counting file system).
struct FileCallCounts {
  uint64_t calls = 0;
  uint64_t syncs = 0;
  uint64_t locks = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;
  // Opens the database that Build made in folder.
  virtual bool Open(const std::string& folder) = 0;
  virtual void Close() = 0;
  // Record i of the data set; handle receives what Delete needs.
  virtual bool Insert(int64_t i, int64_t& handle) = 0;
  virtual bool BeginBatch() { return true; }
  virtual bool EndBatch() { return true; }
  virtual bool SupportsBatch() const { return true; }
  // Finds record i by key 1 and reads it.
  virtual bool Lookup(int64_t i) = 0;
  // Walks key 2 from its first entry to its last; returns the entries seen.
  virtual std::optional<int64_t> ScanKey2() = 0;
  virtual bool Delete(int64_t i, int64_t handle) = 0;
  virtual std::string Error() const = 0;
  virtual bool CountsFileCalls() const { return false; }
  virtual FileCallCounts FileCalls() const { return {}; }
};

// Makes a database of records 0..count-1, inserted in a fixed shuffled
// order of key 1, in folder.
using BuildFunction = std::function<bool(const std::string& folder, int64_t count, std::string& error)>;

struct EngineConfig {
  std::string name;
  std::string family;   // databases are built once per family and size
  bool durable = false; // every change reaches the disk before the call returns
  BuildFunction build;
  std::function<std::unique_ptr<Engine>()> make;
};

uint8_t* RecordBuffer() {
  static uint8_t buffer[kRecordLength];
  return buffer;
}

bool RecordIs(const uint8_t* record, int64_t i) {
  std::string key1 = Key1Of(i);
  return std::memcmp(record + 4, key1.data(), key1.size()) == 0;
}

// ---------------------------------------------------------------------------
// SQLite through its C API with prepared statements.
// ---------------------------------------------------------------------------

constexpr const char* kSqliteSchema =
    "CREATE TABLE t(id INTEGER PRIMARY KEY, k1 TEXT UNIQUE, k2 BLOB, body BLOB);"
    "CREATE INDEX t_k2 ON t(k2);";

class SqliteEngine : public Engine {
 public:
  struct Settings {
    bool wal = false;        // WAL journal, else the rollback journal
    bool synchronous = true; // FULL, else OFF
    bool exclusive = false;  // locking_mode EXCLUSIVE: one process only
  };
  explicit SqliteEngine(Settings settings) : settings_(settings) {}
  ~SqliteEngine() override { Close(); }

  static bool Build(const std::string& folder, int64_t count, std::string& error) {
    sqlite3* db = nullptr;
    std::string path = folder + "/bench.sqlite";
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
      error = sqlite3_errmsg(db);
      sqlite3_close(db);
      return false;
    }
    bool ok = Exec(db, "PRAGMA synchronous=OFF;", error) && Exec(db, kSqliteSchema, error) &&
              Exec(db, "BEGIN;", error);
    sqlite3_stmt* insert = nullptr;
    if (ok) ok = sqlite3_prepare_v2(db, "INSERT INTO t(k1,k2,body) VALUES(?,?,?)", -1, &insert, nullptr) == SQLITE_OK;
    uint8_t record[kRecordLength];
    for (int64_t i : ShuffledOrder(count, 1)) {
      if (!ok) break;
      FillRecord(i, record);
      ok = InsertRow(insert, i, record);
    }
    sqlite3_finalize(insert);
    if (ok) ok = Exec(db, "COMMIT;", error);
    if (!ok && error.empty()) error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return ok;
  }

  bool Open(const std::string& folder) override {
    std::string path = folder + "/bench.sqlite";
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) return Fail();
    std::string error;
    std::string pragmas = settings_.wal ? "PRAGMA journal_mode=WAL;" : "PRAGMA journal_mode=DELETE;";
    pragmas += settings_.synchronous ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=OFF;";
    if (settings_.exclusive) pragmas += "PRAGMA locking_mode=EXCLUSIVE;";
    if (!Exec(db_, pragmas.c_str(), error)) return Fail(error);
    return Prepare(insert_, "INSERT INTO t(k1,k2,body) VALUES(?,?,?)") &&
           Prepare(lookup_, "SELECT body FROM t WHERE k1=?") &&
           Prepare(scan_, "SELECT k2, id FROM t ORDER BY k2") && Prepare(delete_, "DELETE FROM t WHERE id=?") &&
           Prepare(begin_, "BEGIN") && Prepare(commit_, "COMMIT");
  }

  void Close() override {
    for (sqlite3_stmt** statement : {&insert_, &lookup_, &scan_, &delete_, &begin_, &commit_}) {
      sqlite3_finalize(*statement);
      *statement = nullptr;
    }
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
  }

  bool Insert(int64_t i, int64_t& handle) override {
    FillRecord(i, RecordBuffer());
    if (!InsertRow(insert_, i, RecordBuffer())) return Fail();
    handle = sqlite3_last_insert_rowid(db_);
    return true;
  }
  bool BeginBatch() override { return StepOnce(begin_); }
  bool EndBatch() override { return StepOnce(commit_); }

  bool Lookup(int64_t i) override {
    std::string key1 = Key1Of(i);
    sqlite3_bind_text(lookup_, 1, key1.data(), static_cast<int>(key1.size()), SQLITE_STATIC);
    bool found = sqlite3_step(lookup_) == SQLITE_ROW;
    if (found) {
      const void* body = sqlite3_column_blob(lookup_, 0);
      int size = sqlite3_column_bytes(lookup_, 0);
      found = body != nullptr && size == kRecordLength;
      if (found) std::memcpy(RecordBuffer(), body, kRecordLength);
    }
    sqlite3_reset(lookup_);
    if (!found) return Fail("record not found");
    return RecordIs(RecordBuffer(), i) || Fail("wrong record");
  }

  std::optional<int64_t> ScanKey2() override {
    int64_t entries = 0;
    int result;
    while ((result = sqlite3_step(scan_)) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_blob(scan_, 0));
      benchmark::DoNotOptimize(sqlite3_column_int64(scan_, 1));
      ++entries;
    }
    sqlite3_reset(scan_);
    if (result != SQLITE_DONE) {
      Fail();
      return std::nullopt;
    }
    return entries;
  }

  bool Delete(int64_t, int64_t handle) override {
    sqlite3_bind_int64(delete_, 1, handle);
    return StepOnce(delete_);
  }

  std::string Error() const override { return error_; }

 private:
  static bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message != nullptr ? message : "sqlite3_exec failed";
    sqlite3_free(message);
    return false;
  }
  static bool InsertRow(sqlite3_stmt* insert, int64_t i, const uint8_t* record) {
    std::string key1 = Key1Of(i);
    std::string key2 = Key2Of(i);
    sqlite3_bind_text(insert, 1, key1.data(), static_cast<int>(key1.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 2, key2.data(), static_cast<int>(key2.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 3, record, kRecordLength, SQLITE_STATIC);
    bool ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
    return ok;
  }
  bool Prepare(sqlite3_stmt*& statement, const char* sql) {
    return sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK || Fail();
  }
  bool StepOnce(sqlite3_stmt* statement) {
    bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return ok || Fail();
  }
  bool Fail(const std::string& why = "") {
    error_ = !why.empty() ? why : (db_ != nullptr ? sqlite3_errmsg(db_) : "sqlite3_open failed");
    return false;
  }

  Settings settings_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* lookup_ = nullptr;
  sqlite3_stmt* scan_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  std::string error_;
};

// ---------------------------------------------------------------------------
// LMDB: the records in a main database keyed by record number, key 1 in a
// second, key 2 in a third with MDB_DUPSORT (its values the record numbers,
// big-endian so that they sort as numbers).
// ---------------------------------------------------------------------------

#if KALIVEN_HAVE_LMDB
class LmdbEngine : public Engine {
 public:
  explicit LmdbEngine(bool sync) : sync_(sync) {}
  ~LmdbEngine() override { Close(); }

  static bool Build(const std::string& folder, int64_t count, std::string& error) {
    LmdbEngine engine(false);
    if (!engine.Open(folder)) {
      error = engine.Error();
      return false;
    }
    MDB_txn* txn = nullptr;
    bool ok = engine.Check(mdb_txn_begin(engine.env_, nullptr, 0, &txn));
    uint8_t record[kRecordLength];
    uint32_t number = 0;  // record numbers in insertion order, as the store hands them out
    for (int64_t i : ShuffledOrder(count, 1)) {
      if (!ok) break;
      FillRecord(i, record);
      ok = engine.Put(txn, ++number, i, record);
    }
    if (ok) {
      ok = engine.Check(mdb_txn_commit(txn));
    } else if (txn != nullptr) {
      mdb_txn_abort(txn);
    }
    if (ok) ok = engine.Check(mdb_env_sync(engine.env_, 1));
    error = engine.Error();
    return ok;
  }

  bool Open(const std::string& folder) override {
    if (!Check(mdb_env_create(&env_)) || !Check(mdb_env_set_mapsize(env_, size_t{1} << 30)) ||
        !Check(mdb_env_set_maxdbs(env_, 4)))
      return false;
    unsigned flags = MDB_NOTLS | (sync_ ? 0u : static_cast<unsigned>(MDB_NOSYNC));
    if (!Check(mdb_env_open(env_, folder.c_str(), flags, 0644))) return false;
    MDB_txn* txn = nullptr;
    if (!Check(mdb_txn_begin(env_, nullptr, 0, &txn))) return false;
    bool ok = Check(mdb_dbi_open(txn, "records", MDB_CREATE | MDB_INTEGERKEY, &records_)) &&
              Check(mdb_dbi_open(txn, "key1", MDB_CREATE, &key1_)) &&
              Check(mdb_dbi_open(txn, "key2", MDB_CREATE | MDB_DUPSORT, &key2_));
    if (!ok) {
      mdb_txn_abort(txn);
      return false;
    }
    if (!Check(mdb_txn_commit(txn))) return false;
    // The next record number: one past the highest in use.
    if (!Check(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &reader_))) return false;
    MDB_cursor* cursor = nullptr;
    if (!Check(mdb_cursor_open(reader_, records_, &cursor))) return false;
    MDB_val key{}, data{};
    if (mdb_cursor_get(cursor, &key, &data, MDB_LAST) == MDB_SUCCESS) {
      uint32_t last = 0;
      std::memcpy(&last, key.mv_data, sizeof last);
      nextRecord_ = last + 1;
    }
    mdb_cursor_close(cursor);
    mdb_txn_reset(reader_);
    return true;
  }

  void Close() override {
    if (reader_ != nullptr) mdb_txn_abort(reader_);
    reader_ = nullptr;
    if (env_ != nullptr) mdb_env_close(env_);
    env_ = nullptr;
  }

  bool Insert(int64_t i, int64_t& handle) override {
    FillRecord(i, RecordBuffer());
    uint32_t number = nextRecord_++;
    handle = number;
    if (batch_ != nullptr) return Put(batch_, number, i, RecordBuffer());
    MDB_txn* txn = nullptr;
    if (!Check(mdb_txn_begin(env_, nullptr, 0, &txn))) return false;
    if (!Put(txn, number, i, RecordBuffer())) {
      mdb_txn_abort(txn);
      return false;
    }
    return Check(mdb_txn_commit(txn));
  }
  bool BeginBatch() override { return Check(mdb_txn_begin(env_, nullptr, 0, &batch_)); }
  bool EndBatch() override {
    MDB_txn* txn = batch_;
    batch_ = nullptr;
    return Check(mdb_txn_commit(txn));
  }

  bool Lookup(int64_t i) override {
    if (!Check(mdb_txn_renew(reader_))) return false;
    std::string key1 = Key1Of(i);
    MDB_val key{key1.size(), key1.data()};
    MDB_val data{};
    bool ok = Check(mdb_get(reader_, key1_, &key, &data)) && data.mv_size == sizeof(uint32_t);
    if (ok) {
      MDB_val number{data.mv_size, data.mv_data};
      ok = Check(mdb_get(reader_, records_, &number, &data)) && data.mv_size == kRecordLength;
      if (ok) std::memcpy(RecordBuffer(), data.mv_data, kRecordLength);
    }
    mdb_txn_reset(reader_);
    if (!ok) return false;
    return RecordIs(RecordBuffer(), i) || Fail("wrong record");
  }

  std::optional<int64_t> ScanKey2() override {
    if (!Check(mdb_txn_renew(reader_))) return std::nullopt;
    MDB_cursor* cursor = nullptr;
    if (!Check(mdb_cursor_open(reader_, key2_, &cursor))) {
      mdb_txn_reset(reader_);
      return std::nullopt;
    }
    int64_t entries = 0;
    MDB_val key{}, data{};
    for (int result = mdb_cursor_get(cursor, &key, &data, MDB_FIRST); result == MDB_SUCCESS;
         result = mdb_cursor_get(cursor, &key, &data, MDB_NEXT)) {
      benchmark::DoNotOptimize(key.mv_data);
      benchmark::DoNotOptimize(data.mv_data);
      ++entries;
    }
    mdb_cursor_close(cursor);
    mdb_txn_reset(reader_);
    return entries;
  }

  bool Delete(int64_t i, int64_t handle) override {
    MDB_txn* txn = nullptr;
    if (!Check(mdb_txn_begin(env_, nullptr, 0, &txn))) return false;
    uint32_t number = static_cast<uint32_t>(handle);
    uint32_t numberBigEndian = __builtin_bswap32(number);
    std::string key1 = Key1Of(i);
    std::string key2 = Key2Of(i);
    MDB_val recordKey{sizeof number, &number};
    MDB_val key1Key{key1.size(), key1.data()};
    MDB_val key2Key{key2.size(), key2.data()};
    MDB_val key2Value{sizeof numberBigEndian, &numberBigEndian};
    bool ok = Check(mdb_del(txn, records_, &recordKey, nullptr)) && Check(mdb_del(txn, key1_, &key1Key, nullptr)) &&
              Check(mdb_del(txn, key2_, &key2Key, &key2Value));
    if (!ok) {
      mdb_txn_abort(txn);
      return false;
    }
    return Check(mdb_txn_commit(txn));
  }

  std::string Error() const override { return error_; }

 private:
  bool Put(MDB_txn* txn, uint32_t number, int64_t i, uint8_t* record) {
    uint32_t numberBigEndian = __builtin_bswap32(number);
    std::string key1 = Key1Of(i);
    std::string key2 = Key2Of(i);
    MDB_val recordKey{sizeof number, &number};
    MDB_val recordValue{kRecordLength, record};
    MDB_val key1Key{key1.size(), key1.data()};
    MDB_val key1Value{sizeof number, &number};
    MDB_val key2Key{key2.size(), key2.data()};
    MDB_val key2Value{sizeof numberBigEndian, &numberBigEndian};
    return Check(mdb_put(txn, records_, &recordKey, &recordValue, MDB_APPEND)) &&
           Check(mdb_put(txn, key1_, &key1Key, &key1Value, MDB_NOOVERWRITE)) &&
           Check(mdb_put(txn, key2_, &key2Key, &key2Value, 0));
  }
  bool Check(int result) {
    if (result == MDB_SUCCESS) return true;
    return Fail(mdb_strerror(result));
  }
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  bool sync_;
  MDB_env* env_ = nullptr;
  MDB_txn* reader_ = nullptr;
  MDB_txn* batch_ = nullptr;
  MDB_dbi records_ = 0;
  MDB_dbi key1_ = 0;
  MDB_dbi key2_ = 0;
  uint32_t nextRecord_ = 1;
  std::string error_;
};
#endif

// ---------------------------------------------------------------------------
// The keyed record store.
// ---------------------------------------------------------------------------

CountingFiles& Counting() {
  static CountingFiles files;
  return files;
}

std::string StoreFailure(const char* call) {
  return std::string(call) + " failed: " + std::to_string(StoreError) + " " + StoreMessage(StoreError);
}

struct StoreSettings {
  uint8_t networkType = 0;
  int32_t memoryToKeepFree = 0;
  bool saveMode = false;
};

class StoreEngine : public Engine {
 public:
  explicit StoreEngine(StoreSettings settings) : settings_(settings) {}
  ~StoreEngine() override { Close(); }

  static bool Build(const std::string& folder, int64_t count, std::string& error) {
    KeyDescriptor keys[2] = {{kKey1Length, 0}, {kKey2Length, 1}};
    std::string base = DosPathOf(folder) + "\\BENCH";
    if (StoreInit(0, 0, 0) == 0) {
      error = StoreFailure("StoreInit");
      return false;
    }
    CreateFileblock(base, kRecordLength, 2, keys);
    if (!StoreOk) {
      error = StoreFailure("CreateFileblock");
      StoreExit();
      return false;
    }
    StoreEngine builder({0, 0, false});
    builder.initialised_ = true;
    bool ok = builder.OpenFileblockOnly(base);
    int64_t handle = 0;
    for (int64_t i : ShuffledOrder(count, 1)) {
      if (!ok) break;
      ok = builder.Insert(i, handle);
    }
    if (!ok) error = builder.Error();
    builder.Close();
    return ok;
  }

  bool Open(const std::string& folder) override {
    if (StoreInit(settings_.networkType, settings_.memoryToKeepFree, 0) == 0) return Fail("StoreInit");
    initialised_ = true;
    if (settings_.networkType != 0) NodeId = 1;
    return OpenFileblockOnly(DosPathOf(folder) + "\\BENCH");
  }

  void Close() override {
    if (fileblock_ != nullptr) CloseFileblock(fileblock_);
    fileblock_ = nullptr;
    if (initialised_) StoreExit();
    initialised_ = false;
  }

  bool Insert(int64_t i, int64_t& handle) override {
    FillRecord(i, RecordBuffer());
    if (!batchLocked_ && !Lock()) return false;
    int32_t record = 0;
    AddRecord(fileblock_, record, RecordBuffer());
    bool ok = StoreOk || Fail("AddRecord");
    if (ok) {
      AddKey(fileblock_, 1, record, Key1Of(i));
      ok = StoreOk || Fail("AddKey 1");
    }
    if (ok) {
      AddKey(fileblock_, 2, record, Key2Of(i));
      ok = StoreOk || Fail("AddKey 2");
    }
    handle = record;
    if (!batchLocked_) ok = Unlock() && ok;
    return ok;
  }
  bool SupportsBatch() const override { return settings_.networkType != 0; }
  bool BeginBatch() override {
    batchLocked_ = Lock();
    return batchLocked_;
  }
  bool EndBatch() override {
    batchLocked_ = false;
    return Unlock();
  }

  bool Lookup(int64_t i) override {
    int32_t record = 0;
    FindKey(fileblock_, 1, record, Key1Of(i));
    if (!StoreOk) return Fail("FindKey");
    GetRecord(fileblock_, record, RecordBuffer());
    if (!StoreOk) return Fail("GetRecord");
    return RecordIs(RecordBuffer(), i) || Fail("wrong record");
  }

  // Networked, the walk holds one read lock: without it every NextKey
  // would take and release a temporary read lock of its own.
  std::optional<int64_t> ScanKey2() override {
    int64_t entries = 0;
    int32_t record = 0;
    std::string key;
    bool network = settings_.networkType != 0;
    if (network) {
      ReadLockFileblock(fileblock_);
      if (!StoreOk) {
        Fail("ReadLockFileblock");
        return std::nullopt;
      }
    }
    for (;;) {
      NextKey(fileblock_, 2, record, key);
      if (!StoreOk) break;
      benchmark::DoNotOptimize(key.data());
      ++entries;
    }
    // 10250: past the last entry; the next NextKey starts at the first.
    bool ended = StoreError == 10250;
    if (!ended) Fail("NextKey");
    if (network && !Unlock()) return std::nullopt;
    if (!ended) return std::nullopt;
    return entries;
  }

  bool Delete(int64_t i, int64_t handle) override {
    if (!batchLocked_ && !Lock()) return false;
    int32_t record = static_cast<int32_t>(handle);
    DeleteKey(fileblock_, 1, record, Key1Of(i));
    bool ok = StoreOk || Fail("DeleteKey 1");
    if (ok) {
      DeleteKey(fileblock_, 2, record, Key2Of(i));
      ok = StoreOk || Fail("DeleteKey 2");
    }
    if (ok) {
      DeleteRecord(fileblock_, record);
      ok = StoreOk || Fail("DeleteRecord");
    }
    if (!batchLocked_) ok = Unlock() && ok;
    return ok;
  }

  std::string Error() const override { return error_; }
  bool CountsFileCalls() const override { return true; }
  FileCallCounts FileCalls() const override {
    const CountingFiles& files = Counting();
    return {files.Total(), files.commits, files.locks + files.unlocks};
  }

 private:
  bool OpenFileblockOnly(const std::string& base) {
    bool network = settings_.networkType != 0;
    OpenFileblock(fileblock_, base, false, false, settings_.saveMode, network);
    if (!StoreOk) {
      fileblock_ = nullptr;
      return Fail("OpenFileblock");
    }
    return true;
  }
  bool Lock() {
    LockFileblock(fileblock_);
    return StoreOk || Fail("LockFileblock");
  }
  bool Unlock() {
    UnlockFileblock(fileblock_);
    return StoreOk || Fail("UnlockFileblock");
  }
  bool Fail(const char* call) {
    if (error_.empty()) error_ = StoreOk ? call : StoreFailure(call);
    return false;
  }

  StoreSettings settings_;
  bool initialised_ = false;
  bool batchLocked_ = false;
  Fileblock* fileblock_ = nullptr;
  std::string error_;
};

// ---------------------------------------------------------------------------
// The engines of a run, and the databases built for them.
// ---------------------------------------------------------------------------

std::vector<EngineConfig> Configs() {
  std::vector<EngineConfig> configs;
  auto store = [&](std::string name, StoreSettings settings, bool durable) {
    configs.push_back({std::move(name), "store", durable, StoreEngine::Build,
                       [settings] { return std::make_unique<StoreEngine>(settings); }});
  };
  store("store_8buf", {0, 0x40000000, false}, false);
  store("store_many", {0, 0, false}, false);
  store("store_save_8buf", {0, 0x40000000, true}, true);
  store("store_save_many", {0, 0, true}, true);
  store("store_net_8buf", {2, 0x40000000, false}, false);
  store("store_netsave_8buf", {2, 0x40000000, true}, true);
  auto sqlite = [&](std::string name, SqliteEngine::Settings settings) {
    configs.push_back({std::move(name), "sqlite", settings.synchronous, SqliteEngine::Build,
                       [settings] { return std::make_unique<SqliteEngine>(settings); }});
  };
  sqlite("sqlite_off_excl", {false, false, true});
  sqlite("sqlite_full_excl", {false, true, true});
  sqlite("sqlite_off", {false, false, false});
  sqlite("sqlite_full", {false, true, false});
  sqlite("sqlite_wal_full", {true, true, false});
#if KALIVEN_HAVE_LMDB
  configs.push_back({"lmdb_nosync", "lmdb", false, LmdbEngine::Build,
                     [] { return std::make_unique<LmdbEngine>(false); }});
  configs.push_back({"lmdb_sync", "lmdb", true, LmdbEngine::Build,
                     [] { return std::make_unique<LmdbEngine>(true); }});
#endif
  return configs;
}

// One built database per family and size, copied for each engine that
// uses it, so that every engine starts from the same files.
class Databases {
 public:
  // The engine of config at count records, open; nullptr with error set.
  Engine* Acquire(const EngineConfig& config, int64_t count, std::string& error) {
    if (current_ != nullptr && currentName_ == config.name && currentCount_ == count) return current_.get();
    Release();
    auto key = std::make_pair(config.family, count);
    auto master = masters_.find(key);
    if (master == masters_.end()) {
      auto folder = std::make_unique<TempFolder>("kaliven-bench-" + config.family);
      if (!folder->ok() || !config.build(folder->path(), count, error)) {
        if (error.empty()) error = "cannot build the database";
        return nullptr;
      }
      master = masters_.emplace(key, std::move(folder)).first;
    }
    work_ = std::make_unique<TempFolder>("kaliven-bench-" + config.name);
    if (!work_->ok() || !CopyFolderFiles(master->second->path(), work_->path())) {
      error = "cannot copy the database";
      return nullptr;
    }
    // Write the copy out now: otherwise the first flush of a durable
    // engine waits for the whole copy to reach the disk.
    ::sync();
    std::unique_ptr<Engine> engine = config.make();
    if (!engine->Open(work_->path())) {
      error = engine->Error();
      engine->Close();
      return nullptr;
    }
    current_ = std::move(engine);
    currentName_ = config.name;
    currentCount_ = count;
    return current_.get();
  }

  void Release() {
    if (current_ != nullptr) current_->Close();
    current_.reset();
    work_.reset();
    currentName_.clear();
  }

  void DropMastersOf(int64_t count) {
    for (auto it = masters_.begin(); it != masters_.end();) {
      it = it->first.second == count ? masters_.erase(it) : std::next(it);
    }
  }

 private:
  std::map<std::pair<std::string, int64_t>, std::unique_ptr<TempFolder>> masters_;
  std::unique_ptr<TempFolder> work_;
  std::unique_ptr<Engine> current_;
  std::string currentName_;
  int64_t currentCount_ = 0;
};

Databases& TheDatabases() {
  static Databases databases;
  return databases;
}

// ---------------------------------------------------------------------------
// Measuring: time per operation and the calls made in the timed parts.
// ---------------------------------------------------------------------------

class CallMeter {
 public:
  explicit CallMeter(Engine& engine) : engine_(engine) {}
  void Start() {
    system_ = CurrentSystemCalls();
    files_ = engine_.FileCalls();
  }
  void Stop() {
    const SystemCallCounts system = CurrentSystemCalls();
    FileCallCounts files = engine_.FileCalls();
    systemCalls_ += system.calls - system_.calls;
    flushes_ += system.flushes - system_.flushes;
    fileCalls_ += files.calls - files_.calls;
    locks_ += files.locks - files_.locks;
  }
  void Report(benchmark::State& state, int64_t operations) const {
    double ops = static_cast<double>(std::max<int64_t>(operations, 1));
    // Elapsed real time of the timed parts per operation (every benchmark
    // uses real time: waits for the disk count).
    state.counters["per_op"] =
        benchmark::Counter(static_cast<double>(operations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["syscalls/op"] = static_cast<double>(systemCalls_) / ops;
    state.counters["flushes/op"] = static_cast<double>(flushes_) / ops;
    if (engine_.CountsFileCalls()) {
      state.counters["file_calls/op"] = static_cast<double>(fileCalls_) / ops;
      state.counters["locks/op"] = static_cast<double>(locks_) / ops;
    }
  }

 private:
  Engine& engine_;
  SystemCallCounts system_;
  FileCallCounts files_;
  uint64_t systemCalls_ = 0, flushes_ = 0, fileCalls_ = 0, locks_ = 0;
};

// Inserts and deletes run in batches of new records (numbers from count on)
// so that the database keeps its size: a batch is inserted timed and
// deleted untimed (Insert), or the other way round (Delete).
int64_t BatchSize(const EngineConfig& config, int64_t count) {
  if (config.durable) return 50;
  return std::min<int64_t>(std::max<int64_t>(count / 10, 1), 500);
}

enum class Operation { Lookup, Scan, Insert, InsertBatched, Delete };

const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::Lookup: return "Lookup";
    case Operation::Scan: return "Scan";
    case Operation::Insert: return "Insert";
    case Operation::InsertBatched: return "InsertBatched";
    case Operation::Delete: return "Delete";
  }
  return "";
}

void RunOperation(benchmark::State& state, const EngineConfig& config, int64_t count, Operation operation) {
  std::string error;
  Engine* engine = TheDatabases().Acquire(config, count, error);
  if (engine == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  CallMeter meter(*engine);
  int64_t operations = 0;
  int64_t batch = BatchSize(config, count);
  std::vector<int64_t> handles(static_cast<size_t>(batch));
  bool batched = operation == Operation::InsertBatched;
  auto insertBatch = [&]() {
    if (batched && !engine->BeginBatch()) return false;
    for (int64_t j = 0; j < batch; ++j) {
      if (!engine->Insert(count + j, handles[static_cast<size_t>(j)])) return false;
    }
    return !batched || engine->EndBatch();
  };
  auto deleteBatch = [&]() {
    for (int64_t j = 0; j < batch; ++j) {
      if (!engine->Delete(count + j, handles[static_cast<size_t>(j)])) return false;
    }
    return true;
  };
  auto fail = [&]() {
    std::string message = std::string(OperationName(operation)) + ": " + engine->Error();
    state.SkipWithError(message.c_str());
    TheDatabases().Release();  // the next benchmark starts from fresh files
  };

  switch (operation) {
    case Operation::Lookup: {
      std::vector<int64_t> order = ShuffledOrder(count, 2);
      size_t next = 0;
      meter.Start();
      for (auto _ : state) {
        if (!engine->Lookup(order[next])) {
          fail();
          return;
        }
        next = next + 1 == order.size() ? 0 : next + 1;
        ++operations;
      }
      meter.Stop();
      break;
    }
    case Operation::Scan: {
      if (!engine->ScanKey2()) {  // also leaves the store's position at the end
        fail();
        return;
      }
      meter.Start();
      for (auto _ : state) {
        std::optional<int64_t> entries = engine->ScanKey2();
        if (!entries || *entries != count) {
          if (entries) state.SkipWithError("Scan: wrong number of entries");
          else fail();
          return;
        }
        operations += *entries;
      }
      meter.Stop();
      break;
    }
    case Operation::Insert:
    case Operation::InsertBatched:
    case Operation::Delete: {
      bool timeInserts = operation != Operation::Delete;
      for (auto _ : state) {
        if (!timeInserts) state.PauseTiming();
        if (timeInserts) meter.Start();
        bool ok = insertBatch();
        if (timeInserts) meter.Stop();
        if (timeInserts) state.PauseTiming();
        if (!timeInserts) state.ResumeTiming();
        if (!timeInserts) meter.Start();
        ok = ok && deleteBatch();
        if (!timeInserts) meter.Stop();
        if (timeInserts) state.ResumeTiming();
        if (!ok) {
          fail();
          return;
        }
        operations += batch;
      }
      break;
    }
  }
  meter.Report(state, operations);
}

// ---------------------------------------------------------------------------
// The summary: store against SQLite and LMDB of the same durability.
// ---------------------------------------------------------------------------

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    // With --benchmark_repetitions the median stands for the benchmark (it
    // is reported after the single runs and replaces them).
    for (const Run& run : reports) {
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) continue;
      Figures figures;
      auto counter = [&](const char* name) {
        auto it = run.counters.find(name);
        return it == run.counters.end() ? 0.0 : it->second.value;
      };
      if (run.counters.find("per_op") == run.counters.end()) continue;
      figures.seconds = counter("per_op");
      figures.flushes = counter("flushes/op");
      figures.syscalls = counter("syscalls/op");
      figures_[run.run_name.function_name] = figures;
    }
  }

  void Finalize() override {
    std::FILE* out = stdout;
    std::fprintf(out,
                 "\nSummary: microseconds, flushes and file system calls per operation (Scan: per entry);\n"
                 "ratio = store time / other time (below 1: the store is faster)\n");
    std::fprintf(out, "%-13s %7s  %-19s %9s %5s %6s  %-16s %9s %5s %6s %6s  %s\n", "operation", "records", "store",
                 "us/op", "fl/op", "sc/op", "other", "us/op", "fl/op", "sc/op", "ratio", "goal");
    struct Pair {
      const char* store;
      const char* other;
    };
    // Each store mode against the settings of the same durability.
    const Pair pairs[] = {
        {"store_8buf", "sqlite_off_excl"},         {"store_8buf", "lmdb_nosync"},
        {"store_many", "sqlite_off_excl"},         {"store_many", "lmdb_nosync"},
        {"store_net_8buf", "sqlite_off"},          {"store_net_8buf", "lmdb_nosync"},
        {"store_save_8buf", "sqlite_full_excl"},   {"store_save_8buf", "lmdb_sync"},
        {"store_save_many", "sqlite_full_excl"},   {"store_save_many", "lmdb_sync"},
        {"store_netsave_8buf", "sqlite_full"},     {"store_netsave_8buf", "sqlite_wal_full"},
        {"store_netsave_8buf", "lmdb_sync"},
    };
    for (int64_t count : counts_) {
      for (Operation operation :
           {Operation::Lookup, Operation::Insert, Operation::Delete, Operation::Scan, Operation::InsertBatched}) {
        for (const Pair& pair : pairs) {
          auto store = Find(operation, pair.store, count);
          auto other = Find(operation, pair.other, count);
          if (!store || !other) continue;
          const double ratio = store->seconds / other->seconds;
          std::string goal;
          const std::string name = pair.store, with = pair.other;
          // The goals: the editor's add of one set, power-safe, against
          // SQLite's durable transactions; point lookups with 8 buffers
          // against LMDB.
          if (operation == Operation::Insert && name == "store_netsave_8buf" && with == "sqlite_full") {
            goal = ratio <= 0.7 ? "<=0.7x ok" : "<=0.7x MISSED";
          }
          if (operation == Operation::Insert && name == "store_netsave_8buf" && with == "sqlite_wal_full") {
            goal = ratio <= 1.5 ? "<=1.5x ok" : "<=1.5x MISSED";
          }
          if (operation == Operation::Lookup && name == "store_8buf" && with == "lmdb_nosync") {
            goal = ratio <= 1.5 ? "<=1.5x ok" : "<=1.5x MISSED";
          }
          std::fprintf(out, "%-13s %7" PRId64 "  %-19s %9.3f %5.2f %6.2f  %-16s %9.3f %5.2f %6.2f %6.2f  %s\n",
                       OperationName(operation), count, pair.store, store->seconds * 1e6, store->flushes,
                       store->syscalls, pair.other, other->seconds * 1e6, other->flushes, other->syscalls, ratio,
                       goal.c_str());
        }
      }
    }
  }

  void SetCounts(std::vector<int64_t> counts) { counts_ = std::move(counts); }

 private:
  struct Figures {
    double seconds = 0;
    double flushes = 0;
    double syscalls = 0;
  };
  std::optional<Figures> Find(Operation operation, const char* engine, int64_t count) const {
    auto it = figures_.find(std::string(OperationName(operation)) + "/" + engine + "/" + std::to_string(count));
    if (it == figures_.end() || it->second.seconds <= 0) return std::nullopt;
    return it->second;
  }

  std::map<std::string, Figures> figures_;
  std::vector<int64_t> counts_;
};

std::vector<int64_t> ParseSizes(int& argc, char** argv) {
  std::vector<int64_t> sizes = {1000, 10000, 100000};
  const std::string flag = "--kaliven_sizes=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.rfind(flag, 0) == 0) {
      sizes.clear();
      std::string list = argument.substr(flag.size());
      size_t start = 0;
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty()) sizes.push_back(std::stoll(item));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return sizes;
}

}  // namespace
}  // namespace kaliven::bench

int main(int argc, char** argv) {
  using namespace kaliven::bench;
  std::vector<int64_t> sizes = ParseSizes(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kaliven::platform::SetFiles(&Counting());

  static const std::vector<EngineConfig> configs = Configs();
  for (int64_t count : sizes) {
    for (const EngineConfig& config : configs) {
      for (Operation operation :
           {Operation::Lookup, Operation::Scan, Operation::Insert, Operation::InsertBatched, Operation::Delete}) {
        if (operation == Operation::InsertBatched && !config.make()->SupportsBatch()) continue;
        std::string name = std::string(OperationName(operation)) + "/" + config.name + "/" + std::to_string(count);
        const EngineConfig* chosen = &config;
        benchmark::RegisterBenchmark(name.c_str(), [chosen, count, operation](benchmark::State& state) {
          RunOperation(state, *chosen, count, operation);
        })->Unit(benchmark::kMicrosecond)->UseRealTime();
      }
    }
    // Free the disk space of this size before the next (untimed).
    benchmark::RegisterBenchmark(("Cleanup/" + std::to_string(count)).c_str(), [count](benchmark::State& state) {
      TheDatabases().Release();
      TheDatabases().DropMastersOf(count);
      for (auto _ : state) {
      }
    })->Iterations(1);
  }

  SummaryReporter reporter;
  reporter.SetCounts(sizes);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  TheDatabases().Release();
  benchmark::Shutdown();
  return 0;
}
