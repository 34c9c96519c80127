// The engine writer's two costs.
//
// BM_PostWhileWriterHeld: four producers post into the engine writer's ring while the writer's thread
// waits on the data-access lock (another thread holds it). A post never blocks: the counters give the
// posts per second, the 99th-percentile post latency in microseconds and the position of the first
// refused post, which must be 4,097 (the ring holds 4,096).
//
// BM_WriterRows: status updates of distinct strategies through the writer, on an enciphered and a
// plain database, written in transactions of many or each on its own: rows per second, the cipher's
// cost and the gain of the transactions, all in one run (the machine may be shared: the ratios are
// the figures to watch).
//
// BM_SnapshotRowsInterleaved: the strategies' status snapshots on a plain and an enciphered database
// in alternate rounds, rows per second of each and the cipher's cost from the same moments, with the
// fastest round of each (the round the shared machine left alone), and the share of the rounds' time
// that went to checkpoints of the log on the writer's thread (the database's checkpointer runs beside
// it, as in the program); on rows of their key alone and on rows as the program stores its strategies.
// Beside them, the writer's connection's page-cache misses and spills over the rounds and the log pages
// its commits wrote per row.
#include "db/async_db_writer.h"
#include "db/db_write_request.h"
#include "db/database_open.h"
#include "db/program_database.h"
#include "db/strategy_data.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

DataAccessLock* gHeldLock = nullptr;

DbWriteOutcome lockingHandler(DbWriteRequest& r) {
    std::lock_guard<DataAccessLock> lock(*gHeldLock);
    r.releasePayload();
    return DbWriteOutcome::Done;
}

void BM_PostWhileWriterHeld(benchmark::State& state) {
    constexpr int kProducers = 4;
    constexpr int kPostsEach = 1100;  // 4,400 posts: the last 304 must be refused
    std::vector<double> latenciesUs;
    double firstRefused = 0;
    double refused = 0;
    double seconds = 0;
    uint64_t posts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto ring = std::make_unique<DbRequestRing>();
        ProgramDatabase heldDatabase;  // only its data-access lock is used
        DataAccessLock& dataAccessLock = heldDatabase.dataAccessLock;
        gHeldLock = &dataAccessLock;
        AsyncDBWriter writer(ring.get());
        writer.setRingHandler(&lockingHandler);
        writer.start();
        dataAccessLock.lock();
        std::atomic<bool> entered{false};
        writer.postTask([&] {
            entered = true;
            std::lock_guard<DataAccessLock> lock(dataAccessLock);
        });
        while (!entered) std::this_thread::yield();
        std::atomic<uint64_t> sequence{0};
        std::atomic<uint64_t> firstRefusal{UINT64_MAX};
        std::vector<std::vector<double>> perThread(kProducers);
        state.ResumeTiming();
        const auto start = Clock::now();
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([&, p] {
                perThread[p].reserve(kPostsEach);
                DbWriteRequest r;
                r.type = 999;
                for (int i = 0; i < kPostsEach; ++i) {
                    const auto t0 = Clock::now();
                    const bool ok = writer.postRequest(r);
                    const auto t1 = Clock::now();
                    const uint64_t n = sequence.fetch_add(1) + 1;
                    perThread[p].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                    if (!ok) {
                        uint64_t expected = UINT64_MAX;
                        firstRefusal.compare_exchange_strong(expected, n);
                    }
                }
            });
        }
        for (auto& t : producers) t.join();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        refused += static_cast<double>(writer.ev_dropped.load());
        firstRefused = static_cast<double>(firstRefusal.load());
        dataAccessLock.unlock();
        writer.stop();
        for (auto& v : perThread) latenciesUs.insert(latenciesUs.end(), v.begin(), v.end());
        posts += kProducers * kPostsEach;
        state.ResumeTiming();
    }
    std::sort(latenciesUs.begin(), latenciesUs.end());
    const double p99 = latenciesUs.empty() ? 0 : latenciesUs[latenciesUs.size() * 99 / 100];
    state.counters["posts_per_s"] = seconds > 0 ? static_cast<double>(posts) / seconds : 0;
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = latenciesUs.empty() ? 0 : latenciesUs.back();
    state.counters["first_refused_post"] = firstRefused;
    state.counters["refused_per_run"] = refused / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PostWhileWriterHeld)->Unit(benchmark::kMillisecond)->UseRealTime();

