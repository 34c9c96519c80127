#pragma once
// The process-wide cache of the spread series of combinations whose legs are priced by bid or ask:
// one 5-second series per combination key, downloaded once in the background from the legs'
// recorded ticks and served to every chart as a clone. While a download runs the key is pending; a
// failed key is refused for 60 seconds, then tried again. The maps are touched only under the cache's
// mutex, which a download never holds while it fetches.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/backtest_tick.h"
#include "app/spread_backtest_series.h"
#include "platform/ui/types.h"

namespace tillerbay {
class ZRContract;
class ZROHLCDataSerial;
}  // namespace tillerbay

namespace chart::model {

// What a download needs, taken from the combination when it is asked for.
struct SpreadRequest {
  std::string key;            // combinationSeriesKey
  std::string code;           // the combination's code
  std::vector<std::string> legCodes;
  std::vector<SpreadLegSpec> legs;
  double largestMultiplier = 0;
  int32_t zoneOffset = 28800;
  platform::ui::HWND window = nullptr;  // told with 3127 when the download ends (none: nobody)
};

// The combination's code, then "|code,priceMode,direction,lots" per leg.
std::string combinationSeriesKey(const tillerbay::ZRContract& combination);
SpreadRequest spreadRequestOf(const tillerbay::ZRContract& combination);

class SpreadSeriesCache {
 public:
  static SpreadSeriesCache& instance();

  struct Answer {
    std::unique_ptr<tillerbay::ZROHLCDataSerial> series;  // a clone at the asked period, or null
    bool downloading = false;                             // a download of the key runs (or was started)
  };
  // The cached series resampled to the period; else starts the download unless one runs or the last
  // failed less than 60 seconds ago.
  Answer seriesFor(const SpreadRequest& request, int32_t period);

  // The download itself (on a task-queue thread): fetches every leg's ticks, builds the series, files
  // it (or the failure time) and tells the window.
  void download(const SpreadRequest& request);

  // Test seams: how ticks are fetched, what "now" is, and how the download is started.
  using TickFetcher = std::function<bool(const std::string& code, BacktestTickSet& set)>;
  void setTickFetcher(TickFetcher fetcher);
  void setClock(std::function<int64_t()> clock);
  // Empties the maps (tests).
  void clear();
  int32_t downloadsStarted() const;

 private:
  SpreadSeriesCache();
  bool fetch(const std::string& code, BacktestTickSet& set);
  int64_t now() const;

  mutable std::mutex mutex_;  // spreadSeriesMutex
  std::map<std::string, std::shared_ptr<const tillerbay::ZROHLCDataSerial>> cache_;
  std::map<std::string, bool> pending_;
  std::map<std::string, int64_t> lastFailure_;
  TickFetcher fetcher_;
  std::function<int64_t()> clock_;
  int32_t downloadsStarted_ = 0;
};

}  // namespace chart::model
