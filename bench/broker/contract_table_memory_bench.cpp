// Resident memory of the contract tables: the kind's table as the instrument load fills it and each
// account's copy of it, against a reference that allocates the same capacity the way a table did
// before (every record zero-filled up front), all measured as resident memory in one run. Arg: the
// contracts the table holds (its capacity is the kind's, 50,000). The figures are deltas of the
// whole process's resident memory, so they are approximate; the ratio is the one to watch.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "broker/instrument_tables.h"
#include "platform/os/memory.h"

namespace {

constexpr int kCopies = 4;

double mib(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

void fill(FIX_STRING_OBJECT_POOL_MAP& table, int contracts) {
  char code[16];
  for (int i = 0; i < contracts; ++i) {
    std::snprintf(code, sizeof code, "c%06d", i % 1000000);
    ContractTradeInfo* record = table.acquire(code);
    if (record == nullptr) break;
    std::memcpy(record->contract, code, std::strlen(code));
    record->multiplier = 10;
  }
}

void BM_ContractTableResidentMemory(benchmark::State& state) {
  const int contracts = static_cast<int>(state.range(0));
  const int capacity = instrumentTableCapacity(0);
  double first = 0, perCopy = 0, reference = 0;
  for (auto _ : state) {
    std::int64_t before = platform::os::residentMemoryBytes();
    auto table = std::make_unique<FIX_STRING_OBJECT_POOL_MAP>(capacity);
    fill(*table, contracts);
    first = mib(platform::os::residentMemoryBytes() - before);

    before = platform::os::residentMemoryBytes();
    std::vector<std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP>> copies;
    for (int i = 0; i < kCopies; ++i) copies.emplace_back(copyContractTable(table.get()));
    perCopy = mib(platform::os::residentMemoryBytes() - before) / kCopies;

    before = platform::os::residentMemoryBytes();
    std::unique_ptr<ContractTradeInfo[]> upFront(new ContractTradeInfo[capacity]());
    benchmark::DoNotOptimize(upFront.get());
    reference = mib(platform::os::residentMemoryBytes() - before);
  }
  state.counters["first_table_MiB"] = first;
  state.counters["per_account_copy_MiB"] = perCopy;
  state.counters["zero_filled_records_MiB"] = reference;
  state.counters["copy_vs_zero_filled"] = reference > 0 ? perCopy / reference : 0;
}
BENCHMARK(BM_ContractTableResidentMemory)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
