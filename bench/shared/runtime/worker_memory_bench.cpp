// Resident memory of account workers (their three rings; a derived worker's pools come with it):
// workers constructed and started, against a reference block of the same size written with zeros up
// front (the way a worker was allocated before), in one run. The figures are deltas of the whole
// process's resident memory, so they are approximate; the ratio is the one to watch.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "shared/runtime/account_worker.h"
#include "platform/os/memory.h"

namespace {

constexpr int kWorkers = 8;

double mib(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

class IdleWorker : public AccountWorker {
 public:
  IdleWorker() : AccountWorker(0) {}
  ~IdleWorker() override { stopRunLoop(); }
};

void BM_WorkerResidentMemory(benchmark::State& state) {
  double perWorker = 0, reference = 0;
  for (auto _ : state) {
    std::int64_t before = platform::os::residentMemoryBytes();
    std::vector<std::unique_ptr<IdleWorker>> workers;
    for (int i = 0; i < kWorkers; ++i) {
      workers.push_back(std::make_unique<IdleWorker>());
      workers.back()->startRunLoop();
    }
    perWorker = mib(platform::os::residentMemoryBytes() - before) / kWorkers;
    workers.clear();

    before = platform::os::residentMemoryBytes();
    std::vector<void*> blocks;
    for (int i = 0; i < kWorkers; ++i) {
      void* p = ::operator new(sizeof(IdleWorker), std::align_val_t{64});
      std::memset(p, 0, sizeof(IdleWorker));
      benchmark::DoNotOptimize(p);
      blocks.push_back(p);
    }
    reference = mib(platform::os::residentMemoryBytes() - before) / kWorkers;
    for (void* p : blocks) ::operator delete(p, std::align_val_t{64});
  }
  state.counters["worker_object_MiB"] = static_cast<double>(sizeof(IdleWorker)) / (1024.0 * 1024.0);
  state.counters["per_started_worker_MiB"] = perWorker;
  state.counters["zero_filled_MiB"] = reference;
  state.counters["started_vs_zero_filled"] = reference > 0 ? perWorker / reference : 0;
}
BENCHMARK(BM_WorkerResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
