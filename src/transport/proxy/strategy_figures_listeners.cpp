/*
 * Keeps one callback per key and notifies over a copy of the keys, so callbacks can change the
 * map; a listener with a new key added during a notice waits for the next one.
 */
#include "transport/proxy/strategy_figures_listeners.h"

#include <utility>
#include <vector>

void StrategyFiguresListeners::set(Key key, Callback callback) {
  if (!callback) {
    remove(key);
    return;
  }
  listeners_[key] = std::make_shared<const Callback>(std::move(callback));
}

void StrategyFiguresListeners::remove(Key key) { listeners_.erase(key); }

void StrategyFiguresListeners::notify(int64_t strategyId) {
  std::vector<Key> keys;
  keys.reserve(listeners_.size());
  for (const auto& [key, callback] : listeners_) keys.push_back(key);
  for (const Key key : keys) {
    // Looked up afresh: an earlier callback may have removed or replaced this listener.
    const auto it = listeners_.find(key);
    if (it == listeners_.end()) continue;
    // This copy keeps the callable alive if it removes or replaces itself while running.
    const std::shared_ptr<const Callback> callback = it->second;
    (*callback)(strategyId);
  }
}
