// What keeps the multi-leg property pane's values current: the valuation inputs gathered before each
// paint, the strategy-changed notice, the simulation sliders, the historical volatility of the
// underlying, the evaluated price point and the recalculation of the payoff curves.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "app/app_settings.h"
#include "app/frontend_tasks.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "contract/frontend_contract_tables.h"
#include "contract/strategy_contract.h"
#include "core/china_time.h"
#include "core/trace_print_utf8.h"
#include "panes/contracts/multileg/historical_volatility.h"
#include "panes/contracts/multileg/multileg_property_pane.h"
#include "panes/contracts/multileg/valuation_inputs.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/ui_thread_poster.h"

namespace panes::contracts::multileg_pane {

namespace pui = platform::ui;

namespace {

constexpr int kDayPeriod = 16;
// In seconds: 8 x 3600 = 28800, the distance of China time from UTC.
constexpr int kChinaOffset = 28800;

// Shared by all panes of the process, so the NaN trace in _set_fly_price is limited for them
// together, not for each pane.
std::atomic<std::int64_t> g_flyNanSecond{0};

// A rate that is not finite becomes 0.02. A negative rate passes through, and recalculateCurves
// then keeps the model's previous rate.
double interestRate() {
  const double r = appSettings().optionInterestRate;
  return std::isfinite(r) ? r : 0.02;
}

// The closes of the underlying's day bars, downloaded into the disk cache first.
std::optional<std::vector<double>> loadDailyCloses(const std::string& code, uint32_t exchangeKind) {
  tillerbay::ZRContract underlying(code.c_str(), exchangeKind == 3 ? 0 : 2);
  underlying.exchange_type = exchangeKind;
  underlying.downloadChartData(kDayPeriod, 0);
  const std::unique_ptr<tillerbay::ZROHLCDataSerial> series =
      tillerbay::KlineDiskCache::instance().loadSeries(underlying, kDayPeriod);
  // No series gives nullopt, which the caller can tell from a series without bars, returned as an
  // empty vector.
  if (!series) return std::nullopt;
  std::vector<double> closes;
  for (std::int32_t i = 0; i < series->count(); ++i) closes.push_back(series->closes[i]);
  return closes;
}

}  // namespace

// --- valuation inputs ---

std::int64_t CDockingMultiLegPropertyWnd::clockNow() const { return clock ? clock() : nowSeconds(); }

// Runs in three phases: the strategy lookup without the lock, the gathering of pane state under
// dataMutex, and the cache update after the lock is released. Without a contract it returns early
// and greekCache_ keeps its last contents.
void CDockingMultiLegPropertyWnd::refreshValuationInputs() {
  std::shared_ptr<FutureStrategy> record;
  if (strategy_) record = getClientFutureStrategy(strategy_->id);
  multileg::ValuationRequest request;
  bool positionBasis = false;
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    positionBasis = usePosition;
    if (!contract_) return;
    subscribeLegUnderlyings();
    const std::int64_t now = clockNow();
    // A simulatedDate of 0 means that no date is simulated.
    valuationTime = simulatedDate != 0 ? simulatedDate : now;
    // The list stays empty unless a strategy record exists and strategyPositionsApply accepts its
    // identity and account for this contract. At most kLegSlots legs are copied.
    std::vector<multileg::StrategyLegPosition> positions;
    if (record) {
      QKClientProxy* proxy = clientProxy();
      const bool accountUsable =
          proxy == nullptr || (contract_->accountId[0] != '\0' && proxy->isAccountLoggedIn(contract_->accountId));
      const multileg::StrategyIdentity who{record->id, record->user_id, record->account_id};
      if (multileg::strategyPositionsApply(who, accountUsable, *contract_)) {
        for (int i = 0; i < record->leg_count && i < kLegSlots; ++i)
          positions.push_back({record->legs[i].contract, static_cast<double>(record->legs[i].accumulate_quantity)});
      }
    }
    multileg::SimulationSettings simulation;
    simulation.simulatedUnderlyingPrice = simulatedUnderlyingPrice;
    simulation.simulatedDate = simulatedDate;
    simulation.simulatedVolatility = simulatedVolatility;
    simulation.simulatedRate = simulatedRate;
    simulation.simulatedCarry = simulatedCarry;
    std::copy(std::begin(simConfigIncrements), std::end(simConfigIncrements), simulation.simConfigIncrements);
    std::copy(std::begin(simPositionIncrements), std::end(simPositionIncrements), simulation.simPositionIncrements);
    // Exchange types above 7 get no table, and findContractInfo then answers null for every code.
    const std::shared_ptr<tillerbay::ContractTable> table =
        contract_->exchange_type <= 7 ? tillerbay::frontendContractTable(static_cast<int>(contract_->exchange_type)) : nullptr;
    multileg::ValuationSources sources;
    // The lambdas refer to this pane and to the local table, so sources must not be used beyond
    // this scope.
    sources.lookupPrice = [this](const char* code, int basis) { return lookupPrice(code, basis); };
    sources.findContractInfo = [&table](const char* code) -> const ContractTradeInfo* {
      return table ? table->find(code) : nullptr;
    };
    request = multileg::buildValuationInputs(*contract_, simulation, positions, interestRate(), now, sources);
  }
  // Uses the request and the copy of usePosition taken under the lock, so both come from the same
  // moment.
  greekCache_.update(request.inputs, positionBasis, request.scenario);
}

