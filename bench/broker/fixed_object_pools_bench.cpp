// Claim and release of the order pool from 8 threads at once; afterwards every slot must be free
// again (no slot lost, no slot handed out twice).

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shared/runtime/fixed_object_pool.h"
#include "broker/fixed_object_pools.h"

namespace {

constexpr int kThreads = 8;

void BM_PoolClaimReleaseEightThreads(benchmark::State& state) {
  createFixedObjectPools();
  FixedObjectPool& pool = *g_order_pool;
  std::atomic<uint64_t> claims{0}, refused{0}, doubleReleases{0};
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        unsigned char record[kOrderRecordSize] = {};
        FixedObjectPool::Handle held[8];
        uint64_t local = 0, miss = 0, dup = 0;
        for (int round = 0; round < 20000; ++round) {
          for (auto& h : held) {
            h = pool.claim(record);
            if (h == 0) ++miss;
          }
          for (auto h : held) {
            if (h == 0) continue;
            if (!pool.release(h)) ++dup;
            if (pool.release(h)) ++dup;  // a second release of the same handle must fail
            ++local;
          }
        }
        claims.fetch_add(local);
        refused.fetch_add(miss);
        doubleReleases.fetch_add(dup);
      });
    }
    for (auto& t : threads) t.join();
  }
  state.SetItemsProcessed(static_cast<int64_t>(claims.load()));
  state.counters["slots_lost"] = static_cast<double>(pool.capacity() - pool.freeCount());
  state.counters["refused"] = static_cast<double>(refused.load());
  state.counters["bad_releases"] = static_cast<double>(doubleReleases.load());
  freeFixedObjectPools();
}
BENCHMARK(BM_PoolClaimReleaseEightThreads)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
