// The engine writer's two costs.
//
// BM_PostWhileWriterHeld: four producers post into the engine writer's ring while the writer's thread
// waits on the data-access lock (another thread holds it). A post never blocks: the counters give the
// posts per second, the 99th-percentile post latency in microseconds and the position of the first
// refused post, which must be 4,097 (the ring holds 4,096).
//
// BM_WriterRows: status updates of 256 strategies (16 updates each, in bursts) written to an
// enciphered program database, Arg 1 through the writer (batched and de-duplicated) and Arg 0 as one
// statement per request on the caller's thread. Items are the requests handled.
#include "db/async_db_writer.h"
#include "db/db_write_request.h"
#include "db/database_open.h"
#include "db/program_database.h"
#include "db/strategy_data.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::mutex* gHeldLock = nullptr;

DbWriteOutcome lockingHandler(DbWriteRequest& r) {
    std::lock_guard<std::mutex> lock(*gHeldLock);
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
        std::mutex& dataAccessLock = heldDatabase.dataAccessLock;
        gHeldLock = &dataAccessLock;
        AsyncDBWriter writer(ring.get());
        writer.setRingHandler(&lockingHandler);
        writer.start();
        dataAccessLock.lock();
        std::atomic<bool> entered{false};
        writer.postTask([&] {
            entered = true;
            std::lock_guard<std::mutex> lock(dataAccessLock);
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

void BM_WriterRows(benchmark::State& state) {
    const bool throughWriter = state.range(0) != 0;
    constexpr int kStrategies = 256;
    constexpr int kUpdatesEach = 16;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kestrune_writer_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder / "db");
    {
        ProgramDatabase pdb;
        openBackendDatabase(pdb, (folder / "db" / "tamsilk.db").string(), "Bench123");
        gDatabase = &pdb;
        std::vector<FutureStrategy> strategies(kStrategies);
        for (int i = 0; i < kStrategies; ++i) {
            strategies[i].id = i + 1;
            std::strcpy(strategies[i].user_id, "u1");
            std::strcpy(strategies[i].account_id, "A1");
            insertStrategy(pdb, strategies[i]);
        }
        DbWorkerPools pools;  // not pool objects: generation 0, written unchecked
        uint64_t handled = 0;
        for (auto _ : state) {
            if (throughWriter) {
                auto ring = std::make_unique<DbRequestRing>();
                AsyncDBWriter writer(ring.get());
                writer.setRingHandler(&databaseHandler);
                writer.start();
                for (int round = 0; round < kUpdatesEach; ++round) {
                    for (auto& s : strategies) {
                        s.status = round;
                        DbWriteRequest r = makeStrategyWrite(kDbStrategyStatus, s, &pools);
                        while (!writer.postRequest(r)) std::this_thread::yield();
                    }
                }
                writer.stop();
                state.counters["deduped"] = static_cast<double>(writer.ev_deduped.load());
            } else {
                for (int round = 0; round < kUpdatesEach; ++round) {
                    for (auto& s : strategies) {
                        s.status = round;
                        DbWriteRequest r = makeStrategyWrite(kDbStrategyStatus, s, &pools);
                        executeDbWriteRequest(pdb, r);
                    }
                }
            }
            handled += kStrategies * kUpdatesEach;
        }
        state.SetItemsProcessed(static_cast<int64_t>(handled));
        state.SetLabel(throughWriter ? "writer: batched, de-duplicated" : "one statement per request");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_WriterRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
