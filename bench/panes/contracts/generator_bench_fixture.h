#pragma once
// What the generator view's benchmarks share: latest ticks by code in place of the client proxy, and
// a month of 40 calls or puts of one underlying from 2500 in steps of 25, and a four-leg combination
// generated over them with its legs priced.

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "panes/contracts/combination_generator_view.h"
#include "shared/records/qk_tick.h"

namespace generator_bench {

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
  void loadMultilegCombination(tillerbay::ZRContract&, int) override {}
  bool findContract(uint32_t, const char* code, QKTick& out) override {
    auto it = byCode.find(code);
    if (it == byCode.end()) return false;
    out = it->second;
    return true;
  }
  bool hasWindow() const override { return false; }
  void postNotice(std::unique_ptr<tillerbay::UiNotice>) override {}
};

inline constexpr int kStrikes = 40;

inline panes::contracts::ContractList chain(int cp) {
  panes::contracts::ContractList out;
  for (int i = 0; i < kStrikes; ++i) {
    const double k = 2500 + 25 * i;
    char code[33];
    std::snprintf(code, sizeof code, "m2705-%c-%g", cp == 1 ? 'C' : 'P', k);
    auto c = std::make_unique<tillerbay::ZRContract>(code, tillerbay::kContractFutureOption);
    c->exchange_type = 0;
    std::snprintf(c->underlying, sizeof c->underlying, "m2705");
    std::snprintf(c->contractMonth, sizeof c->contractMonth, "m2705");
    std::snprintf(c->contractName, sizeof c->contractName, "%s", code);
    c->strikePrice = k;
    c->callOrPut = cp;
    c->multiplier = 10;
    c->minTick = 0.5;
    c->expireDate = 1900000000;
    out.push_back(std::move(c));
  }
  return out;
}

// The view generates an iron condor (kind 31) around 3000 over both chains, every leg at 40; the
// underlying it was given is returned.
inline std::unique_ptr<tillerbay::ZRContract> generateFourLegs(panes::contracts::CMultilegStrategyGenerateView& view,
                                                               Ticks& ticks) {
  ticks.set("m2705", 3000);
  view.setPageExchangeType(0);
  view.setChains(chain(1), chain(-1), nullptr, {}, {});
  auto underlying = std::make_unique<tillerbay::ZRContract>("m2705", tillerbay::kContractFuture);
  underlying->exchange_type = 0;
  view.setUnderlyingAndKind(underlying.get(), 31);
  for (const auto& leg : view.combination()->legList) ticks.set(leg->contract, 40);
  return underlying;
}

}  // namespace generator_bench
