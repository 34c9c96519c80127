#pragma once
// The front end's caches of pushed records keyed by id or account: each a map with its own mutex,
// written on the stream thread and read by panes on the UI thread (copies out, never references).
// The two process-wide ones are the auto-trade statuses (event 700) and the multi-leg summaries
// (event 600).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "backend/worker/front_end_records.h"

template <class Key, class Record>
class ClientRecordMap {
 public:
  void put(const Key& key, const Record& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_[key] = record;
  }
  bool erase(const Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return map_.erase(key) != 0;
  }
  std::optional<Record> get(const Key& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }
  // Erases every entry the predicate picks; the number erased.
  std::size_t eraseIf(const std::function<bool(const Key&, const Record&)>& pick) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (auto it = map_.begin(); it != map_.end();) {
      if (pick(it->first, it->second)) {
        it = map_.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
    return n;
  }
  std::vector<std::pair<Key, Record>> snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {map_.begin(), map_.end()};
  }
  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return map_.size();
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    map_.clear();
  }
  template <class F>
  void withLocked(F&& f) const {
    std::lock_guard<std::mutex> lock(mutex_);
    f(map_);
  }

 private:
  mutable std::mutex mutex_;
  std::map<Key, Record> map_;
};

using ClientAutotradeStatusMap = ClientRecordMap<int64_t, QKAutotradeStatus>;
using ClientMultilegContractMap = ClientRecordMap<int64_t, MultilegContractSummary>;

ClientAutotradeStatusMap& clientAutotradeStatusMap();
ClientMultilegContractMap& clientMultilegContractMap();