// --- messages ---

void CDockingMultiLegPropertyWnd::onStrategyChanged(const char* text) {
  // An id of 0 is treated as no id, and a notice about another strategy is ignored.
  const int64_t id = leadingStrategyId(text);
  if (!strategy_ || id == 0 || id != strategy_->id) return;
  std::shared_ptr<FutureStrategy> fresh = getClientFutureStrategy(id);
  if (!fresh) return;
  // With the same number of legs the record is swapped in place and the combination stays bound. A
  // different number needs a full rebinding, because the contract's legs no longer match the
  // record's.
  if (fresh->leg_count == strategyLegCount_) {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    strategy_ = fresh;
    subscribeStrategySnapshot(id);
  } else {
    // The strategy gained or lost legs: the combination is built again from its legs (a copy of the
    // bound one would keep the legs it no longer has), else the bound one is copied.
    std::unique_ptr<ZRContract> copy(tillerbay::strategyContract(fresh.get()));
    {
      const std::lock_guard<std::recursive_mutex> lock(dataMutex);
      if (!copy && contract_) copy.reset(contract_->clone());
    }
    bindCombination(sourceChartPane_, copy.get(), fresh);
  }
  repaint();
}

// Only the simulated value is stored here. The next paint passes it to the Greek cache through
// refreshValuationInputs, and the payoff curves take it at the next recalculateCurves.
void CDockingMultiLegPropertyWnd::onSliderMoved(pui::HWND slider) {
  const std::lock_guard<std::recursive_mutex> lock(dataMutex);
  if (slider == dateSlider_.hwnd()) {
    if (contract_) simulatedDate = multileg::simulatedDateAt(clockNow(), contract_->expireDay(), dateSlider_.value);
  } else if (slider == priceSlider_.hwnd()) {
    // The slider holds a relative change, not a price, so the result depends on the
    // underlyingPrice of this moment.
    simulatedUnderlyingPrice = multileg::simulatedPriceAt(priceSlider_.value, underlyingPrice);
  } else if (slider == volSlider_.hwnd()) {
    simulatedVolatility = volSlider_.value;
  }
  repaint();
}

