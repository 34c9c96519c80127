#pragma once
// A snapshot cache's services for the benchmarks: every code asked for answered at once at one last
// price, and `stored` set once a reply was kept.

#include <atomic>
#include <string>
#include <vector>

#include "contract/frontend_services.h"
#include "panes/contracts/snapshot_tick_cache.h"

namespace snapshot_bench {

inline panes::contracts::SnapshotTickCache::Services answeringAt(double lastPrice, std::atomic<bool>& stored) {
  panes::contracts::SnapshotTickCache::Services services;
  services.fetch = [lastPrice](const std::vector<std::string>& asked, std::vector<tillerbay::MarketSnapshotRecord>& out) {
    for (const std::string& c : asked) {
      tillerbay::MarketSnapshotRecord r{};
      c.copy(r.code, sizeof r.code - 1);
      r.lastPrice = lastPrice;
      out.push_back(r);
    }
    return true;
  };
  services.notify = [&stored](platform::ui::HWND) { stored = true; };
  return services;
}

}  // namespace snapshot_bench
