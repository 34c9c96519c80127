#pragma once
// KlineSeriesLru: the K-line disk cache's memory map — at most `capacity` bar series by key, most
// recently used first. It owns its series and never hands them out: get returns a shared reference
// that the cache clones from. Thread-safe through its own mutex (the cache takes it only inside its
// own lock).

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace tillerbay {

class ZROHLCDataSerial;

class KlineSeriesLru {
public:
    using Value = std::shared_ptr<ZROHLCDataSerial>;
    using EvictFn = std::function<void(const std::string&, const Value&)>;

    explicit KlineSeriesLru(std::uint64_t capacity, EvictFn onEvict = {});

    // Moves a found entry to the front and counts a hit; counts a miss otherwise.
    Value get(const std::string& key);
    // A new key evicts the least recently used entry of a full map first; a present key moves to the
    // front (its value is replaced).
    void put(const std::string& key, Value value);
    // Drops every entry whose key starts with `prefix`; how many went.
    std::size_t dropPrefix(const std::string& prefix);

    std::size_t size() const;
    std::uint64_t evictions() const;
    std::uint64_t hits() const;
    std::uint64_t misses() const;

private:
    using Order = std::list<std::pair<std::string, Value>>;

    const std::uint64_t capacity_;
    mutable std::mutex mutex_;
    EvictFn onEvict_;
    Order order_;                                                  // guarded by mutex_
    std::unordered_map<std::string, Order::iterator> index_;       // guarded by mutex_
    std::uint64_t evictions_ = 0, hits_ = 0, misses_ = 0;          // guarded by mutex_
};

}  // namespace tillerbay