// The curves come first because recalculateCurves sets the combinationIV that the slider is moved
// to. Only the slider is clamped to its range: a combinationIV above maxValue puts it at maxValue
// and itself stays unchanged.
void CDockingMultiLegPropertyWnd::onRecompute(bool moveVolatilitySlider) {
  std::shared_ptr<FutureStrategy> record;
  if (strategy_) record = getClientFutureStrategy(strategy_->id);
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    recalculateCurves(contract_.get(), record);
    if (moveVolatilitySlider && volSlider_.hwnd() != nullptr) {
      volSlider_.value = std::min(volSlider_.maxValue, std::max(volSlider_.minValue, payoffModel_.combinationIV));
      pui::InvalidateRect(volSlider_.hwnd(), nullptr, true);
    }
  }
  repaint();
}

// --- historical volatility ---

void CDockingMultiLegPropertyWnd::postHistoricalVolatilityJob() {
  // The job captures the code, the loader and a pane reference by value, since the pane may be
  // gone before the closes are loaded. As it is posted under this pane, restoreRememberedBinding
  // holds off until it is done.
  if (!contract_) return;
  const std::string code = contract_->underlying;
  const uint32_t kind = contract_->exchange_type;
  const ui::docking::PaneRef ref = getPaneRef();
  multileg::DailyCloseLoader load = dailyCloseLoader;
  if (!load) load = [kind](const std::string& underlying) { return loadDailyCloses(underlying, kind); };
  qk_frontend_tasks::post(this, [code, load, ref] {
    const double volatility = multileg::cachedHistoricalVolatility(code, load);
    postUiFunction([ref, volatility] {
      // The cast gives null both for a pane that no longer exists and for one of another type, and
      // the result is then dropped.
      auto* pane = dynamic_cast<CDockingMultiLegPropertyWnd*>(ref.resolve());
      if (pane == nullptr) return;
      {
        const std::lock_guard<std::recursive_mutex> lock(pane->dataMutex);
        pane->historicalVolatility = volatility;
      }
      pane->computeHistoricalVolatility();
    });
  });
}

// Applies a volatility that is already stored: contract types 1 to 3 first get a fresh price
// point, then a recalculation is posted for any type, provided the pane has a window.
void CDockingMultiLegPropertyWnd::computeHistoricalVolatility() {
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    if (!contract_) return;
    if (contract_->contractType >= 1 && contract_->contractType <= 3) refreshCurrentPricePoint();
  }
  if (hwnd() != nullptr) pui::PostMessage(hwnd(), kRecomputeMessage, 1, 0);
}

// --- the evaluated price point and the curves ---

void CDockingMultiLegPropertyWnd::refreshCurrentPricePoint() {
  // Missing quotes count as 0, not NaN, so _set_fly_price still accepts the point: with a first
  // leg at 12.5 and no quote for the second, it receives 12.5, 0, 0, 0. It takes no lock itself;
  // computeHistoricalVolatility and refreshLegPrices hold dataMutex when they call it.
  if (!contract_ || closing()) return;
  double prices[kLegSlots] = {};
  double u = 0;
  if (!quotePrice(contract_->underlying, u)) u = 0;
  for (std::size_t i = 0; i < contract_->legList.size() && i < kLegSlots; ++i) {
    const tillerbay::ZRContractLeg* leg = contract_->legList[i].get();
    if (leg == nullptr || !quotePrice(leg->contract, prices[i])) prices[i] = 0;
  }
  _set_fly_price(static_cast<std::int32_t>(clockNow()), u, prices[0], prices[1], prices[2], prices[3]);
}

