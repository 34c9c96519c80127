// Id allocation from 1 and from 8 threads: an order reference is one atomic increment; an object
// id adds the flush request (a brief mutex and a wake-up of the flush thread).
#include "db/id_manager.h"

#include <benchmark/benchmark.h>

namespace {

IDManager& sharedIds() {
    static IDManager ids;  // no database: counters and flush requests only
    return ids;
}

void BM_OrderRef(benchmark::State& state) {
    IDManager& ids = sharedIds();
    for (auto _ : state) benchmark::DoNotOptimize(ids.nextOrderRef());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderRef)->Threads(1)->Threads(8)->UseRealTime();

void BM_ObjectId(benchmark::State& state) {
    IDManager& ids = sharedIds();
    for (auto _ : state) benchmark::DoNotOptimize(ids.nextStrategyId());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectId)->Threads(1)->Threads(8)->UseRealTime();

// Threads taking different kinds of ids touch different cache lines.
void BM_ObjectIdPerKind(benchmark::State& state) {
    IDManager& ids = sharedIds();
    const auto sequence = static_cast<IdSequence>(state.thread_index() % kIdSequenceCount);
    for (auto _ : state) benchmark::DoNotOptimize(ids.nextId(sequence));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectIdPerKind)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
