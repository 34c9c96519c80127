/*
 * Serves spread bars built from the recorded ticks of a combination's legs, without making the
 * caller wait for the download. seriesFor answers from memory or posts one download per key; the
 * download stores its result or the time of its failure, then messages the window, so that asking
 * again finds the outcome. Series are held at period 2 and resampled for other periods. The maps
 * are shared between callers and downloads under one mutex, which is not held while ticks are
 * fetched.
 */
#include "chart/model/spread_series_cache.h"

#include <cstdio>

#include "app/frontend_tasks.h"
#include "app/md_http_client.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/model/chart_model_owner.h"
#include "chart/model/series_sources.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "shared/records/contract_trade_info.h"
#include "core/china_time.h"
#include "platform/ui/message_loop.h"

namespace chart::model {

using tillerbay::ZROHLCDataSerial;

namespace {

std::unique_ptr<ZROHLCDataSerial> barsFrom(const KlineBarSeries& bars, const std::string& name) {
  const auto n = static_cast<int32_t>(bars.size());
  auto series = std::make_unique<ZROHLCDataSerial>(name.c_str(), 2, n);
  series->timeZoneOffset = static_cast<int32_t>(bars.zoneOffset);
  for (int32_t i = 0; i < n; ++i) {
    const KlineBar& bar = bars.bars[static_cast<std::size_t>(i)];
    series->setBar(i, static_cast<int32_t>(bar.time), bar.open, bar.high, bar.low, bar.close, bar.volume);
  }
  series->updateRange();
  return series;
}

}  // namespace

// Price mode, direction and count are part of the key because each changes the spread: a leg a1
// with mode 1, direction -1 and count 2 adds "|a1,1,-1,2".
std::string combinationSeriesKey(const tillerbay::ZRContract& combination) {
  std::string key = combination.contract;
  char part[96];
  for (const auto& leg : combination.legList) {
    std::snprintf(part, sizeof part, "|%s,%d,%d,%d", leg->contract, leg->priceMode, leg->direction, leg->num);
    key += part;
  }
  return key;
}

// legCodes and legs are filled in the same order, since download passes the ticks and the leg
// specs on as parallel lists.
SpreadRequest spreadRequestOf(const tillerbay::ZRContract& combination) {
  SpreadRequest request;
  request.key = combinationSeriesKey(combination);
  request.code = combination.contract;
  for (const auto& leg : combination.legList) {
    request.legCodes.emplace_back(leg->contract);
    double multiplier = leg->multiplier;
    // Written as a negation so that NaN also takes the table's value.
    if (!(multiplier > 0)) {
      // A leg not resolved yet: the contract table's multiplier.
      const auto info = tillerbay::findContractTradeInfo(leg->contract, leg->contractType,
                                                         static_cast<int>(combination.exchange_type));
      multiplier = info ? info->multiplier : 0.0;
    }
    request.legs.push_back(SpreadLegSpec{leg->priceMode, leg->direction, leg->num, multiplier});
  }
  request.largestMultiplier = largestLegMultiplier(combination);
  request.zoneOffset = combination.exchange_type == 7 ? 0 : 28800;
  return request;
}

SpreadSeriesCache& SpreadSeriesCache::instance() {
  static SpreadSeriesCache cache;
  return cache;
}

SpreadSeriesCache::SpreadSeriesCache() = default;

SpreadSeriesCache::Answer SpreadSeriesCache::seriesFor(const SpreadRequest& request, int32_t period) {
  Answer answer;
  std::unique_lock lock(mutex_);
  if (const auto hit = cache_.find(request.key); hit != cache_.end()) {
    // The shared pointer keeps the series alive after the unlock, even if clear drops it, so the
    // copying runs outside the lock. The caller owns the copy.
    const std::shared_ptr<const ZROHLCDataSerial> held = hit->second;
    lock.unlock();
    answer.series.reset(period == 2 ? held->clone() : held->resampleToPeriod(period));
    return answer;
  }
  if (const auto running = pending_.find(request.key); running != pending_.end() && running->second) {
    answer.downloading = true;
    return answer;
  }
  const auto failed = lastFailure_.find(request.key);
  // A key that failed at second 100 gets an empty answer through second 159 and a new download
  // from 160 on.
  if (failed != lastFailure_.end() && now() - failed->second <= 59) return answer;
  // Set before the lock is released, so a second caller with this key waits for the same download.
  pending_[request.key] = true;
  ++downloadsStarted_;
  lock.unlock();
  answer.downloading = true;
  // The request is captured by value because the task may outlive the caller's reference.
  const auto posted = qk_frontend_tasks::post(request.window, [this, request] { download(request); });
  if (posted != qk_frontend_tasks::PostResult::Posted) {
    // Nothing will clear the flag: count it as a failed download so the key is tried again later.
    std::lock_guard relock(mutex_);
    pending_.erase(request.key);
    lastFailure_[request.key] = now();
  }
  return answer;
}

void SpreadSeriesCache::download(const SpreadRequest& request) {
  std::vector<std::vector<BacktestTick>> ticks;
  for (const std::string& code : request.legCodes) {
    BacktestTickSet set;
    if (!fetch(code, set) || set.ticks.empty()) break;
    ticks.push_back(std::move(set.ticks));
  }
  std::shared_ptr<const ZROHLCDataSerial> series;
  // A leg without ticks ends the loop above: with one of two legs fetched, the sizes 1 and 2
  // differ and the download counts as failed.
  if (!ticks.empty() && ticks.size() == request.legCodes.size()) {
    if (auto built = buildSpreadBacktestSeries(ticks, request.legs, request.largestMultiplier, request.code.c_str(),
                                               request.zoneOffset))
      series = barsFrom(*built, request.code);
  }
  {
    std::lock_guard lock(mutex_);
    // Clearing the flag and storing the outcome under one lock leaves no moment in which another
    // caller could start a second download.
    pending_.erase(request.key);
    if (series) {
      cache_[request.key] = series;
    } else {
      lastFailure_[request.key] = now();
    }
  }
  // Sent after failures too, and only once the maps are updated, so the receiver does not ask too
  // early.
  if (request.window != nullptr) platform::ui::PostMessage(request.window, kSpreadDownloadEnded, 0, 0);
}

bool SpreadSeriesCache::fetch(const std::string& code, BacktestTickSet& set) {
  TickFetcher fetcher;
  {
    std::lock_guard lock(mutex_);
    // The fetcher is copied under the lock and called without it, so a slow fetch does not block
    // seriesFor.
    fetcher = fetcher_;
  }
  if (fetcher) return fetcher(code, set);
  return fetchBacktestTicks(code, 0, 99999999, set);
}

// Takes no lock itself: its callers here already hold the mutex that guards clock_.
int64_t SpreadSeriesCache::now() const { return clock_ ? clock_() : nowSeconds(); }

void SpreadSeriesCache::setTickFetcher(TickFetcher fetcher) {
  std::lock_guard lock(mutex_);
  fetcher_ = std::move(fetcher);
}

void SpreadSeriesCache::setClock(std::function<int64_t()> clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

void SpreadSeriesCache::clear() {
  std::lock_guard lock(mutex_);
  cache_.clear();
  pending_.clear();
  lastFailure_.clear();
  downloadsStarted_ = 0;
}

int32_t SpreadSeriesCache::downloadsStarted() const {
  std::lock_guard lock(mutex_);
  return downloadsStarted_;
}

}  // namespace chart::model
