// Resident memory of the contract tables: the kind's table as the instrument load fills it and each
// account's copy of it, against a reference that allocates the same capacity the way a table did
// before (every record zero-filled up front), all measured in one run. Arg: the contracts the table
// holds (its capacity is the kind's, 50,000). Each copy is used as an account uses it: every record
// read (the contract list) and the account's own fields written for 200 contracts. Copies share
// their records' pages until written, so the proportional figure (a shared page counted once in all)
// is the one for them; the resident figure counts a shared page once per copy that has read it. The
// figures are deltas of the whole process's memory, so they are approximate; the ratio is the one to
// watch.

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

double useAsAnAccount(FIX_STRING_OBJECT_POOL_MAP& table) {
  double sum = 0;
  ContractTradeInfo* records = table.records();
  for (int i = 0; i < table.used(); ++i) sum += records[i].multiplier;
  for (int i = 0; i < table.used() && i < 200 * 50; i += 50) {
    records[i].longMarginPerLot = 1000 + i;
    records[i].tdLongLots = 1;
  }
  return sum;
}

void BM_ContractTableResidentMemory(benchmark::State& state) {
  const int contracts = static_cast<int>(state.range(0));
  const int capacity = instrumentTableCapacity(0);
  double first = 0, perCopy = 0, perCopyProportional = 0, firstCopyProportional = 0, reference = 0;
  for (auto _ : state) {
    std::int64_t before = platform::os::residentMemoryBytes();
    auto table = std::make_unique<FIX_STRING_OBJECT_POOL_MAP>(capacity);
    fill(*table, contracts);
    first = mib(platform::os::residentMemoryBytes() - before);

    std::vector<std::unique_ptr<FIX_STRING_OBJECT_POOL_MAP>> copies;
    std::int64_t beforePss = platform::os::proportionalMemoryBytes();
    copies.emplace_back(copyContractTable(table.get()));
    benchmark::DoNotOptimize(useAsAnAccount(*copies.back()));
    firstCopyProportional = mib(platform::os::proportionalMemoryBytes() - beforePss);

    before = platform::os::residentMemoryBytes();
    beforePss = platform::os::proportionalMemoryBytes();
    for (int i = 0; i < kCopies; ++i) {
      copies.emplace_back(copyContractTable(table.get()));
      benchmark::DoNotOptimize(useAsAnAccount(*copies.back()));
    }
    perCopy = mib(platform::os::residentMemoryBytes() - before) / kCopies;
    perCopyProportional = mib(platform::os::proportionalMemoryBytes() - beforePss) / kCopies;

    before = platform::os::residentMemoryBytes();
    std::unique_ptr<ContractTradeInfo[]> upFront(new ContractTradeInfo[capacity]());
    benchmark::DoNotOptimize(upFront.get());
    reference = mib(platform::os::residentMemoryBytes() - before);
  }
  state.counters["first_table_MiB"] = first;
  state.counters["first_copy_proportional_MiB"] = firstCopyProportional;
  state.counters["per_account_copy_MiB"] = perCopy;
  state.counters["per_account_copy_proportional_MiB"] = perCopyProportional;
  state.counters["zero_filled_records_MiB"] = reference;
  state.counters["copy_vs_zero_filled"] = reference > 0 ? perCopyProportional / reference : 0;
}
BENCHMARK(BM_ContractTableResidentMemory)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
