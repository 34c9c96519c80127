// Inserts per second through the statement cache, page codec on (Arg 1) against a plain database
// (Arg 0), with the program's connection pragmas; the ratio of the two is the cost of the codec.
// The "prepares" counter must stay at the number of distinct statement texts (2).
#include "db/cached_statement.h"
#include "db/program_database.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// Run once per connection, before the tables exist. With WAL and synchronous NORMAL a commit
// appends to the log without a flush of its own, so the disk's sync time stays mostly out of the
// figure.
const char* const kPragmas[] = {"PRAGMA journal_mode=WAL;", "PRAGMA synchronous = NORMAL;",
                                "PRAGMA cache_size = -20000;", "PRAGMA temp_store = MEMORY;"};

void BM_CachedInsert(benchmark::State& state) {
    const bool codec = state.range(0) != 0;
    // The library may call this function several times while it settles the iteration count; the
    // clock ticks give each call a new folder, so CREATE TABLE does not meet an earlier run's
    // tables.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kestrune_db_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    {
        // Scoped so that the database is closed before its folder is removed.
        ProgramDatabase pdb;
        pdb.db.open((folder / "bench.db").string().c_str());
        if (codec) sqlite3_key_v2(pdb.db.handle(), "main", "Bench123", 8);
        for (const char* pragma : kPragmas) pdb.db.execDML(pragma);
        pdb.db.execDML("CREATE TABLE rows (id INTEGER PRIMARY KEY, account_id varchar(32), price double, memo TEXT);"
                       "CREATE TABLE marks (id INTEGER PRIMARY KEY, flag int);");
        std::int64_t id = 0;
        for (auto _ : state) {
            std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
            ++id;
            {
                CachedStatement insert(pdb, "INSERT INTO rows (id, account_id, price, memo) VALUES (?, ?, ?, ?)");
                insert.bind(1, id).bind(2, "A0001").bind(3, 3500.5 + static_cast<double>(id)).bind(4, "bench row");
                // SkipWithError does not leave the loop body: the mark below still runs, then the
                // loop ends.
                if (insert.step() != SQLITE_DONE) state.SkipWithError("insert failed");
            }
            CachedStatement mark(pdb, "INSERT OR REPLACE INTO marks (id, flag) VALUES (?, ?)");
            // Ids cycle through 0 to 15, so from the 17th iteration (17 % 16 = 1) each mark
            // replaces an existing row.
            mark.bind(1, id % 16).bind(2, 1);
            if (mark.step() != SQLITE_DONE) state.SkipWithError("mark failed");
        }
        state.SetItemsProcessed(state.iterations() * 2);
        state.counters["prepares"] = static_cast<double>(pdb.statementCache()->prepareCount());
        state.SetLabel(codec ? "AES-256 codec" : "plain");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_CachedInsert)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