void CDockingMultiLegPropertyWnd::refreshLegPrices() {
  const std::lock_guard<std::recursive_mutex> lock(dataMutex);
  if (!contract_ || closing()) return;
  double prices[kLegSlots] = {};
  QKClientProxy* proxy = clientProxy();
  for (std::size_t i = 0; i < contract_->legList.size() && i < kLegSlots; ++i) {
    const tillerbay::ZRContractLeg* leg = contract_->legList[i].get();
    QKTick tick{};
    // A leg without a tick keeps the price 0 from the initialisation.
    if (leg == nullptr || proxy == nullptr ||
        !proxy->ticks().getLatestTick(static_cast<int>(contract_->exchange_type), leg->contract, tick))
      continue;
    // A leg with direction 1 is valued at the bid and any other at the ask: with bid 10.2 and ask
    // 10.4 that is 10.2 or 10.4. DBL_MAX marks a side without a quote, and the last price replaces
    // it.
    const double side = leg->direction == 1 ? tick.bidPrice1 : tick.askPrice1;
    prices[i] = side == DBL_MAX ? tick.lastPrice : side;
  }
  // The first leg decides for the whole set. If its price is 0, the other ticks are dropped too;
  // contract types 1 to 3 then fall back to quotePrice, and other types keep their earlier prices.
  if (prices[0] != 0) {
    _set_fly_price(static_cast<std::int32_t>(clockNow()), underlyingPrice, prices[0], prices[1], prices[2], prices[3]);
  } else if (contract_->contractType >= 1 && contract_->contractType <= 3) {
    refreshCurrentPricePoint();
  }
}

// One NaN leg price rejects the whole update before anything is assigned, so the earlier prices,
// costs and curves stay consistent with each other.
void CDockingMultiLegPropertyWnd::_set_fly_price(std::int32_t time, double u, double l1, double l2, double l3,
                                                 double l4) {
  const double legs[kLegSlots] = {l1, l2, l3, l4};
  for (double l : legs) {
    if (!std::isnan(l)) continue;
    if (firstInWallClockSecond(g_flyNanSecond))
      TracePrintUtf8("[nan-diag] _set_fly_price 拦截: u=%f l1=%f l2=%f l3=%f l4=%f\n", u, l1, l2, l3, l4);
    return;
  }
  underlyingPrice = u;
  std::copy(std::begin(legs), std::end(legs), legPrices);
  std::shared_ptr<FutureStrategy> record;
  if (strategy_) record = getClientFutureStrategy(strategy_->id);
  if (record) {
    for (int i = 0; i < record->leg_count && i < kLegSlots; ++i) {
      const FutureStrategyLeg& leg = record->legs[i];
      // Uses the legPrices assigned just above. A held leg without an average cost is taken at its
      // present price and so starts with no profit or loss: quantity 3, average 0 and price 12.5
      // give a cost of 12.5. A leg with quantity 0 costs 0.
      legSimulatedCosts[i] = leg.accumulate_quantity != 0 && leg.num != 0
                                 ? (legAverageCosts[i] != 0 ? legAverageCosts[i] : legPrices[i])
                                 : 0.0;
    }
  }
  priceTime = time;
  recalculateCurves(contract_.get(), record);
  repaint();
}

