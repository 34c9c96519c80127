/*
 * Pairs a recency list of keys and values with a hash index of list iterators, so a lookup and a
 * move to the front need no walk through the list. Every change to one structure is matched in the
 * other under the same lock. The eviction callback runs while the non-recursive mutex is held, so
 * it must not call back into the same object.
 */
#include "chart/engine/series/kline_series_lru.h"

namespace tillerbay {

KlineSeriesLru::KlineSeriesLru(std::uint64_t capacity, EvictFn onEvict)
    : capacity_(capacity), onEvict_(std::move(onEvict)) {
    index_.max_load_factor(1.0f);
}

KlineSeriesLru::Value KlineSeriesLru::get(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) {
        ++misses_;
        return nullptr;
    }
    // Splice relinks the node without copying it, so the iterator held in index_ stays valid.
    order_.splice(order_.begin(), order_, it->second);
    ++hits_;
    return it->second->second;
}

void KlineSeriesLru::put(const std::string& key, Value value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = index_.find(key);
    if (it != index_.end()) {
        it->second->second = std::move(value);
        order_.splice(order_.begin(), order_, it->second);
        return;
    }
    // Capacity 0 means no limit. With capacity 2 and the order b, a, adding c drops a first.
    if (capacity_ > 0 && index_.size() >= capacity_) {
        auto& last = order_.back();
        if (onEvict_) onEvict_(last.first, last.second);
        // The index entry goes first, because last refers into the node that pop_back destroys.
        index_.erase(last.first);
        order_.pop_back();
        ++evictions_;
    }
    order_.emplace_front(key, std::move(value));
    index_[key] = order_.begin();
}

std::size_t KlineSeriesLru::dropPrefix(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t dropped = 0;
    for (auto it = order_.begin(); it != order_.end();) {
        if (it->first.compare(0, prefix.size(), prefix) == 0) {
            // Prefix drops reach the callback too, but do not count in evictions_.
            if (onEvict_) onEvict_(it->first, it->second);
            index_.erase(it->first);
            it = order_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

std::size_t KlineSeriesLru::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index_.size();
}
std::uint64_t KlineSeriesLru::evictions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return evictions_;
}
std::uint64_t KlineSeriesLru::hits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_;
}
std::uint64_t KlineSeriesLru::misses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return misses_;
}

}  // namespace tillerbay
