// Loading the chart model's bar series: the chart's period, the fixed study periods resampled from
// the one-minute bars, the underlying, and a combination built from its legs' bars.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/market_data_source.h"
#include "chart/engine/series/kline_disk_cache.h"
#include "chart/engine/series/replay_bar_files.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/model/chart_model_owner.h"
#include "chart/model/series_sources.h"
#include "chart/model/spread_series_cache.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/trace_print_utf8.h"
#include "shared/records/contract_trade_info.h"
#include "transport/proxy/client_proxy.h"

namespace chart::model {

using tillerbay::KlineDiskCache;
using tillerbay::ZRContract;
using tillerbay::ZROHLCDataSerial;

namespace {

int32_t zoneOffsetOf(const ZRContract& contract) { return contract.exchange_type == 7 ? 0 : 28800; }

std::unique_ptr<ZROHLCDataSerial> loadBars(const ZRContract& contract, int32_t period) {
  return KlineDiskCache::instance().loadSeries(contract, period);
}

// The bars of the seconds period from the Monday four weeks before this week's on.
std::unique_ptr<ZROHLCDataSerial> recentSecondsBars(const ZRContract& contract, int32_t period) {
  auto loaded = loadBars(contract, period);
  if (!loaded || loaded->count() == 0) return loaded;
  const auto cutoff = static_cast<double>(fourWeeksBackMonday(zoneOffsetOf(contract)));
  const int32_t first = loaded->lowerBound(cutoff);
  // No bar at or after the cut-off keeps nothing; never a range starting before the first bar.
  if (first < 0) return std::unique_ptr<ZROHLCDataSerial>(loaded->cloneRange(0, -1));
  return std::unique_ptr<ZROHLCDataSerial>(loaded->cloneRange(first, loaded->count() - 1));
}

std::unique_ptr<ZROHLCDataSerial> resampled(const ZROHLCDataSerial& from, int32_t period) {
  return std::unique_ptr<ZROHLCDataSerial>(from.resampleToPeriod(period));
}

double tableMultiplier(const tillerbay::ZRContractLeg& leg, uint32_t exchangeType, bool* known) {
  const auto info = tillerbay::findContractTradeInfo(leg.contract, leg.contractType, static_cast<int>(exchangeType));
  *known = info != nullptr;
  return info ? info->multiplier : 0.0;
}

// Whether the bar files a load of the shown contract at the period cuts are the replay's own: written
// wholly from the local service's answer since the replay last started, so they end where it stands.
bool barFilesOfTheReplay(const ZRContract& shown, int32_t period) {
  const auto own = [](const char* code, uint32_t kind, uint32_t exchangeType, int32_t p) {
    ZRContract file(code, kind);
    file.exchange_type = exchangeType;
    return tillerbay::isBarFileOfTheReplay(file, p);
  };
  if (shown.isMultiLeg) {
    return std::all_of(shown.legList.begin(), shown.legList.end(), [&](const auto& leg) {
      return own(leg->contract, static_cast<uint32_t>(leg->contractType), shown.exchange_type, period);
    });
  }
  if (!tillerbay::isBarFileOfTheReplay(shown, period == 0 ? 2 : period) || !tillerbay::isBarFileOfTheReplay(shown, 6))
    return false;
  if (shown.underlying[0] == '\0') return true;
  const uint32_t kind = (shown.contractType == 2 || shown.contractType == 3) ? 2u : 0u;
  return own(shown.underlying, kind, shown.exchange_type, period);
}

}  // namespace

bool everyLegKnown(const ZRContract& contract) {
  return std::all_of(contract.legList.begin(), contract.legList.end(), [&](const auto& leg) {
    bool known = false;
    tableMultiplier(*leg, contract.exchange_type, &known);
    return known;
  });
}

double largestLegMultiplier(const ZRContract& contract) {
  double largest = 0.0;
  for (const auto& leg : contract.legList) {
    bool known = false;
    largest = std::max(largest, tableMultiplier(*leg, contract.exchange_type, &known));
  }
  return largest;
}

std::unique_ptr<ZROHLCDataSerial> loadUnderlyingSeriesFromDiskCache(const ZRContract& contract, int32_t period) {
  if (contract.underlying[0] == '\0') return nullptr;
  const uint32_t kind = (contract.contractType == 2 || contract.contractType == 3) ? 2u : 0u;
  ZRContract underlying(contract.underlying, kind);
  underlying.exchange_type = contract.exchange_type;
  if (const auto info = tillerbay::findContractTradeInfo(contract.underlying, static_cast<int>(kind),
                                              static_cast<int>(contract.exchange_type))) {
    std::snprintf(underlying.contractName, sizeof underlying.contractName, "%s", info->name);
  }
  auto series = loadBars(underlying, period);
  if (!series) return nullptr;
  if (kind == 0) {
    char name[sizeof underlying.contractName + sizeof underlying.stockCode + 2];
    std::snprintf(name, sizeof name, "%s-%s", underlying.contractName, underlying.stockCode);
    series->setName(name);
  }
  series->updateRange();
  return series;
}

void ZRContractStatistics::reloadSeries(bool replayBeganAgain) {
  ZRContract* shown = contract_.get();
  if (shown == nullptr) return;
  // A period series a reload keeps has its ticks.
  catchUpPeriodSeries();
  baseSeries.reset();
  if (shown->isMultiLeg) {
    if (periodType >= 2 && periodType <= 20) baseSeries = buildCombinationSeries(*shown, periodType);
    const bool anyPriceMode = std::any_of(shown->legList.begin(), shown->legList.end(),
                                          [](const auto& leg) { return leg->priceMode != 0; });
    if (!baseSeries && anyPriceMode) {
      // The chart stays empty until the spread series arrives.
      bars = nullptr;
      displaySeries.reset();
    }
  } else {
    if (periodType == 0) {
      baseSeries = loadBars(*shown, 2);
      if (baseSeries) baseSeries->period = 0;
    } else if (periodType >= 6) {
      baseSeries = loadBars(*shown, periodType);
    } else {
      baseSeries = recentSecondsBars(*shown, periodType);
    }
    if (periodType == 4) series15s = loadBars(*shown, 4);
    series5s = loadBars(*shown, 2);
    series1m = loadBars(*shown, 6);
    if (series1m) {
      series5m = resampled(*series1m, 8);
      series15m = resampled(*series1m, 10);
      series30m = resampled(*series1m, 11);
      seriesDay = resampled(*series1m, 16);
    }
  }
  underlyingSeries = loadUnderlyingSeriesFromDiskCache(*shown, periodType);
  underlyingBars = underlyingSeries.get();

  // Bars that may reach past the replay (the maker's service) are cut at its start; the local service's
  // end where the replay stands and are kept whole, unless the replay began again since they were
  // served (a file not written wholly since its latest start may hold the days an earlier run played).
  if (shown->exchange_type == 4 &&
      (replayBeganAgain || !marketDataServesThePlayedReplayOnly() || !barFilesOfTheReplay(*shown, periodType))) {
    if (QKClientProxy* proxy = clientProxy()) cutAtReplayClock(*shown, proxy->getReplayClockTime());
  }
  if (baseSeries) baseSeries->updateRange();
  if (underlyingSeries) underlyingSeries->updateRange();
}

void ZRContractStatistics::startSeriesForTicks() {
  const ZRContract* shown = contract_.get();
  if (shown == nullptr || shown->isMultiLeg || baseSeries) return;
  baseSeries = std::make_unique<ZROHLCDataSerial>(shown->contract, periodType == 0 ? 2 : periodType, 0);
  baseSeries->timeZoneOffset = zoneOffsetOf(*shown);
  if (periodType == 0) baseSeries->period = 0;
  displaySeries.reset(baseSeries->clone());
  bars = displaySeries.get();
  lastCloseBars = displaySeries.get();
}

void ZRContractStatistics::cutAtReplayClock(const ZRContract& shown, int64_t clock) {
  const int64_t lastMinute = series1m && series1m->count() > 0 ? series1m->lastTime() : 0;
  if (clock <= 0) {
    TracePrintUtf8("[回放K线] [!] %s 本次加载未截断(cutoff=%lld, 回放器未就绪?) m1尾=%lld\n", shown.contract,
                   static_cast<long long>(clock), static_cast<long long>(lastMinute));
    return;
  }
  const auto cutoff = static_cast<int32_t>(std::min<int64_t>(clock, INT32_MAX));
  int32_t dropped = 0;
  for (SeriesPtr* cut : {&baseSeries, &series1m, &series5m, &series15m, &series30m, &seriesDay, &underlyingSeries})
    if (*cut) dropped += (*cut)->truncateFrom(cutoff);
  if (dropped == 0) return;
  const int64_t tail = series1m && series1m->count() > 0 ? series1m->lastTime() : 0;
  TracePrintUtf8("[回放K线] %s 截掉回放起始点(x>=%lld)之后历史 bar %d 根(各周期合计), 截后 m1 尾=%lld(%s cutoff), 从断口拼接\n",
                 shown.contract, static_cast<long long>(clock), dropped, static_cast<long long>(tail),
                 (tail < 1 || tail < clock) ? "[OK]<" : "[!!]仍>=");
}

ZRContractStatistics::SeriesPtr ZRContractStatistics::buildCombinationSeries(const ZRContract& combination,
                                                                             int32_t period) {
  const auto& legs = combination.legList;
  if (legs.empty()) return nullptr;
  const auto withMode = std::count_if(legs.begin(), legs.end(), [](const auto& leg) { return leg->priceMode != 0; });
  // Every leg by its bid or ask: the spread of the legs' recorded ticks. Some legs by the last price
  // (a spread maker's leg B): the recorded ticks carry no last price, so the legs' bars make the
  // spread, as they do when no leg has a price mode.
  if (withMode == static_cast<std::ptrdiff_t>(legs.size())) {
    SpreadRequest request = spreadRequestOf(combination);
    request.window = ownerPane != nullptr ? ownerPane->window() : nullptr;
    auto answer = SpreadSeriesCache::instance().seriesFor(request, period);
    if (answer.downloading) isDownloading = true;
    return std::move(answer.series);
  }

  barSeriesList.clear();
  const bool several = legs.size() >= 2;
  // A leg the contract tables do not know has no multiplier: no series rather than a wrong spread.
  if (several && !everyLegKnown(combination)) return nullptr;
  const double largest = largestLegMultiplier(combination);
  if (several && largest <= 0) return nullptr;
  for (const auto& leg : legs) {
    ZRContract descriptor(leg->contract, static_cast<uint32_t>(leg->contractType));
    descriptor.exchange_type = combination.exchange_type;
    auto series = loadBars(descriptor, period);
    if (!series) continue;
    if (!barSeriesList.empty()) {
      if (series->count() > 0) leg->price = series->valueAt(series->count() - 1);
      series.reset(series->alignTo(*barSeriesList.front()));
    }
    barSeriesList.push_back(std::move(series));
  }
  if (barSeriesList.empty()) return nullptr;

  const ZROHLCDataSerial& first = *barSeriesList.front();
  const int32_t n = first.count();
  auto spread = std::make_unique<ZROHLCDataSerial>(combination.contractName, period, n, first.times);
  spread->timeZoneOffset = zoneOffsetOf(combination);
  struct Weight {
    double price, volume;
  };
  std::vector<Weight> weights;
  for (std::size_t k = 0; k < barSeriesList.size(); ++k) {
    const auto& leg = *legs[k];
    const double ratio = static_cast<double>(leg.direction) * leg.num;
    bool known = false;
    const double share = several ? tableMultiplier(leg, combination.exchange_type, &known) / largest : 1.0;
    weights.push_back(Weight{ratio * share, share});
  }
  for (int32_t i = 0; i < n; ++i) {
    double open = 0, high = 0, low = 0, close = 0;
    int64_t volume = 0;
    for (std::size_t k = 0; k < weights.size(); ++k) {
      const ZROHLCDataSerial& leg = *barSeriesList[k];
      if (i >= leg.count()) continue;
      open += leg.opens[i] * weights[k].price;
      high += leg.highs[i] * weights[k].price;
      low += leg.lows[i] * weights[k].price;
      close += leg.closes[i] * weights[k].price;
      volume += static_cast<int64_t>(std::trunc(leg.volumes[i] * weights[k].volume));
    }
    spread->setBar(i, first.times[i], open, high, low, close,
                   static_cast<int32_t>(std::clamp<int64_t>(volume, 0, INT32_MAX)));
  }
  spread->updateRange();
  return spread;
}

}  // namespace chart::model
