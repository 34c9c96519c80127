#pragma once
// zr_universal_map_fixed_readwrite_lock<V, N>: a map from a fixed text key to a pointer V, for data
// that many threads read and few write, under a reader-writer lock of its own that prefers writers.
//
// Locking rules:
// - Readers share the map. A reader that would start a new reading phase waits while any writer
//   waits or works; a reader joins readers already inside even while writers wait.
// - A writer waits until no reader and no writer is inside; a releasing writer hands over to the
//   next waiting writer before it lets readers in.
// - find runs on the read side; insert, forEach, apply and clear on the write side. A callback of
//   forEach or apply must not use the same map again (it would wait for itself).
// Ownership: the map deletes its values only in clear(); destroying the map leaves them alone.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <unordered_map>

#include "core/fixed_string.h"

class ReadWriteLock {
public:
    void lockRead() {
        std::unique_lock lock(mutex_);
        readersCondition.wait(lock, [&] { return !writerActive && !(waitingWriters > 0 && readerCount <= 0); });
        ++readerCount;
    }
    void unlockRead() {
        std::lock_guard lock(mutex_);
        --readerCount;
        if (readerCount == 0 && waitingWriters > 0) writersCondition.notify_one();
    }
    void lockWrite() {
        std::unique_lock lock(mutex_);
        ++waitingWriters;
        writersCondition.wait(lock, [&] { return readerCount == 0 && !writerActive; });
        --waitingWriters;
        writerActive = 1;
    }
    void unlockWrite() {
        std::lock_guard lock(mutex_);
        writerActive = 0;
        if (waitingWriters > 0) writersCondition.notify_one();
        else readersCondition.notify_all();
    }

    // Counters as seen now (for tests and reports).
    struct State {
        std::int32_t readers;
        std::int32_t waitingWriters;
        bool writerActive;
    };
    State state() const {
        std::lock_guard lock(mutex_);
        return {readerCount, waitingWriters, writerActive != 0};
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable readersCondition;
    std::condition_variable writersCondition;
    std::int32_t readerCount = 0;     // guarded by mutex_
    std::int32_t waitingWriters = 0;  // guarded by mutex_
    std::uint8_t writerActive = 0;    // guarded by mutex_
};

// Releases the side of the lock it was taken for when it goes out of scope (or on release()).
class ReadWriteLockGuard {
public:
    enum class Side { Reader, Writer };
    ReadWriteLockGuard(ReadWriteLock& lock, Side side) : lock_(&lock), writer_(side == Side::Writer ? 1 : 0) {
        if (writer_) lock_->lockWrite();
        else lock_->lockRead();
    }
    ~ReadWriteLockGuard() { release(); }
    ReadWriteLockGuard(const ReadWriteLockGuard&) = delete;
    ReadWriteLockGuard& operator=(const ReadWriteLockGuard&) = delete;

    void release() {
        if (lock_ == nullptr) return;
        if (writer_) lock_->unlockWrite();
        else lock_->unlockRead();
        lock_ = nullptr;
    }

private:
    ReadWriteLock* lock_;
    std::int32_t writer_;
};

template <class V, std::size_t N = 33>
class zr_universal_map_fixed_readwrite_lock {
    static_assert(std::is_pointer_v<V>, "values are pointers");

public:
    using Key = zr_fixed_string<N>;
    using Map = std::unordered_map<Key, V, zr_universal_hash, zr_universal_equal>;

    zr_universal_map_fixed_readwrite_lock() : map_(makeEmpty()) {}
    zr_universal_map_fixed_readwrite_lock(const zr_universal_map_fixed_readwrite_lock&) = delete;
    zr_universal_map_fixed_readwrite_lock& operator=(const zr_universal_map_fixed_readwrite_lock&) = delete;

    // The value stored for the key, or null.
    V find(const Key& key) const {
        ReadWriteLockGuard guard(lock_, ReadWriteLockGuard::Side::Reader);
        const auto it = map_.find(key);
        return it == map_.end() ? nullptr : it->second;
    }

    // Enters key -> value when the key is absent; an existing entry keeps its value.
    bool insert(const Key& key, V value) {
        ReadWriteLockGuard guard(lock_, ReadWriteLockGuard::Side::Writer);
        return map_.emplace(key, value).second;
    }

    // Calls visitor(key text, value) for every entry whose value is not null.
    template <class F>
    void forEach(F&& visitor) {
        ReadWriteLockGuard guard(lock_, ReadWriteLockGuard::Side::Writer);
        for (auto& [key, value] : map_)
            if (value != nullptr) visitor(key.c_str(), value);
    }

    // Runs fn(raw map) on the write side.
    template <class F>
    decltype(auto) apply(F&& fn) {
        ReadWriteLockGuard guard(lock_, ReadWriteLockGuard::Side::Writer);
        return fn(map_);
    }

    // Deletes every non-null value and replaces the table by an empty one.
    void clear() {
        ReadWriteLockGuard guard(lock_, ReadWriteLockGuard::Side::Writer);
        Map old = makeEmpty();
        old.swap(map_);
        for (auto& [key, value] : old) delete value;
    }

    std::size_t size() const {
        ReadWriteLockGuard guard(lock_, ReadWriteLockGuard::Side::Reader);
        return map_.size();
    }

    ReadWriteLock& lock() const noexcept { return lock_; }

private:
    static Map makeEmpty() {
        Map map(8);
        map.max_load_factor(1.0f);
        return map;
    }

    mutable ReadWriteLock lock_;
    Map map_;
};