ProgramDatabase* gDatabase = nullptr;

DbWriteOutcome databaseHandler(DbWriteRequest& r) { return executeDbWriteRequest(*gDatabase, r); }

// Rows per second of each writer set-up, by (request kind, cipher, transactions), for the ratios of
// later runs.
double gRowsPerSecond[2][2][2] = {};

// Args: cipher (1: the installation's page cipher, 0: a plain database opened through the same
// call), transactions (1: the requests of a drain written in transactions of many, 0: each request
// on its own, as the writer did before), kind (0: strategies marked deleted, ids only; 1: status
// updates of strategies, whose snapshot is the fields they write, coalesced per strategy in a drain).
// 4,096 strategies, 4 rounds, all distinct within a drain, so every request is a row written. rows_per_s counts the rows whose transaction
// committed; cipher_cost is the time against the plain database of the same set-up, registered
// (and so run) first.
void BM_WriterRows(benchmark::State& state) {
    const int cipher = static_cast<int>(state.range(0));
    const int transactions = static_cast<int>(state.range(1));
    const int snapshots = static_cast<int>(state.range(2));
    constexpr int kStrategies = 4096;
    constexpr int kRounds = 4;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kestrune_writer_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder / "db");
    double seconds = 0;
    uint64_t rows = 0;
    {
        ProgramDatabase pdb;
        openBackendDatabase(pdb, (folder / "db" / "tamsilk.db").string(), cipher ? "Bench123" : "");
        pdb.checkpointer.start(pdb.db.handle(), pdb.dataAccessLock);  // as the program runs it beside the engine writer
        gDatabase = &pdb;
        std::vector<FutureStrategy> strategies(kStrategies);
        for (int i = 0; i < kStrategies; ++i) {
            strategies[i].id = i + 1;
            std::strcpy(strategies[i].user_id, "u1");
            std::strcpy(strategies[i].account_id, "A1");
            insertStrategy(pdb, strategies[i]);
        }
        DbWorkerPools pools;  // not pool objects: generation 0, written unchecked
        for (auto _ : state) {
            auto ring = std::make_unique<DbRequestRing>();
            AsyncDBWriter writer(ring.get());
            writer.setRingHandler(&databaseHandler);
            if (transactions) writer.setRingDatabase(&pdb);
            writer.start();
            const auto t0 = Clock::now();
            for (int round = 0; round < kRounds; ++round) {
                for (auto& s : strategies) {
                    s.status = round;
                    DbWriteRequest r = snapshots ? makeStrategyWrite(kDbStrategyStatus, s, &pools)
                                                 : makeKeyedWrite(kDbStrategyMarkDeleted, s.user_id, s.account_id, s.id);
                    while (!writer.postRequest(r)) std::this_thread::yield();
                }
            }
            writer.stop();
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            rows += transactions ? writer.ev_committed.load() : writer.ev_processed.load();
            state.counters["failed"] = static_cast<double>(writer.failed.load());
            state.counters["transactions"] = static_cast<double>(writer.ev_transactions.load());
        }
    }
    const double rate = seconds > 0 ? static_cast<double>(rows) / seconds : 0;
    gRowsPerSecond[snapshots][cipher][transactions] = rate;
    state.SetItemsProcessed(static_cast<int64_t>(rows));
    state.counters["rows_per_s"] = rate;
    const double plain = gRowsPerSecond[snapshots][0][transactions];
    if (cipher && plain > 0 && rate > 0) state.counters["cipher_cost"] = plain / rate - 1.0;
    const double single = gRowsPerSecond[snapshots][cipher][0];
    if (transactions && single > 0) state.counters["vs_one_per_request"] = rate / single;
    state.SetLabel(std::string(snapshots ? "snapshots, " : "ids, ") + (cipher ? "cipher, " : "plain, ") +
                   (transactions ? "transactions of many" : "one request each"));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_WriterRows)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One database of the program's strategy rows, plain or enciphered, with its writer.