// Works on a clone of the contract, applies the positions or simulated quantities to it, and hands
// it to payoffModel_; the bound contract is not modified.
void CDockingMultiLegPropertyWnd::recalculateCurves(const ZRContract* contract,
                                                    const std::shared_ptr<FutureStrategy>& strategy) {
  const std::lock_guard<std::recursive_mutex> lock(dataMutex);
  // The mutex is recursive, so a nested call on the same thread gets past the lock, and this flag
  // is what stops it. The posted message repeats the calculation later, so the change that caused
  // the call still reaches the curves.
  if (recalcBusy) {
    TracePrintUtf8("[MULTILEG-RECALC] 重算被占用标志挡下, 补投一次(轴/参数变更不丢)\n");
    if (hwnd() != nullptr) pui::PostMessage(hwnd(), kRecomputeMessage, 0, 0);
    return;
  }
  if (contract == nullptr) return;
  // Set only after the null test, so that early return cannot leave the flag on and block later
  // calculations.
  recalcBusy = true;
  std::unique_ptr<ZRContract> copy(contract->clone());
  int positions[kLegSlots] = {};
  bool found = false;
  if (strategy) {
    // The quantities come from the record looked up now, not from the one passed in, which may be
    // older.
    if (std::shared_ptr<FutureStrategy> live = getClientFutureStrategy(strategy->id)) {
      found = true;
      for (int i = 0; i < live->leg_count && i < kLegSlots; ++i) positions[i] = live->legs[i].accumulate_quantity;
    }
  }
  // With all positions at 0 the legs' configured quantities are used even when usePosition is on,
  // so a strategy without holdings still has curves.
  const bool positionMode = found && usePosition &&
                            std::any_of(std::begin(positions), std::end(positions), [](int p) { return p != 0; });
  for (std::size_t i = 0; i < copy->legList.size(); ++i) {
    tillerbay::ZRContractLeg* leg = copy->legList[i].get();
    if (leg == nullptr || i >= kLegSlots) continue;
    if (positionMode) {
      // The sign moves into the direction: a position of -3 becomes num 3 with direction -1. In
      // the other branch a leg of 2 with an increment of 1 becomes 3 and keeps its direction.
      leg->num = std::abs(positions[i]);
      leg->direction = positions[i] >= 0 ? 1 : -1;
    } else {
      leg->num += simConfigIncrements[i];
    }
    leg->costPrice = legSimulatedCosts[i];
    leg->price = legPrices[i];
  }
  if (payoffModel_.needsCentring) payoffModel_.zoom = 3;
  payoffModel_.underlyingPrice = simulatedUnderlyingPrice != kUnset ? simulatedUnderlyingPrice : underlyingPrice;
  // A simulated date comes first, then the time of the last accepted prices, and the clock only
  // when there has been no price yet.
  const std::int64_t when = simulatedDate != 0 ? simulatedDate : (priceTime != 0 ? priceTime : clockNow());
  payoffModel_.valuationTime =
      static_cast<std::int32_t>(floorToHour(when, copy->exchange_type == 7 ? 0 : kChinaOffset));
  // Without a simulated volatility, useCommonIV is off and combinationIV carries the historical
  // volatility.
  payoffModel_.useCommonIV = simulatedVolatility != kUnset;
  payoffModel_.combinationIV = payoffModel_.useCommonIV ? simulatedVolatility : historicalVolatility;
  const double rate = interestRate();
  if (rate >= 0) payoffModel_.riskFreeRate = rate;
  const char* title = strategy ? strategy->strategy_name : copy->longName;
  // The name must be copied before setCombination: title may point into copy, which is released to
  // the model there and must not be used afterwards.
  std::snprintf(payoffModel_.name, sizeof payoffModel_.name, "%s", title);
  payoffModel_.setCombination(copy.release(), strategy.get());
  payoffModel_.recompute();
  payoffModel_.positionMode = usePosition;
  payoffChart_.payoffModel = &payoffModel_;
  // The axes are rebuilt from the model's results, so this has to follow recompute.
  payoffChart_.rebuildAxes();
  recalcBusy = false;
  ++recalculations_;
  setDirty();
}

// Kind 1 selects the x axis and any other value the y axis. The mode itself is not checked here,
// but loadState accepts only 0 to 4 for x and 0 to 6 for y, so a new mode needs those limits
// raised to survive a reload.
void CDockingMultiLegPropertyWnd::setAxisMode(int kind, int mode) {
  {
    const std::lock_guard<std::recursive_mutex> lock(dataMutex);
    payoffModel_.needsCentring = true;
    if (kind == 1) {
      payoffModel_.xAxis = mode;
    } else {
      payoffModel_.yAxis = mode;
    }
  }
  // Comes after the mode is set, so the saved state holds the new one, and outside the inner lock
  // scope.
  saveWindowState();
  std::shared_ptr<FutureStrategy> record;
  if (strategy_) record = getClientFutureStrategy(strategy_->id);
  recalculateCurves(contract_.get(), record);
}

}  // namespace panes::contracts::multileg_pane
