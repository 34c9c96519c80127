#pragma once
// Chains for the option combination generator without a back end: options made as the selection
// pane hands them over (ascending strike), a contract table holding the underlying futures, and the
// latest ticks a test sets (the proxy's tick maps as the generator reads them).

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contract/frontend_contract_tables.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "core/code_page.h"
#include "panes/contracts/combination_generator_view.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/qk_tick.h"

namespace combination_test {

using panes::contracts::CMultilegStrategyGenerateView;
using panes::contracts::ContractList;
using tillerbay::ZRContract;

inline std::string gbk(const char* utf8) { return utf8ToAcpString(utf8); }
inline std::string utf8(const std::string& gbkText) { return acpToUtf8(gbkText.c_str()); }

// The latest ticks by code, set by the test.
class Ticks final : public tillerbay::ContractClientProxy {
 public:
  std::map<std::string, QKTick> byCode;
  void set(const char* code, double last, double bid = 0, double ask = 0) {
    QKTick t{};
    std::snprintf(t.instrumentId, sizeof t.instrumentId, "%s", code);
    t.lastPrice = last;
    t.bidPrice1 = bid;
    t.askPrice1 = ask;
    byCode[code] = t;
  }
  void loadMultilegCombination(ZRContract&, int) override {}
  bool findContract(uint32_t, const char* code, QKTick& out) override {
    auto it = byCode.find(code != nullptr ? code : "");
    if (it == byCode.end()) return false;
    out = it->second;
    return true;
  }
  bool hasWindow() const override { return false; }
  void postNotice(std::unique_ptr<tillerbay::UiNotice>) override {}
};

struct Futures {
  const char* code;
  double multiplier;
  int32_t expireDate;
};

// Futures of product "m" in the table of kind 0.
inline void listFutures(const std::vector<Futures>& futures) {
  auto table = std::make_shared<tillerbay::ContractTable>(64);
  for (const Futures& f : futures) {
    ContractTradeInfo* i = table->acquire(f.code);
    std::snprintf(i->contract, sizeof i->contract, "%s", f.code);
    i->kind = 2;
    std::snprintf(i->product, sizeof i->product, "m");
    std::snprintf(i->exchange, sizeof i->exchange, "DCE");
    std::snprintf(i->name, sizeof i->name, "%s", gbk("豆粕").c_str());
    i->minTick = 1;
    i->multiplier = f.multiplier;
    i->expireDate = f.expireDate;
  }
  tillerbay::replaceFrontendContractTable(0, table);
}

struct Month {
  const char* underlying;  // "m2409"; a stock-option month's underlying code such as "510050"
  const char* month;       // the options' contract month
  double multiplier;
  int exchangeType = 0;
  const char* account = "";
};

// The calls (1) or puts (-1) of a month at the strikes, ascending.
inline ContractList chain(const Month& m, int cp, const std::vector<double>& strikes) {
  ContractList out;
  const bool stock = m.exchangeType == 3;
  for (double k : strikes) {
    char code[33];
    if (stock)
      std::snprintf(code, sizeof code, "1000%s%04d", cp == 1 ? "1" : "2", static_cast<int>(k * 1000 + 0.5) % 10000);
    else
      std::snprintf(code, sizeof code, "%s-%c-%g", m.underlying, cp == 1 ? 'C' : 'P', k);
    auto c = std::make_unique<ZRContract>(code, stock ? tillerbay::kContractStockOption : tillerbay::kContractFutureOption);
    c->exchange_type = static_cast<uint32_t>(m.exchangeType);
    std::snprintf(c->underlying, sizeof c->underlying, "%s", m.underlying);
    std::snprintf(c->contractName, sizeof c->contractName, "%s", code);
    std::snprintf(c->contractMonth, sizeof c->contractMonth, "%s", m.month);
    std::snprintf(c->accountId, sizeof c->accountId, "%s", m.account);
    c->strikePrice = k;
    c->callOrPut = cp;
    c->multiplier = m.multiplier;
    c->minTick = stock ? 0.0001 : 0.5;
    c->expireDate = 1725000000;
    out.push_back(std::move(c));
  }
  return out;
}

inline std::vector<double> strikes(double from, double step, int count) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(from + step * i);
  return out;
}

inline std::unique_ptr<ZRContract> underlyingOf(const char* code, const char* nameUtf8, const char* month, int exchangeType,
                                                const char* account = "") {
  auto u = std::make_unique<ZRContract>(code, exchangeType == 3 ? tillerbay::kContractStock : tillerbay::kContractFuture);
  u->exchange_type = static_cast<uint32_t>(exchangeType);
  std::snprintf(u->contractName, sizeof u->contractName, "%s", gbk(nameUtf8).c_str());
  std::snprintf(u->contractMonth, sizeof u->contractMonth, "%s", month);
  std::snprintf(u->accountId, sizeof u->accountId, "%s", account);
  return u;
}

// The strikes of the generated legs, in leg order (0 for a futures leg).
inline std::vector<double> legStrikes(const CMultilegStrategyGenerateView& v) {
  std::vector<double> out;
  for (const auto& leg : v.legs()) out.push_back(leg.strike);
  return out;
}

}  // namespace combination_test
