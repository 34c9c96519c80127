// The per-strategy trade records a chart keeps for its strategy overlay: stored as trade queries
// answer, read while the overlay draws, dropped to have them asked for again.

#include <algorithm>
#include <cstring>
#include <mutex>

#include "chart/model/chart_model_owner.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_account_list.h"
#include "platform/ui/paint.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/chunk_assembly.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/ui_thread_poster.h"

namespace chart::model {

// Copies only the bytes both layouts share. Shorter rows leave the remaining fields zero, longer
// rows lose their tail, and a negative row size copies nothing.
std::vector<ContractStrategyTrade> tradesFromRows(const RecordRows& rows) {
  std::vector<ContractStrategyTrade> out(rows.count());
  const std::size_t n = std::min(sizeof(ContractStrategyTrade), static_cast<std::size_t>(std::max(rows.rowSize, 0)));
  for (std::size_t k = 0; k < out.size(); ++k) {
    std::memset(&out[k], 0, sizeof out[k]);
    std::memcpy(&out[k], rows.row(k), n);
  }
  return out;
}

// Hands out a copy, so the caller can read it after the lock is released. True with an empty list
// means the strategy is known to have no trades; false leaves out untouched.
bool ZRContractStatistics::strategyTradesFor(int64_t id, std::vector<ContractStrategyTrade>& out) const {
  if (id == 0) return false;
  std::lock_guard lock(strategyTradesMutex);
  const auto it = strategyTrades.find(id);
  if (it == strategyTrades.end()) return false;
  out = it->second;
  return true;
}

void ZRContractStatistics::storeStrategyTrades(int64_t id, std::vector<ContractStrategyTrade> trades,
                                               uintptr_t window, uint64_t askedAt) {
  {
    std::lock_guard lock(strategyTradesMutex);
    pendingTradeQueries.erase(id);
    // A drop raises the strategy's count, so an answer asked for at count 0 is discarded once the
    // count is 1. kAnyDrop stores regardless. The pending mark is cleared either way, which lets a
    // new query go out.
    if (askedAt == kAnyDrop || askedAt == strategyTradesDrops[id]) strategyTrades[id] = std::move(trades);
  }
  const UiThreadPoster* poster = uiThreadPoster();
  if (window != 0 && poster != nullptr && poster->isLiveWindow(window))
    platform::ui::InvalidateRect(reinterpret_cast<platform::ui::HWND>(window), nullptr, false);
}

void ZRContractStatistics::dropStrategyTrades(int64_t id) {
  if (id == 0) return;
  std::lock_guard lock(strategyTradesMutex);
  strategyTrades.erase(id);
  ++strategyTradesDrops[id];
}

// Returns true only when a query was sent. Stored trades, even an empty list, or a query still
// pending stop a second one; test and mark happen under one lock. The lock is released before the
// query, since storing the answer takes the same mutex.
bool ZRContractStatistics::requestStrategyTrades(const FutureStrategy& strategy) {
  QKClientProxy* proxy = clientProxy();
  const int64_t id = strategy.id;
  if (id == 0 || proxy == nullptr) return false;
  uint64_t askedAt = 0;
  {
    std::lock_guard lock(strategyTradesMutex);
    if (strategyTrades.count(id) != 0 || !pendingTradeQueries.insert(id).second) return false;
    askedAt = strategyTradesDrops[id];
  }
  const CTPAccount* account = tillerbay::findAccountById(strategy.account_id);
  const char* user = account != nullptr ? account->user_id : strategy.user_id;
  const uintptr_t window = ownerPane != nullptr ? reinterpret_cast<uintptr_t>(ownerPane->window()) : 0;
  proxy->queryContractStrategyTrades(user, strategy.account_id, id, [this, id, window, askedAt](const RecordRows& rows, int32_t) {
    // The rows are turned into owned records before the hop to the UI thread, so the posted
    // function does not depend on the answer's buffer.
    std::vector<ContractStrategyTrade> trades = tradesFromRows(rows);
    postUiFunction([this, id, window, askedAt, trades = std::move(trades)]() mutable {
      const UiThreadPoster* poster = uiThreadPoster();
      // The pane owns the model: while its window lives, so does the model.
      if (window == 0 || poster == nullptr || !poster->isLiveWindow(window)) return;
      storeStrategyTrades(id, std::move(trades), window, askedAt);
    });
  });
  return true;
}

}  // namespace chart::model
