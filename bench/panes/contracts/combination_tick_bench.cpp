// A tick on a four-leg option combination in the generator view with its payoff preview refreshed,
// timed in the same iteration against what it stands for ("ratio"): the payoff model's own recompute
// of the same legs at the same prices (the goal: at most 1.2x).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "options/payoff/payoff_model.h"
#include "generator_bench_fixture.h"
#include "panes/contracts/combination_generator_view.h"
#include "shared/records/qk_tick.h"

namespace {

using generator_bench::Ticks;

using Clock = std::chrono::steady_clock;
using panes::contracts::CMultilegStrategyGenerateView;
using panes::contracts::ContractList;
using tillerbay::ZRContract;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void BM_TickWithPreviewAgainstModelRecompute(benchmark::State& state) {
  Ticks ticks;
  tillerbay::installContractClientProxy(&ticks);
  CMultilegStrategyGenerateView view;
  const auto underlying = generator_bench::generateFourLegs(view, ticks);
  options::OptionPayoffModel model;
  double viewSeconds = 0, modelSeconds = 0;
  int round = 0;
  for (auto _ : state) {
    const double price = 3000 + (++round % 2) * 4;
    ticks.set("m2705", price);
    const Clock::time_point t0 = Clock::now();
    view.onTick();
    view.refreshFromSnapshots();
    viewSeconds += seconds(t0);
    std::unique_ptr<ZRContract> copy(view.combination()->clone());
    copy->underlyingPrice = price;
    for (std::size_t i = 0; i < copy->legList.size(); ++i)
      copy->legList[i]->price = copy->legList[i]->costPrice = view.legPrice(static_cast<int>(i));
    const Clock::time_point t1 = Clock::now();
    model.underlyingPrice = price;
    model.setCombination(copy.release(), nullptr);
    model.recompute();
    modelSeconds += seconds(t1);
  }
  tillerbay::installContractClientProxy(nullptr);
  state.counters["ratio"] = viewSeconds / modelSeconds;
}
BENCHMARK(BM_TickWithPreviewAgainstModelRecompute);

}  // namespace
