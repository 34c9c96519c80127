// Resident memory of account workers: 1 and 8 workers built (the pools are taken once, as zero pages),
// then the same workers with every pool slot touched once (what a full account would leave resident).
// Reported per worker in MB: the address space the worker reserves, the resident part after building
// and after touching.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "backend/worker/ctp_account_worker.h"

namespace {

// Resident and virtual bytes of this process, from the kernel's statistics file (0 where none).
void processMemory(double* residentBytes, double* virtualBytes) {
  std::ifstream statm("/proc/self/statm");
  double pagesVirtual = 0, pagesResident = 0;
  statm >> pagesVirtual >> pagesResident;
  *residentBytes = pagesResident * 4096.0;
  *virtualBytes = pagesVirtual * 4096.0;
}

template <class Pool>
void touchAll(Pool& pool) {
  for (uint32_t i = 0; i < pool.capacity(); ++i) {
    auto* p = pool.acquire(static_cast<int64_t>(i) + 1);
    if (p != nullptr) reinterpret_cast<volatile char*>(p)[0] = 1;
  }
}

void BM_WorkerResidentMemory(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  double built = 0, touched = 0, reserved = 0;
  for (auto _ : state) {
    double r0, v0, r1, v1, r2, v2;
    processMemory(&r0, &v0);
    std::vector<std::unique_ptr<CTPAccountWorker>> all;
    for (int i = 0; i < workers; ++i) all.push_back(std::make_unique<CTPAccountWorker>(nullptr, nullptr));
    processMemory(&r1, &v1);
    for (auto& w : all) {
      touchAll(w->batchPool());
      touchAll(w->legOrderPool());
      touchAll(w->strategyPool());
      touchAll(w->triggerLinePool());
      touchAll(w->multilegPool());
    }
    processMemory(&r2, &v2);
    built = (r1 - r0) / workers;
    touched = (r2 - r0) / workers;
    reserved = (v1 - v0) / workers;
    for (auto& w : all) w->clearAll();
  }
  state.counters["reserved_MB_per_worker"] = reserved / 1048576.0;
  state.counters["resident_built_MB_per_worker"] = built / 1048576.0;
  state.counters["resident_touched_MB_per_worker"] = touched / 1048576.0;
  state.counters["object_MB"] = static_cast<double>(sizeof(CTPAccountWorker)) / 1048576.0;
}
BENCHMARK(BM_WorkerResidentMemory)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
