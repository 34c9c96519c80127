/*
 * Records the owning thread beside a std::mutex, so that a relock is recognised before it can
 * block.
 */
#include "chart/engine/series/series_mutex.h"

#include <system_error>

namespace tillerbay {

void SeriesMutex::lock() {
    if (heldByCaller()) throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    mutex_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool SeriesMutex::try_lock() {
    if (heldByCaller()) return false;
    if (!mutex_.try_lock()) return false;
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void SeriesMutex::unlock() {
    // Cleared while the mutex is still held: after the release, this store could wipe out the next
    // owner's id.
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
}

}  // namespace tillerbay