//
// The database's checkpointer runs as the program runs it beside the engine writer (started once the
// rows are in): its thread copies the log, and a commit checkpoints the log itself only past the
// checkpointer's bound. Those checkpoints on the committing thread are timed: on a shared disk their
// two flushes are the part of a round that varies most.
struct SnapshotRig {
    // `full`: each row holds what a strategy the program made holds (its contract, names, exchange and
    // its rule set as text, about 450 bytes a row); otherwise only its key. Either way every status
    // starts at 0, so that every round's snapshot changes its row.
    SnapshotRig(const std::filesystem::path& folder, const char* key, int strategies, bool full) {
        std::filesystem::create_directories(folder / "db");
        openBackendDatabase(pdb, (folder / "db" / "tamsilk.db").string(), key);
        rows.resize(static_cast<size_t>(strategies));
        AutotradeRuleSet rules;
        rules.isR0 = true;
        rules.r0 = 0.1;
        const std::string ruleText = serializeAutotradeRuleSet(rules);
        for (int i = 0; i < strategies; ++i) {
            FutureStrategy& row = rows[i];
            row.id = i + 1;
            std::strcpy(row.user_id, "u1");
            std::strcpy(row.account_id, "A1");
            if (full) {
                std::snprintf(row.underlying, sizeof row.underlying, "%s", i % 2 ? "rb2510" : "m2509");
                std::snprintf(row.underlying_name, sizeof row.underlying_name, "%s", i % 2 ? "rebar" : "soybean meal");
                std::snprintf(row.exchange, sizeof row.exchange, "%s", i % 2 ? "SHFE" : "DCE");
                std::snprintf(row.strategy_name, sizeof row.strategy_name, "spread %d", i);
                std::snprintf(row.strategy_sub_name, sizeof row.strategy_sub_name, "leg pair %d", i % 7);
                std::snprintf(row.setting_config, sizeof row.setting_config, "%s", ruleText.c_str());
                std::snprintf(row.memo, sizeof row.memo, "opened by the breakout rule");
                row.direction = 1;
                row.y = 3512.5;
                row.x = 1700000000;
                row.created_date = 1700000100;
            }
            insertStrategy(pdb, row);
        }
        pdb.checkpointer.start(pdb.db.handle(), pdb.dataAccessLock);
        startCounting();
    }
    double checkpointSeconds() const { return static_cast<double>(pdb.checkpointer.writerCheckpointNs.load()) / 1e9; }
    // One round: every strategy's status snapshot through a writer of its own, in transactions of
    // many as the program writes them; the seconds it took and the rows committed.
    double round(int status, uint64_t& committed, uint64_t& transactions) {
        gDatabase = &pdb;
        auto ring = std::make_unique<DbRequestRing>();
        AsyncDBWriter writer(ring.get());
        writer.setRingHandler(&databaseHandler);
        writer.setRingDatabase(&pdb);
        writer.start();
        const auto t0 = Clock::now();
        const std::clock_t cpu0 = std::clock();
        for (auto& s : rows) {
            s.status = status;
            DbWriteRequest r = makeStrategyWrite(kDbStrategyStatus, s, &pools);
            while (!writer.postRequest(r)) std::this_thread::yield();
        }
        writer.stop();
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        cpuSeconds += static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
        committed += writer.ev_committed.load();
        transactions += writer.ev_transactions.load();
        cacheMisses += takeStatus(SQLITE_DBSTATUS_CACHE_MISS);
        cacheSpills += takeStatus(SQLITE_DBSTATUS_CACHE_SPILL);
        logPages += takeStatus(SQLITE_DBSTATUS_CACHE_WRITE);
        return took;
    }
    // A page-cache counter of the writer's connection since the last call (and the set-up's before
    // the first round, which `startCounting` takes out).
    uint64_t takeStatus(int op) {
        int current = 0;
        int highest = 0;
        sqlite3_db_status(pdb.db.handle(), op, &current, &highest, 1);
        return static_cast<uint64_t>(current);
    }
    void startCounting() {
        for (int op : {SQLITE_DBSTATUS_CACHE_MISS, SQLITE_DBSTATUS_CACHE_SPILL, SQLITE_DBSTATUS_CACHE_WRITE})
            takeStatus(op);
    }
    // Over the rounds: pages the writer's connection read from the file or the log (its page cache did
    // not hold them), pages it wrote out before a commit because the cache was full, and pages its
    // commits wrote to the log.
    // The processor time the process took in the rounds (the writer's, the poster's and the
    // checkpointer's threads).
    double cpuSeconds = 0;
    uint64_t cacheMisses = 0;
    uint64_t cacheSpills = 0;
    uint64_t logPages = 0;
    ProgramDatabase pdb;
    std::vector<FutureStrategy> rows;
    DbWorkerPools pools;
};

