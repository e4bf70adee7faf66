// Reorganization (the pack) side by side with SQLite rebuilding the same
// table and indexes, in the same run and on the same data.
//
// The database: 10^5 records of the rotation database's shape (1525 bytes,
// key 1 unique of 3 bytes, key 2 of 9 bytes with duplicates), every tenth
// record deleted afterwards. Each iteration starts from a fresh copy of the
// files (untimed) and then:
//   Pack/store      StoreInit(0, 40000, 0) as the pack utility runs it,
//                   ReorganizeFileblock with a key builder
//   Pack/sqlite     VACUUM, then REINDEX (default settings: rollback
//                   journal, synchronous FULL)
// The summary prints the ratio store / SQLite.
//
// Extra flag: --kaliven_records=N changes the record count.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bench/bench_support.h"
#include "bench/counting_files.h"
#include "store/store.h"

namespace kaliven::bench {
namespace {

// Builds one database per engine, then times how long each engine takes to rewrite a copy of its
// own and prints both times with their ratio. main sets the record count before any benchmark
// runs, because the builders, the counters and the summary all read it. Both benchmarks get their
// built folder from Master, which builds it on first use, and work only on a copy, so the built
// files stay unchanged between iterations. The reporter collects the seconds per iteration by
// benchmark name and compares them once both are known.
int64_t RecordCount = 100000;
constexpr int64_t kDeleteEvery = 10;

// Takes the last of every ten: 9, 19, 29 and so on, so 100000 records lose 10000 and fewer than
// ten lose none. Both builders ask here, which keeps the two databases equal.
bool IsDeleted(int64_t i) { return i % kDeleteEvery == kDeleteEvery - 1; }

// ---------------------------------------------------------------------------
// The store's database, built once.
// ---------------------------------------------------------------------------

CountingFiles& Counting() {
  // Created on the first call and kept until the program ends. main installs this same object as
  // the file layer, so PackStore reads the counts of the store's own calls.
  static CountingFiles files;
  return files;
}

// Element 0 describes key 1 and element 1 key 2. Creation and reorganization must be given the
// same descriptors.
constexpr KeyDescriptor kKeys[2] = {{kKey1Length, 0}, {kKey2Length, 1}};

// Reads the store's global error state, so call it right after the failing call, before another
// store call can change that state.
std::string StoreFailure(const char* call) {
  return std::string(call) + " failed: " + std::to_string(StoreError) + " " + StoreMessage(StoreError);
}

// Keys as the data set places them in the record (key 1 at offset 4, key 2
// at offset 9).
void BuildBenchKey(std::string& key, const void* record, uint16_t keyNumber) {
  const char* bytes = static_cast<const char*>(record);
  // Key 1 covers bytes 4 to 6 and key 2 bytes 9 to 17. The explicit lengths matter: a zero byte
  // inside a key does not end it.
  if (keyNumber == 1) key.assign(bytes + 4, kKey1Length);
  else if (keyNumber == 2) key.assign(bytes + 9, kKey2Length);
  else key.clear();
}

bool BuildStoreDatabase(const std::string& folder, std::string& error) {
  std::string base = DosPathOf(folder) + "\\BENCH";
  if (StoreInit(0, 0, 0) == 0) {
    error = StoreFailure("StoreInit");
    return false;
  }
  Fileblock* fileblock = nullptr;
  CreateFileblock(base, kRecordLength, 2, kKeys);
  // The comma expression runs only on failure: it stores the message and then yields false for ok.
  bool ok = StoreOk || (error = StoreFailure("CreateFileblock"), false);
  if (ok) {
    OpenFileblock(fileblock, base, false, false, false, false);
    ok = StoreOk || (error = StoreFailure("OpenFileblock"), false);
  }
  uint8_t record[kRecordLength];
  // Records go in shuffled, so the number AddRecord hands out differs from i. The deletions below
  // need that number again, and this map keeps it.
  std::map<int64_t, int32_t> numbers;
  for (int64_t i : ShuffledOrder(RecordCount, 1)) {
    if (!ok) break;
    FillRecord(i, record);
    int32_t number = 0;
    AddRecord(fileblock, number, record);
    // Each further call depends on StoreOk, so the first failure is still the one StoreFailure
    // reports.
    if (StoreOk) AddKey(fileblock, 1, number, Key1Of(i));
    if (StoreOk) AddKey(fileblock, 2, number, Key2Of(i));
    ok = StoreOk || (error = StoreFailure("adding a record"), false);
    numbers[i] = number;
  }
  for (int64_t i = 0; ok && i < RecordCount; ++i) {
    if (!IsDeleted(i)) continue;
    // Key 2 has duplicates, so its value alone does not pick out one entry; the record number
    // does. The record itself goes last, after both of its keys.
    DeleteKey(fileblock, 1, numbers[i], Key1Of(i));
    if (StoreOk) DeleteKey(fileblock, 2, numbers[i], Key2Of(i));
    if (StoreOk) DeleteRecord(fileblock, numbers[i]);
    ok = StoreOk || (error = StoreFailure("deleting a record"), false);
  }
  // The fileblock is closed after a failure too. A failing close sets the error only if everything
  // before it worked, so an earlier message is not overwritten.
  if (fileblock != nullptr) CloseFileblock(fileblock);
  if (ok && !StoreOk) error = StoreFailure("CloseFileblock");
  ok = ok && StoreOk;
  StoreExit();
  return ok;
}

// ---------------------------------------------------------------------------
// SQLite's database, built once.
// ---------------------------------------------------------------------------

bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message != nullptr ? message : "sqlite3_exec failed";
  // SQLite allocated the message, so it is copied into error first and then released here.
  // Releasing null does nothing.
  sqlite3_free(message);
  return false;
}

bool BuildSqliteDatabase(const std::string& folder, std::string& error) {
  sqlite3* db = nullptr;
  std::string path = folder + "/bench.sqlite";
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    // A failed open usually still leaves a handle, which holds the message and has to be closed.
    error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return false;
  }
  // synchronous=OFF belongs to this connection and is not stored in the file, so the timed
  // connection still runs with the default. The BEGIN stays open until the COMMIT below, which
  // makes all inserts and deletions one transaction.
  bool ok = Exec(db,
                 "PRAGMA synchronous=OFF;"
                 "CREATE TABLE t(id INTEGER PRIMARY KEY, k1 TEXT UNIQUE, k2 BLOB, body BLOB);"
                 "CREATE INDEX t_k2 ON t(k2); BEGIN;",
                 error);
  sqlite3_stmt* insert = nullptr;
  if (ok) ok = sqlite3_prepare_v2(db, "INSERT INTO t(k1,k2,body) VALUES(?,?,?)", -1, &insert, nullptr) == SQLITE_OK;
  uint8_t record[kRecordLength];
  for (int64_t i : ShuffledOrder(RecordCount, 1)) {
    if (!ok) break;
    FillRecord(i, record);
    std::string key1 = Key1Of(i);
    std::string key2 = Key2Of(i);
    // The keys are locals of this pass while the binding outlives it, so SQLite takes copies. The
    // record buffer outlives the statement and needs none.
    sqlite3_bind_text(insert, 1, key1.data(), static_cast<int>(key1.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 2, key2.data(), static_cast<int>(key2.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 3, record, kRecordLength, SQLITE_STATIC);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    // A statement must be reset before it can be bound and stepped again.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  // Every tenth record by key 1, as in the store's database.
  sqlite3_stmt* remove = nullptr;
  if (ok) ok = sqlite3_prepare_v2(db, "DELETE FROM t WHERE k1=?", -1, &remove, nullptr) == SQLITE_OK;
  for (int64_t i = 0; ok && i < RecordCount; ++i) {
    if (!IsDeleted(i)) continue;
    std::string key1 = Key1Of(i);
    sqlite3_bind_text(remove, 1, key1.data(), static_cast<int>(key1.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(remove) == SQLITE_DONE;
    sqlite3_reset(remove);
  }
  // Both statements are finalized before the close, since sqlite3_close refuses a connection with
  // open statements. Finalizing null is harmless.
  sqlite3_finalize(remove);
  if (ok) ok = Exec(db, "COMMIT;", error);
  // Failed prepares and steps leave error empty; their message is fetched here, while the
  // connection still exists.
  if (!ok && error.empty()) error = sqlite3_errmsg(db);
  sqlite3_close(db);
  return ok;
}

// ---------------------------------------------------------------------------
// The benchmarks.
// ---------------------------------------------------------------------------

using Builder = bool (*)(const std::string& folder, std::string& error);

// The built database of one engine (kept for the whole run).
const TempFolder* Master(const std::string& engine, Builder build, std::string& error) {
  // The library may call a benchmark function several times while it settles on an iteration
  // count. Keeping the folders here means each database is built only once, and the returned
  // pointers stay valid until exit.
  static std::map<std::string, std::unique_ptr<TempFolder>> masters;
  auto found = masters.find(engine);
  if (found != masters.end()) return found->second.get();
  auto folder = std::make_unique<TempFolder>("kaliven-pack-" + engine);
  // A failed build is not stored, so a later call tries again. If the folder itself could not be
  // made, error is empty and gets the general text.
  if (!folder->ok() || !build(folder->path(), error)) {
    if (error.empty()) error = "cannot build the database";
    return nullptr;
  }
  return masters.emplace(engine, std::move(folder)).first->second.get();
}

void PackSqlite(benchmark::State& state) {
  std::string error;
  const TempFolder* master = Master("sqlite", BuildSqliteDatabase, error);
  if (master == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  IoCallSampler sampler;
  uint64_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TempFolder work("kaliven-pack-sqlite-work");
    bool ok = work.ok() && CopyFolderFiles(master->path(), work.path());
    ::sync();  // the copy on disk before the timed part flushes
    sqlite3* db = nullptr;
    std::string path = work.path() + "/bench.sqlite";
    // If the copy failed, the open is skipped and db stays null, which sqlite3_close accepts.
    ok = ok && sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    IoCallSampler::Counts before = sampler.Now();
    state.ResumeTiming();
    ok = ok && Exec(db, "VACUUM; REINDEX;", error);
    state.PauseTiming();
    IoCallSampler::Counts after = sampler.Now();
    calls += (after.reads - before.reads) + (after.writes - before.writes);
    sqlite3_close(db);
    // The next pass begins with PauseTiming, which needs a running timer.
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError(("VACUUM: " + error).c_str());
      return;
    }
  }
  // The sum is divided by the iterations: 3000 calls over 3 iterations show as 1000.
  state.counters["rw_calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
  state.counters["records"] = static_cast<double>(RecordCount);
}

void PackStore(benchmark::State& state) {
  std::string error;
  const TempFolder* master = Master("store", BuildStoreDatabase, error);
  if (master == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  IoCallSampler sampler;
  uint64_t calls = 0, fileCalls = 0, syncs = 0;
  int64_t keptRecords = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TempFolder work("kaliven-pack-store-work");
    bool ok = work.ok() && CopyFolderFiles(master->path(), work.path());
    ::sync();  // the copy on disk before the timed part flushes
    std::string base = DosPathOf(work.path()) + "\\BENCH";
    IoCallSampler::Counts before = sampler.Now();
    // These counters run on across iterations and also include the build, so only the difference
    // around the timed part is used.
    uint64_t filesBefore = Counting().Total(), syncsBefore = Counting().commits;
    state.ResumeTiming();
    if (ok) {
      // The pack utility: network type 0, 40000 bytes kept free.
      ok = StoreInit(0, 40000, 0) != 0;
      if (ok) {
        ReorganizeFileblock(base, kRecordLength, 2, kKeys, BuildBenchKey);
        // The message is taken before StoreExit.
        if (!StoreOk) error = StoreFailure("ReorganizeFileblock");
        ok = StoreOk;
        StoreExit();
      } else {
        error = StoreFailure("StoreInit");
      }
    }
    state.PauseTiming();
    IoCallSampler::Counts after = sampler.Now();
    calls += (after.reads - before.reads) + (after.writes - before.writes);
    fileCalls += Counting().Total() - filesBefore;
    syncs += Counting().commits - syncsBefore;
    // This check runs untimed and after the counts were taken, so its own file calls appear in no
    // figure.
    if (ok) {
      // What the pack left: every record kept, numbered 1..n.
      Fileblock* fileblock = nullptr;
      StoreInit(0, 0, 0);
      OpenFileblock(fileblock, base, true, false, false, false);
      // With 100000 records built, 90000 should remain. A value of -1 means the packed fileblock
      // could not be opened.
      keptRecords = StoreOk ? UsedRecords(fileblock) : -1;
      if (fileblock != nullptr) CloseFileblock(fileblock);
      StoreExit();
    }
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["rw_calls"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
  state.counters["file_calls"] =
      benchmark::Counter(static_cast<double>(fileCalls), benchmark::Counter::kAvgIterations);
  state.counters["syncs"] = benchmark::Counter(static_cast<double>(syncs), benchmark::Counter::kAvgIterations);
  state.counters["records"] = static_cast<double>(keptRecords);
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      // Failed runs and aggregates such as the mean are left out. With repetitions, each run
      // replaces the one before, so the last one stands.
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        seconds_[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }
  void Finalize() override {
    auto store = seconds_.find("Pack/store");
    auto sqlite = seconds_.find("Pack/sqlite");
    // No summary if either benchmark failed or was filtered out.
    if (store == seconds_.end() || sqlite == seconds_.end()) return;
    std::printf("\nSummary: pack of %lld records (a tenth deleted): store %.1f ms, SQLite VACUUM+REINDEX %.1f ms, "
                "ratio store / SQLite %.2f\n",
                static_cast<long long>(RecordCount), store->second * 1e3, sqlite->second * 1e3,
                store->second / sqlite->second);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace kaliven::bench

int main(int argc, char** argv) {
  using namespace kaliven::bench;
  const std::string flag = "--kaliven_records=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // An rfind from position 0 matches only at the start, so this is a prefix test. The flag is
    // dropped and the other arguments move down, because the library would reject it as
    // unrecognized. stoll throws if no number follows.
    if (argument.rfind(flag, 0) == 0) RecordCount = std::stoll(argument.substr(flag.size()));
    else argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Must come before the benchmarks run, or the store's file calls would not be counted.
  kaliven::platform::SetFiles(&Counting());
  benchmark::RegisterBenchmark("Pack/store", PackStore)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Pack/sqlite", PackSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
