// An option chain of the selection pane built from a contract table of 100,000 records (the calls of
// one series: the walk, the resolved descriptors and the strike order) against a plain loop over the
// same records with the same test, timed alternately in one run ("ratio", goal at most 1.5).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/contract_pickers.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "shared/records/contract_trade_info.h"
#include "support/ratio_timing.h"

namespace {

constexpr int kRecords = 100000, kSeries = 500;

// 500 series of 100 options each (50 strikes, call and put), the last one the chain asked for.
std::shared_ptr<tillerbay::ContractTable> table() {
  auto t = std::make_shared<tillerbay::ContractTable>(kRecords + 16);
  for (int i = 0; i < kRecords; ++i) {
    const int series = i / (kRecords / kSeries), strike = 2000 + 20 * ((i / 2) % 50), cp = i % 2 == 0 ? 1 : -1;
    char underlying[16], code[40];
    std::snprintf(underlying, sizeof underlying, "c%04d", series);
    std::snprintf(code, sizeof code, "%s-%c-%d", underlying, cp == 1 ? 'C' : 'P', strike);
    ContractTradeInfo* r = t->acquire(code);
    std::snprintf(r->contract, sizeof r->contract, "%.30s", code);
    std::snprintf(r->underlying, sizeof r->underlying, "%s", underlying);
    std::snprintf(r->product, sizeof r->product, "c");
    std::snprintf(r->exchange, sizeof r->exchange, "DCE");
    r->kind = 3;
    r->callOrPut = cp;
    r->isOption = true;
    r->strike = strike;
    r->minTick = 0.5;
    r->multiplier = 10;
  }
  return t;
}

void BM_ChainFromAHundredThousandRecordsAgainstAPlainLoop_Ratio(benchmark::State& state) {
  const std::shared_ptr<tillerbay::ContractTable> records = table();
  tillerbay::replaceFrontendContractTable(0, records);
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, "c%04d", kSeries - 1);
  const auto chain = [&] {
    std::vector<std::unique_ptr<tillerbay::ZRContract>> calls;
    collectOptionsOfSeries(0, 1, wanted, "", calls);
    std::stable_sort(calls.begin(), calls.end(), [](const auto& a, const auto& b) { return a->strikePrice < b->strikePrice; });
    return calls.size();
  };
  const auto plain = [&] {
    std::vector<std::string> codes;
    const ContractTradeInfo* r = records->records();
    const std::size_t n = std::strlen(wanted);
    for (int i = 0; i < records->used(); ++i)
      if (r[i].callOrPut == 1 && std::strncmp(r[i].underlying, wanted, n) == 0 && r[i].optionSeries[0] == '\0')
        codes.emplace_back(r[i].contract);
    return codes.size();
  };
  if (chain() != plain() || plain() == 0) {
    state.SkipWithError("the chain and the plain loop disagree");
    return;
  }
  std::vector<double> chainTimes, plainTimes;
  std::size_t sink = 0;
  for (auto _ : state) {
    chainTimes.push_back(bench_timing::microseconds([&] { sink += chain(); }));
    plainTimes.push_back(bench_timing::microseconds([&] { sink += plain(); }));
  }
  benchmark::DoNotOptimize(sink);
  tillerbay::resetFrontendContractTables();
  const double c = bench_timing::median(chainTimes), p = bench_timing::median(plainTimes);
  state.counters["chain_us"] = c;
  state.counters["plain_us"] = p;
  state.counters["ratio"] = p > 0 ? c / p : 0;
  state.SetLabel("50 calls out of 100,000 records vs a plain filtering loop (goal <= 1.5)");
}
BENCHMARK(BM_ChainFromAHundredThousandRecordsAgainstAPlainLoop_Ratio)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