// The strategies' status snapshots on a plain and an enciphered database in alternate rounds, so that
// both meet the same moments of a shared machine: rows per second of each (goal: >= 100,000 plain)
// and the cipher's cost from the same rounds.
// Arg: 0 rows of their key alone, 1 rows as the program stores its strategies.
void BM_SnapshotRowsInterleaved(benchmark::State& state) {
    constexpr int kStrategies = 4096;
    const bool full = state.range(0) != 0;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kestrune_snapshot_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
    double seconds[2] = {};
    uint64_t rows[2] = {};
    uint64_t transactions[2] = {};
    // The fastest round of each: on a shared machine, the round that kept its processors throughout.
    double best[2] = {};
    {
        SnapshotRig plain(folder / "plain", "", kStrategies, full);
        SnapshotRig cipher(folder / "cipher", "Bench123", kStrategies, full);
        SnapshotRig* rigs[2] = {&plain, &cipher};
        int status = 0;
        for (auto _ : state) {
            ++status;
            for (int k = 0; k < 2; ++k) {
                SnapshotRig& rig = *rigs[k];
                const uint64_t before = rows[k];
                const double took = rig.round(status, rows[k], transactions[k]);
                seconds[k] += took;
                if (took > 0) best[k] = std::max(best[k], static_cast<double>(rows[k] - before) / took);
            }
        }
        const char* names[2] = {"plain", "cipher"};
        for (int k = 0; k < 2; ++k) {
            // The share of the rounds' time the committing thread's checkpoints took, and the rate of the
            // writes beside them; the checkpoints of the checkpointer's thread.
            const WalCheckpointer& checkpointer = rigs[k]->pdb.checkpointer;
            const double apart = seconds[k] - rigs[k]->checkpointSeconds();
            state.counters[std::string(names[k]) + "_checkpoints"] = static_cast<double>(checkpointer.writerCheckpoints.load());
            state.counters[std::string(names[k]) + "_checkpointer_checkpoints"] = static_cast<double>(checkpointer.checkpoints.load());
            if (seconds[k] > 0) state.counters[std::string(names[k]) + "_checkpoint_share"] = rigs[k]->checkpointSeconds() / seconds[k];
            if (apart > 0) state.counters[std::string(names[k]) + "_rows_per_s_beside_checkpoints"] = static_cast<double>(rows[k]) / apart;
            // Whether the page cache holds the table and its indexes (no misses, no spills after the
            // set-up), and the log pages the commits wrote per row.
            // Processor seconds per second of the rounds: well under 1 when the machine kept the
            // writer from a processor for part of them.
            if (seconds[k] > 0) state.counters[std::string(names[k]) + "_cpu_per_s"] = rigs[k]->cpuSeconds / seconds[k];
            state.counters[std::string(names[k]) + "_cache_misses"] = static_cast<double>(rigs[k]->cacheMisses);
            state.counters[std::string(names[k]) + "_cache_spills"] = static_cast<double>(rigs[k]->cacheSpills);
            if (rows[k] > 0)
                state.counters[std::string(names[k]) + "_log_pages_per_row"] =
                    static_cast<double>(rigs[k]->logPages) / static_cast<double>(rows[k]);
        }
    }
    const double plainRate = seconds[0] > 0 ? static_cast<double>(rows[0]) / seconds[0] : 0;
    const double cipherRate = seconds[1] > 0 ? static_cast<double>(rows[1]) / seconds[1] : 0;
    state.counters["plain_rows_per_s"] = plainRate;
    state.counters["cipher_rows_per_s"] = cipherRate;
    if (cipherRate > 0) state.counters["cipher_cost"] = plainRate / cipherRate - 1.0;
    state.counters["plain_best_round_rows_per_s"] = best[0];
    state.counters["cipher_best_round_rows_per_s"] = best[1];
    if (transactions[0] > 0) state.counters["plain_rows_per_transaction"] = static_cast<double>(rows[0]) / transactions[0];
    state.SetLabel(full ? "rows as the program stores them" : "rows of their key alone");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_SnapshotRowsInterleaved)->Arg(0)->Arg(1)->Iterations(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
