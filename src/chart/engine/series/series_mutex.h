#pragma once
// The lock of one data series: a non-recursive mutex that refuses a relock by the thread already
// holding it. That thread gets std::system_error (resource deadlock would occur) instead of hanging,
// so a series operation that calls another locked operation of the same series fails loudly.
// Satisfies Lockable: std::lock_guard and std::unique_lock work on it.

#include <atomic>
#include <mutex>
#include <thread>

namespace tillerbay {

class SeriesMutex {
public:
    void lock();
    bool try_lock();
    void unlock();
    // Whether the calling thread holds it.
    bool heldByCaller() const noexcept { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

}  // namespace tillerbay
