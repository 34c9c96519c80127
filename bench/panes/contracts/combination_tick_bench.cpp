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
#include "panes/contracts/combination_generator_view.h"
#include "shared/records/qk_tick.h"

namespace {

using Clock = std::chrono::steady_clock;
using panes::contracts::CMultilegStrategyGenerateView;
using panes::contracts::ContractList;
using tillerbay::ZRContract;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The latest ticks by code.
class Ticks final : public tillerbay::ContractClientProxy {
 public:
  std::map<std::string, QKTick> byCode;
  void set(const std::string& code, double last) {
    QKTick& t = byCode[code];
    std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", code.c_str());
    t.lastPrice = last;
    t.bidPrice1 = last - 0.5;
    t.askPrice1 = last + 0.5;
  }
  void loadMultilegCombination(ZRContract&, int) override {}
  bool findContract(uint32_t, const char* code, QKTick& out) override {
    auto it = byCode.find(code);
    if (it == byCode.end()) return false;
    out = it->second;
    return true;
  }
  bool hasWindow() const override { return false; }
  void postNotice(std::unique_ptr<tillerbay::UiNotice>) override {}
};

ContractList chain(int cp) {
  ContractList out;
  for (int i = 0; i < 40; ++i) {
    const double k = 2500 + 25 * i;
    char code[33];
    std::snprintf(code, sizeof code, "m2705-%c-%g", cp == 1 ? 'C' : 'P', k);
    auto c = std::make_unique<ZRContract>(code, tillerbay::kContractFutureOption);
    c->exchange_type = 0;
    std::snprintf(c->underlying, sizeof c->underlying, "m2705");
    std::snprintf(c->contractMonth, sizeof c->contractMonth, "m2705");
    c->strikePrice = k;
    c->callOrPut = cp;
    c->multiplier = 10;
    c->minTick = 0.5;
    c->expireDate = 1900000000;
    out.push_back(std::move(c));
  }
  return out;
}

void BM_TickWithPreviewAgainstModelRecompute(benchmark::State& state) {
  Ticks ticks;
  tillerbay::installContractClientProxy(&ticks);
  ticks.set("m2705", 3000);
  CMultilegStrategyGenerateView view;
  view.setPageExchangeType(0);
  view.setChains(chain(1), chain(-1), nullptr, {}, {});
  auto underlying = std::make_unique<ZRContract>("m2705", tillerbay::kContractFuture);
  underlying->exchange_type = 0;
  view.setUnderlyingAndKind(underlying.get(), 31);  // 铁鹰: four legs
  for (const auto& leg : view.combination()->legList) ticks.set(leg->contract, 40);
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
