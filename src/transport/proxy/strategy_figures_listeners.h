#pragma once
// The listeners told that a strategy's figures in the client strategy cache changed: a summary
// (event 400) or a lite record (event 402) was applied and the strategy's shown results were marked
// again at the latest ticks the panes have. A pane that draws the cached figures and otherwise
// repaints only on ticks (the strategy list) repaints on it, so figures that come after the tick
// that moved them are shown at once.
//
// UI thread only: the proxy tells the listeners from the UI-thread job that follows each applied
// record, and panes set and remove theirs on the UI thread. A callback may set or remove listeners;
// one removed during a notice is not called afterwards.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class StrategyFiguresListeners {
 public:
  using Key = uintptr_t;
  using Callback = std::function<void(int64_t strategyId)>;

  // Stores or replaces the listener's callback; an empty callback removes the listener.
  void set(Key key, Callback callback);
  void remove(Key key);
  // Calls every listener with the strategy's id, in key order.
  void notify(int64_t strategyId);
  std::size_t size() const noexcept { return listeners_.size(); }

 private:
  std::map<Key, std::shared_ptr<const Callback>> listeners_;
};
